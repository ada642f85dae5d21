#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[]) {
  QApplication App(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Splicewell"));
  QMainWindow Window;
  Window.setObjectName(QStringLiteral("SPWMainForm"));
  Window.setWindowTitle(QStringLiteral("Splicewell"));
  Window.resize(1000, 640);
  Window.show();
  return App.exec();
}
