/*
 * Builds the frame shared by the program's windows: a header band with a bold tool name over an
 * information line, then a client area that subclasses fill. TUIFormHelper restores a window's
 * size from the registry entry named after the form, stores it back, and translates the form.
 * TUIBaseForm translates and sizes itself once, at FinishCreate or its first show, and stores its
 * size on destruction only if that happened.
 */
#include "UIBaseFormUnit.h"

#include "SWGlobalUnit.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

void TUIFormHelper::SetFormDimensions(QWidget *AForm) {
  TSWGlobal *Global = TSWGlobal::Instance();
  if (!Global || !AForm)
    return;
  const TFormDimensions D = TSWGlobal::ParseFormDimensions(Global->Reg().GetString(AForm->objectName()));
  // A form whose minimum and maximum sizes match is fixed: it is only centred, never resized or
  // maximized.
  const bool Sizeable = AForm->minimumSize() != AForm->maximumSize();
  if (Sizeable) {
    QSize Size = AForm->size();
    // A stored width of -999, or of zero or less, keeps the current width.
    if (D.Width != -999 && D.Width > 0)
      Size.setWidth(D.Width);
    if (D.Height != -999 && D.Height > 0)
      Size.setHeight(D.Height);
    AForm->resize(Size);
  }
  if (const QScreen *Screen = AForm->screen() ? AForm->screen() : QGuiApplication::primaryScreen()) {
    QRect Frame = AForm->frameGeometry();
    Frame.moveCenter(Screen->availableGeometry().center());
    AForm->move(Frame.topLeft());
  }
  // Only a stored state that is present counts: 1 maximizes, any other value clears the maximized
  // flag.
  if (Sizeable && D.State)
    AForm->setWindowState(*D.State == 1 ? (AForm->windowState() | Qt::WindowMaximized)
                                        : (AForm->windowState() & ~Qt::WindowMaximized));
}

void TUIFormHelper::StoreFormDimensions(const QWidget *AForm) {
  TSWGlobal *Global = TSWGlobal::Instance();
  // A form without a name has no registry key, so nothing is stored.
  if (!Global || !AForm || AForm->objectName().isEmpty())
    return;
  TCWRegistryUnit &Reg = Global->Reg();
  const QString Key = AForm->objectName();
  Reg.SetString(Key, TSWGlobal::FormatFormDimensions(Reg.GetString(Key), AForm->width(), AForm->height(),
                                                     AForm->isMaximized()));
}

QWidget *TUIFormHelper::CreateHeaderBand(QWidget *AParent, const QString &AInfo) {
  auto *Band = new QWidget(AParent);
  Band->setObjectName(QStringLiteral("HeaderBand"));
  Band->setAutoFillBackground(true);
  QPalette Palette = Band->palette();
  Palette.setColor(QPalette::Window, Palette.color(QPalette::Base));
  Band->setPalette(Palette);
  auto *Layout = new QVBoxLayout(Band);
  Layout->setContentsMargins(12, 8, 12, 8);
  Layout->setSpacing(2);
  auto *ToolName = new QLabel(Band);
  ToolName->setObjectName(QStringLiteral("ToolNameLabel"));
  QFont Font = ToolName->font();
  Font.setBold(true);
  // The label stays empty here; Translate fills it with the window title.
  Font.setPointSizeF(Font.pointSizeF() * 1.25);
  ToolName->setFont(Font);
  auto *Info = new QLabel(AInfo, Band);
  Info->setObjectName(QStringLiteral("HeaderInfoLabel"));
  Info->setWordWrap(true);
  Layout->addWidget(ToolName);
  Layout->addWidget(Info);
  return Band;
}

void TUIFormHelper::Translate(QWidget *AForm) {
  if (TSWGlobal *Global = TSWGlobal::Instance())
    Global->TM().Translate(AForm);
  // The title is copied after translation, so the band shows the translated title.
  if (auto *ToolName = AForm->findChild<QLabel *>(QStringLiteral("ToolNameLabel")))
    ToolName->setText(AForm->windowTitle());
}

TUIBaseForm::TUIBaseForm(const QString &AName, QWidget *AParent) : QDialog(AParent) {
  setObjectName(AName);
  auto *Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->setSpacing(0);
  Layout->addWidget(TUIFormHelper::CreateHeaderBand(this));
  FClient = new QWidget(this);
  FClient->setObjectName(QStringLiteral("ClientArea"));
  // Stretch 1 gives the client area all the height the header band leaves.
  Layout->addWidget(FClient, 1);
}

TUIBaseForm::~TUIBaseForm() {
  // Only a form that went through FinishCreate was sized from the registry, so only it writes its
  // size back.
  if (FCreated)
    TUIFormHelper::StoreFormDimensions(this);
}

QLabel *TUIBaseForm::ToolNameLabel() const { return findChild<QLabel *>(QStringLiteral("ToolNameLabel")); }
QLabel *TUIBaseForm::HeaderInfoLabel() const { return findChild<QLabel *>(QStringLiteral("HeaderInfoLabel")); }
void TUIBaseForm::SetHeaderInfo(const QString &AText) { HeaderInfoLabel()->setText(AText); }

void TUIBaseForm::FinishCreate() {
  // Later shows keep the size the user gave the window instead of restoring the stored one again.
  if (FCreated)
    return;
  FCreated = true;
  TUIFormHelper::Translate(this);
  TUIFormHelper::SetFormDimensions(this);
}

void TUIBaseForm::showEvent(QShowEvent *AEvent) {
  FinishCreate();
  // Runs after FinishCreate's screen centring and replaces it; spontaneous shows from the window
  // system, such as restoring a minimized window, leave the window where it is.
  if (FCenterOnParent && parentWidget() && !AEvent->spontaneous()) {
    QRect Frame = frameGeometry();
    Frame.moveCenter(parentWidget()->window()->frameGeometry().center());
    move(Frame.topLeft());
  }
  QDialog::showEvent(AEvent);
}
