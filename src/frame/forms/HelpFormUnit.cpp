/*
 * Shows the manual file in a non-modal window that deletes itself on close, with Back, Forward,
 * Contents and Open in Web Browser actions. A single instance is tracked through a QPointer, so
 * ShowManual reuses an open window and creates a fresh one once the previous window has closed.
 * Links inside the manual are followed in place; other links are handed to the global object's
 * document opener.
 */
#include "HelpFormUnit.h"

#include "SWGlobalUnit.h"

#include <QAction>
#include <QFileInfo>
#include <QPointer>
#include <QStyle>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// The QPointer turns null when the window is deleted on close, so ShowManual never reuses a
// destroyed form.
QPointer<THelpForm> GCurrent;
} // namespace

THelpForm::THelpForm(const QString &AManual, QWidget *AParent)
    : TUIBaseForm(QStringLiteral("HelpForm"), AParent), FManual(AManual) {
  setWindowTitle(QStringLiteral("Splicewell Manual"));
  // A window of its own, open beside the main window while the user works there.
  setWindowFlags(Qt::Window);
  setAttribute(Qt::WA_DeleteOnClose);
  auto *Layout = new QVBoxLayout(ClientArea());
  Layout->setContentsMargins(6, 6, 6, 6);
  auto *Bar = new QToolBar(ClientArea());
  Bar->setObjectName(QStringLiteral("HelpToolBar"));
  Bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // Each action takes its icon from the theme by name and falls back to the style's standard
  // pixmap where the theme has none.
  const auto Make = [this, Bar](const char *AName, const char *AText, const char *AIcon, QStyle::StandardPixmap AFallback) {
    auto *A = new QAction(QIcon::fromTheme(QLatin1String(AIcon), style()->standardIcon(AFallback)), QLatin1String(AText), this);
    A->setObjectName(QLatin1String(AName));
    Bar->addAction(A);
    return A;
  };
  BackAction = Make("BackAction", "Back", "go-previous", QStyle::SP_ArrowBack);
  ForwardAction = Make("ForwardAction", "Forward", "go-next", QStyle::SP_ArrowForward);
  ContentsAction = Make("ContentsAction", "Contents", "go-home", QStyle::SP_DirHomeIcon);
  OpenInBrowserAction = Make("OpenInBrowserAction", "Open in Web Browser", "internet-web-browser", QStyle::SP_DriveNetIcon);
  BackAction->setShortcut(QKeySequence::Back);
  ForwardAction->setShortcut(QKeySequence::Forward);
  ManualBrowser = new QTextBrowser(ClientArea());
  ManualBrowser->setObjectName(QStringLiteral("ManualBrowser"));
  // Automatic link following is off so that OpenLink can decide where each link goes.
  ManualBrowser->setOpenLinks(false);
  Layout->addWidget(Bar);
  Layout->addWidget(ManualBrowser, 1);
  // Both actions start disabled and follow the backwardAvailable and forwardAvailable signals from
  // then on.
  BackAction->setEnabled(false);
  ForwardAction->setEnabled(false);
  connect(ManualBrowser, &QTextBrowser::backwardAvailable, BackAction, &QAction::setEnabled);
  connect(ManualBrowser, &QTextBrowser::forwardAvailable, ForwardAction, &QAction::setEnabled);
  connect(BackAction, &QAction::triggered, ManualBrowser, &QTextBrowser::backward);
  connect(ForwardAction, &QAction::triggered, ManualBrowser, &QTextBrowser::forward);
  connect(ContentsAction, &QAction::triggered, this, [this] { GoTo({}); });
  connect(OpenInBrowserAction, &QAction::triggered, this, [this] {
    if (TSWGlobal *G = TSWGlobal::Instance())
      G->ExecuteDocument(FManual);
  });
  connect(ManualBrowser, &QTextBrowser::anchorClicked, this, &THelpForm::OpenLink);
  ManualBrowser->setSource(QUrl::fromLocalFile(FManual));
  setMinimumSize(480, 400);
  resize(820, 700);
  FinishCreate();
}

void THelpForm::OpenLink(const QUrl &AUrl) {
  // Pages of the manual stay here; web addresses go to the desktop's browser.
  if (AUrl.isRelative() || AUrl.isLocalFile()) {
    // A relative URL resolves against the page currently shown, so links between manual pages keep
    // working.
    ManualBrowser->setSource(AUrl);
    return;
  }
  if (TSWGlobal *G = TSWGlobal::Instance())
    G->ExecuteDocument(AUrl.toString());
}

void THelpForm::GoTo(const QString &AAnchor) {
  // The manual file is reloaded on every call. With an anchor the URL gets a fragment, so
  // "cutting" points at the file plus "#cutting".
  QUrl Url = QUrl::fromLocalFile(FManual);
  if (!AAnchor.isEmpty())
    Url.setFragment(AAnchor);
  ManualBrowser->setSource(Url);
  if (AAnchor.isEmpty())
    ManualBrowser->scrollToAnchor(QString());
}

THelpForm *THelpForm::Current() { return GCurrent.data(); }

bool THelpForm::ShowManual(QWidget *AParent, const QString &AAnchor) {
  const TSWGlobal *G = TSWGlobal::Instance();
  // Without a global instance, or when the manual path is not an existing file, nothing is shown
  // and the call returns false.
  const QString Manual = G ? G->GetManualFilename() : QString();
  if (Manual.isEmpty() || !QFileInfo(Manual).isFile())
    return false;
  if (!GCurrent)
    GCurrent = new THelpForm(Manual, AParent);
  if (!AAnchor.isEmpty())
    GCurrent->GoTo(AAnchor);
  // show, raise and activateWindow together bring an already open window to the front as well.
  GCurrent->show();
  GCurrent->raise();
  GCurrent->activateWindow();
  return true;
}
