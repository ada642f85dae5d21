/*
 * Lists the XML language files in a folder by the language name each file declares, and returns
 * the path of the file chosen. SelectLanguage builds the form, fills it from the global language
 * path, runs it modally and returns a selection only when the dialog is accepted. UpdateEnabled
 * keeps OK enabled only while an item is selected, and a double click accepts under the same rule.
 */
#include "LanguageListFormUnit.h"

#include "PMKXMLHelperUnit.h"
#include "SWGlobalUnit.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TLanguageListForm::TLanguageListForm(QWidget *AParent) : TUIBaseForm(QStringLiteral("LanguageListForm"), AParent) {
  setWindowTitle(QStringLiteral("Select Language"));
  auto *Layout = new QVBoxLayout(ClientArea());
  Layout->setContentsMargins(12, 12, 12, 12);
  LanguageList = new QTreeWidget(ClientArea());
  LanguageList->setObjectName(QStringLiteral("LanguageList"));
  LanguageList->setColumnCount(1);
  LanguageList->setHeaderLabels({QStringLiteral("Language")});
  LanguageList->setRootIsDecorated(false);
  LanguageList->header()->setStretchLastSection(true);
  Layout->addWidget(LanguageList, 1);
  auto *Buttons = new QHBoxLayout;
  Buttons->addStretch(1);
  OKButton = new QPushButton(QStringLiteral("OK"), ClientArea());
  OKButton->setObjectName(QStringLiteral("OKButton"));
  OKButton->setDefault(true);
  CancelButton = new QPushButton(QStringLiteral("Cancel"), ClientArea());
  CancelButton->setObjectName(QStringLiteral("CancelButton"));
  Buttons->addWidget(OKButton);
  Buttons->addWidget(CancelButton);
  Layout->addLayout(Buttons);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(LanguageList, &QTreeWidget::itemSelectionChanged, this, &TLanguageListForm::UpdateEnabled);
  connect(LanguageList, &QTreeWidget::itemDoubleClicked, this, [this] {
    if (OKButton->isEnabled())
      accept();
  });
  setMinimumSize(360, 320);
  resize(400, 380);
  FinishCreate();
  // Once the form is built, strings from the global translation manager replace the title, the
  // header text and the column caption, if a global instance exists.
  if (const TSWGlobal *Global = TSWGlobal::Instance()) {
    setWindowTitle(Global->TM().MiscString(52));
    ToolNameLabel()->setText(windowTitle());
    SetHeaderInfo(Global->TM().MiscString(53));
    LanguageList->setHeaderLabels({Global->TM().MiscString(51)});
  }
  UpdateEnabled();
}

void TLanguageListForm::Fill(const QString &ALanguageFolder, const QString &AActive) {
  LanguageList->clear();
  const QDir Dir(ALanguageFolder);
  // Entries keep the directory's own order; the list does not sort them.
  for (const QString &Name : Dir.entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Unsorted)) {
    // Index files are skipped, so a name such as "de_trindex.xml" never appears in the list.
    if (Name.contains(QLatin1String("_trindex.xml"), Qt::CaseInsensitive))
      continue;
    const QString Path = Dir.filePath(Name);
    // The language name declared in the file is unescaped for display. A file without one is shown
    // by its file name.
    QString Display = TPMKXMLHelper::UnPrepareXMLString(TCWTranslationEngine::LanguageNameOfFile(Path));
    if (Display.isEmpty())
      Display = Name;
    auto *Item = new QTreeWidgetItem(LanguageList, {Display});
    // The full path is kept in the item's user data, where SelectedPath reads it back.
    Item->setData(0, Qt::UserRole, Path);
    // The comparison ignores case, so "/Lang/De.xml" selects the item for "/lang/de.xml".
    if (Path.compare(AActive, Qt::CaseInsensitive) == 0)
      Item->setSelected(true);
  }
  UpdateEnabled();
}

QString TLanguageListForm::SelectedPath() const {
  const QList<QTreeWidgetItem *> Items = LanguageList->selectedItems();
  if (Items.isEmpty())
    return {};
  const QFileInfo Info(Items.first()->data(0, Qt::UserRole).toString());
  // The path is rebuilt with a lower-case ".xml", so "/l/DE.XML" gives "/l/DE.xml". Only the last
  // suffix is replaced: "de.v2.xml" keeps "de.v2".
  return Info.path() + QLatin1Char('/') + Info.completeBaseName() + QStringLiteral(".xml");
}

void TLanguageListForm::UpdateEnabled() { OKButton->setEnabled(!LanguageList->selectedItems().isEmpty()); }

bool TLanguageListForm::SelectLanguage(const QString &AActive, QString &AResult, QWidget *AParent) {
  TLanguageListForm Form(AParent);
  if (const TSWGlobal *Global = TSWGlobal::Instance())
    Form.Fill(Global->GetLanguagePath(), AActive);
  // An empty selection counts as a refusal, and in that case AResult is left untouched.
  if (Form.exec() != QDialog::Accepted || Form.SelectedPath().isEmpty())
    return false;
  AResult = Form.SelectedPath();
  return true;
}
