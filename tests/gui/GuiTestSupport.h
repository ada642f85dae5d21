#pragma once

#include "EncoderUnitTypesUnit.h"
#include "SWGlobalUnit.h"
#include "SWWidgetAdapterUnit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Watchers of OnNextModal that have not fired yet; a test's end removes them so none can answer
// a window of the next test.
inline QList<QPointer<QTimer>> &PendingModalWatchers() {
  static QList<QPointer<QTimer>> List;
  return List;
}

// A global context with its user folder in a temporary place, and the widget adapter.
class TGuiFixture : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(FHome.isValid());
    qputenv("XDG_DATA_HOME", FHome.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", FHome.path().toUtf8());
    qputenv("XDG_STATE_HOME", (FHome.path() + QStringLiteral("/state")).toUtf8());
    FGlobal = std::make_unique<TSWGlobal>(TSWGlobal::TOptions{QCoreApplication::applicationDirPath(), {}});
    FGlobal->Reg().SetString(QStringLiteral("SW_TempPath"), FHome.path() + QStringLiteral("/tmp/"));
    QDir().mkpath(FHome.path() + QStringLiteral("/tmp"));
    TCWTranslationEngine::SetWidgetAdapter(&FAdapter);
    TEncodingHelpers::LoadEncoderSettingsWords(FGlobal->TM());
    FGlobal->SetOpenFunction([this](const QString &ATarget) {
      FOpened.append(ATarget);
      return true;
    });
  }
  void TearDown() override {
    for (const QPointer<QTimer> &T : PendingModalWatchers())
      if (T) {
        if (T->property("MustAppear").toBool())
          ADD_FAILURE() << "a modal window never appeared: " << T->objectName().toStdString();
        delete T.data();
      }
    PendingModalWatchers().clear();
    TCWTranslationEngine::SetWidgetAdapter(nullptr);
    FGlobal.reset();
  }
  QString Misc(int AIndex) const { return FGlobal->TM().MiscString(AIndex); }

  QTemporaryDir FHome;
  std::unique_ptr<TSWGlobal> FGlobal;
  TSWWidgetAdapter FAdapter;
  QStringList FOpened;
};

// Runs AAction on the next modal window named AName once it is shown (polling the modal stack).
// AMustAppear false: the window not showing up within ATimeoutMs is the expected outcome.
inline void OnNextModal(const QString &AName, std::function<void(QWidget *)> AAction, int ATimeoutMs = 30000,
                        bool AMustAppear = true) {
  auto *Timer = new QTimer(qApp);
  Timer->setObjectName(AName);
  Timer->setProperty("MustAppear", AMustAppear);
  PendingModalWatchers().append(Timer);
  auto *Clock = new QElapsedTimer;
  Clock->start();
  Timer->setInterval(10);
  QObject::connect(Timer, &QTimer::timeout, [Timer, Clock, AName, AAction, ATimeoutMs, AMustAppear] {
    QWidget *W = QApplication::activeModalWidget();
    if (W && W->objectName() == AName && W->isVisible()) {
      Timer->stop();
      Timer->setProperty("MustAppear", false);
      Timer->deleteLater();
      delete Clock;
      AAction(W);
    } else if (Clock->elapsed() > ATimeoutMs) {
      Timer->stop();
      Timer->setProperty("MustAppear", false);
      Timer->deleteLater();
      delete Clock;
      if (AMustAppear)
        ADD_FAILURE() << "no modal window " << AName.toStdString();
    }
  });
  Timer->start();
}

// Answers the next message box with AButton and remembers its text in AText.
inline void AnswerMessageBox(QMessageBox::StandardButton AButton, QString *AText = nullptr) {
  OnNextModal(QStringLiteral("SWMessageBox"), [AButton, AText](QWidget *W) {
    auto *Box = static_cast<QMessageBox *>(W);
    if (AText)
      *AText = Box->text();
    Box->button(AButton) ? Box->button(AButton)->click() : Box->reject();
  });
}

// Spins the event loop until APredicate holds or ATimeoutMs pass.
inline bool WaitFor(const std::function<bool()> &APredicate, int ATimeoutMs = 30000) {
  QElapsedTimer Clock;
  Clock.start();
  while (!APredicate()) {
    if (Clock.elapsed() > ATimeoutMs)
      return false;
    QTest::qWait(10);
  }
  return true;
}
