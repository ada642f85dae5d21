/*
 * Builds a modal about dialog that shows the version text, a short description and an HTML table
 * of libraries with their versions and licence links. Clicks on those links are passed to the
 * global object to open outside the dialog. ShowAbout creates the form on the stack and runs it
 * modally, so the form is destroyed as soon as exec returns. QtLibraries supplies two ready-made
 * rows for Qt itself that callers can include in the list they pass in.
 */
#include "AboutFormUnit.h"

#include "SWGlobalUnit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

TAboutForm::TAboutForm(const TLibraryInfoList &ALibraries, QWidget *AParent)
    : TUIBaseForm(QStringLiteral("AboutForm"), AParent) {
  setWindowTitle(QStringLiteral("About Splicewell"));
  SetCenterOnParent(true);
  auto *Layout = new QVBoxLayout(ClientArea());
  Layout->setContentsMargins(12, 12, 12, 12);
  VersionLabel = new QLabel(QStringLiteral("Splicewell ") + TSWGlobal::VersionText(), ClientArea());
  VersionLabel->setObjectName(QStringLiteral("VersionLabel"));
  VersionLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  QFont Bold = VersionLabel->font();
  Bold.setBold(true);
  VersionLabel->setFont(Bold);
  auto *Description = new QLabel(QStringLiteral("Joins audio files into one and checks MPEG audio files for errors."),
                                 ClientArea());
  Description->setObjectName(QStringLiteral("DescriptionLabel"));
  Description->setWordWrap(true);
  auto *Copyright = new QLabel(QStringLiteral("Copyright © Pelmorak Software"), ClientArea());
  Copyright->setObjectName(QStringLiteral("CopyrightLabel"));
  auto *Libraries = new QLabel(QStringLiteral("Splicewell is built on these libraries, each under its own licence:"),
                               ClientArea());
  Libraries->setObjectName(QStringLiteral("LibrariesLabel"));
  Libraries->setWordWrap(true);
  LibrariesBrowser = new QTextBrowser(ClientArea());
  LibrariesBrowser->setObjectName(QStringLiteral("LibrariesBrowser"));
  // Links are not followed inside the browser, so the table stays on screen and clicks reach the
  // program only through anchorClicked.
  LibrariesBrowser->setOpenLinks(false);
  QString Html = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"3\" width=\"100%\">");
  // Every field is HTML-escaped, so a name containing markup characters cannot break the table,
  // e.g. "A&B" becomes "A&amp;B". An empty list gives a table with no rows.
  for (const TLibraryInfo &L : ALibraries)
    Html += QStringLiteral("<tr><td><b>%1</b></td><td>%2</td><td><a href=\"%3\">%4</a></td></tr>")
                .arg(L.Name.toHtmlEscaped(), L.Version.toHtmlEscaped(), L.LicenceUrl.toHtmlEscaped(),
                     L.Licence.toHtmlEscaped());
  LibrariesBrowser->setHtml(Html + QStringLiteral("</table>"));
  // Local file URLs are turned into plain paths and any other URL is passed as text. Without a
  // global instance the click does nothing.
  connect(LibrariesBrowser, &QTextBrowser::anchorClicked, this, [](const QUrl &AUrl) {
    if (TSWGlobal *G = TSWGlobal::Instance())
      G->ExecuteDocument(AUrl.isLocalFile() ? AUrl.toLocalFile() : AUrl.toString());
  });
  CloseButton = new QPushButton(QStringLiteral("Close"), ClientArea());
  CloseButton->setObjectName(QStringLiteral("CloseButton"));
  CloseButton->setDefault(true);
  // Close accepts the dialog, which ends the exec call in ShowAbout.
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
  auto *Buttons = new QHBoxLayout;
  Buttons->addStretch(1);
  Buttons->addWidget(CloseButton);
  Layout->addWidget(VersionLabel);
  Layout->addWidget(Description);
  Layout->addWidget(Copyright);
  Layout->addSpacing(8);
  Layout->addWidget(Libraries);
  Layout->addWidget(LibrariesBrowser, 1);
  Layout->addLayout(Buttons);
  setMinimumSize(520, 420);
  resize(600, 460);
  FinishCreate();
}

TLibraryInfoList TAboutForm::QtLibraries() {
  // Both rows report qVersion(), which is the Qt version loaded at run time rather than the one
  // the program was compiled against.
  return {{QStringLiteral("Qt (Core, Gui, Widgets, Xml, Network)"), QString::fromLatin1(qVersion()),
           QStringLiteral("LGPL-3.0"),
           LicenceTextUrl(QStringLiteral("LGPL-3"), QStringLiteral("https://www.gnu.org/licenses/lgpl-3.0.html"))},
          {QStringLiteral("Qt Charts"), QString::fromLatin1(qVersion()), QStringLiteral("GPL-3.0"),
           LicenceTextUrl(QStringLiteral("GPL-3"), QStringLiteral("https://www.gnu.org/licenses/gpl-3.0.html"))}};
}

void TAboutForm::ShowAbout(const TLibraryInfoList &ALibraries, QWidget *AParent) {
  // The form lives on the stack, and exec blocks until it is closed.
  TAboutForm Form(ALibraries, AParent);
  Form.exec();
}
