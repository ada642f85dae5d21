/*
 * Reads XML language files into TRTTranslationManager trees, holding forms with their components
 * and properties plus numbered string categories, and applies them to live Qt objects.
 * TCWTranslationEngine keeps a native manager and a language manager, and every lookup tries the
 * language file first before falling back to the native one. Translate matches a window's
 * objectName to a form and its descendants' objectNames to components, then writes text through
 * the Qt property system. Item lists and columns go through the adapter set with SetWidgetAdapter.
 * LoadTranslation must run before lookups return anything but the not-found texts.
 */
#include "CWTranslationUnit.h"

#include "PMKXMLHelperUnit.h"

#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <QMetaProperty>
#include <QObject>

#include <stdexcept>

namespace {

// One adapter serves the whole program and is shared by every engine; while it is null, item lists
// and columns are not applied.
ITranslationWidgetAdapter *GWidgetAdapter = nullptr;

// Element and attribute names of a language file are compared without regard to case.
QDomElement ChildByName(const QDomElement &AParent, const QString &AName) {
  for (QDomElement E = AParent.firstChildElement(); !E.isNull(); E = E.nextSiblingElement())
    if (E.tagName().compare(AName, Qt::CaseInsensitive) == 0)
      return E;
  return {};
}

// Attribute names match in any letter case; a missing attribute gives an empty string.
QString AttributeOf(const QDomElement &AElement, const QString &AName) {
  const QDomNamedNodeMap Attributes = AElement.attributes();
  for (int I = 0; I < Attributes.count(); ++I) {
    const QDomAttr A = Attributes.item(I).toAttr();
    if (A.name().compare(AName, Qt::CaseInsensitive) == 0)
      return A.value();
  }
  return {};
}

QStringList ChildTexts(const QDomElement &AParent) {
  // Only element children count, and their full texts are collected in document order.
  QStringList Result;
  for (QDomElement E = AParent.firstChildElement(); !E.isNull(); E = E.nextSiblingElement())
    Result << E.text();
  return Result;
}

// Writable property by name, letter case ignored; -1 when the object has none.
int FindProperty(const QObject *AObject, const QString &AName) {
  // The first writable match in the meta-object's order is returned, and that order lists
  // base-class properties first.
  const QMetaObject *Meta = AObject->metaObject();
  for (int I = 0; I < Meta->propertyCount(); ++I) {
    const QMetaProperty P = Meta->property(I);
    if (P.isWritable() && QLatin1String(P.name()).compare(AName, Qt::CaseInsensitive) == 0)
      return I;
  }
  return -1;
}

// The language files name properties as the original windows did; these are their Qt names.
QStringList PropertyAliases(const QString &AName) {
  // Caption, Hint and Text match in any letter case; any other name has no aliases.
  if (AName.compare(QLatin1String("Caption"), Qt::CaseInsensitive) == 0)
    return {QStringLiteral("text"), QStringLiteral("title"), QStringLiteral("windowTitle")};
  if (AName.compare(QLatin1String("Hint"), Qt::CaseInsensitive) == 0)
    return {QStringLiteral("toolTip")};
  if (AName.compare(QLatin1String("Text"), Qt::CaseInsensitive) == 0)
    return {QStringLiteral("plainText"), QStringLiteral("placeholderText")};
  return {};
}

// Sets AName (or the first alias the object has); false when it has none.
bool SetTextProperty(QObject *AObject, const QString &AName, const QString &AValue) {
  // AName itself is tried before its aliases, in the listed order. A window's Caption finds no
  // text or title property and lands on windowTitle, while a group box's Caption lands on title.
  QStringList Names{AName};
  Names += PropertyAliases(AName);
  for (const QString &N : Names) {
    const int Index = FindProperty(AObject, N);
    if (Index >= 0) {
      AObject->metaObject()->property(Index).write(AObject, AValue);
      return true;
    }
  }
  return false;
}

bool HasTextProperty(const QObject *AObject, const QString &AName) {
  // Runs the same search as SetTextProperty without writing anything.
  if (FindProperty(AObject, AName) >= 0)
    return true;
  for (const QString &N : PropertyAliases(AName))
    if (FindProperty(AObject, N) >= 0)
      return true;
  return false;
}

} // namespace

// The finders here search linearly, compare names exactly including letter case, and return the
// first match or nullptr.
const TRTComponent *TRTForm::FindComponent(const QString &AName) const {
  for (const TRTComponent &C : Components)
    if (C.Name == AName)
      return &C;
  return nullptr;
}

const TRTForm *TRTFormCollection::FindForm(const QString &AName) const {
  for (const TRTForm &F : Forms)
    if (F.Name == AName)
      return &F;
  return nullptr;
}

const TRTStringProperty *TRTStringCategory::FindStringByIndex(int AIndex) const {
  // Matches the Index read from the file, not the position in the list.
  for (const TRTStringProperty &S : Strings)
    if (S.Index == AIndex)
      return &S;
  return nullptr;
}

const TRTStringCategory *TRTStringCollection::FindCategory(const QString &AName) const {
  for (const TRTStringCategory &C : Categories)
    if (C.Name == AName)
      return &C;
  return nullptr;
}

// Resets everything, so a failed load leaves an empty manager rather than the previous file's
// contents.
void TRTTranslationManager::Clear() {
  Filename.clear();
  Name.clear();
  Author.clear();
  Language.clear();
  Modified.clear();
  FormCollection.Forms.clear();
  StringsCollection.Categories.clear();
}

bool TRTTranslationManager::LoadFromFile(const QString &AFilename) {
  QFile File(AFilename);
  // An unreadable file clears the manager too, just like a failed parse.
  if (!File.open(QIODevice::ReadOnly)) {
    Clear();
    return false;
  }
  const bool Ok = LoadFromData(File.readAll());
  // Filename is set only after a successful parse, because LoadFromData clears it first.
  if (Ok)
    Filename = AFilename;
  return Ok;
}

bool TRTTranslationManager::LoadFromData(const QByteArray &AData) {
  Clear();
  QDomDocument Doc;
  // XML that does not parse, or a root without a metadata child, gives false and leaves the
  // manager empty.
  if (!Doc.setContent(AData))
    return false;
  const QDomElement Root = Doc.documentElement();
  const QDomElement Meta = ChildByName(Root, QStringLiteral("metadata"));
  if (Meta.isNull())
    return false;
  Name = ChildByName(Meta, QStringLiteral("name")).text();
  Author = ChildByName(Meta, QStringLiteral("author")).text();
  Language = ChildByName(Meta, QStringLiteral("language")).text();
  Modified = ChildByName(Meta, QStringLiteral("modified")).text();

  // A missing forms or categories element is a null element whose loop runs zero times, so such a
  // file still loads.
  const QDomElement Forms = ChildByName(Root, QStringLiteral("forms"));
  for (QDomElement FE = Forms.firstChildElement(); !FE.isNull(); FE = FE.nextSiblingElement()) {
    TRTForm Form;
    Form.Name = AttributeOf(FE, QStringLiteral("name"));
    Form.Caption = AttributeOf(FE, QStringLiteral("caption"));
    Form.Hint = AttributeOf(FE, QStringLiteral("hint"));
    const QDomElement Objects = ChildByName(FE, QStringLiteral("objects"));
    for (QDomElement OE = Objects.firstChildElement(); !OE.isNull(); OE = OE.nextSiblingElement()) {
      TRTComponent Component;
      Component.Name = AttributeOf(OE, QStringLiteral("name"));
      // Only "true" in any letter case marks an action; any other value, or no attribute at all,
      // means false.
      Component.HasAction = AttributeOf(OE, QStringLiteral("action")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
      const QDomElement Attributes = ChildByName(OE, QStringLiteral("attributes"));
      for (QDomElement PE = Attributes.firstChildElement(); !PE.isNull(); PE = PE.nextSiblingElement()) {
        // Child tags named items and columns become the component's lists; every other child
        // becomes a property named by its tag, with its text as the value.
        if (PE.tagName().compare(QLatin1String("items"), Qt::CaseInsensitive) == 0)
          Component.Strings = ChildTexts(PE);
        else if (PE.tagName().compare(QLatin1String("columns"), Qt::CaseInsensitive) == 0)
          Component.Columns = ChildTexts(PE);
        else
          Component.Properties.push_back({PE.tagName(), PE.text()});
      }
      Form.Components.push_back(std::move(Component));
    }
    FormCollection.Forms.push_back(std::move(Form));
  }

  const QDomElement Categories = ChildByName(Root, QStringLiteral("categories"));
  for (QDomElement CE = Categories.firstChildElement(); !CE.isNull(); CE = CE.nextSiblingElement()) {
    TRTStringCategory Category;
    Category.Name = AttributeOf(CE, QStringLiteral("name"));
    for (QDomElement SE = CE.firstChildElement(); !SE.isNull(); SE = SE.nextSiblingElement()) {
      bool Ok = false;
      // An index that does not parse is stored as -1.
      const int Index = AttributeOf(SE, QStringLiteral("index")).trimmed().toInt(&Ok);
      Category.Strings.push_back({Ok ? Index : -1, SE.text()});
    }
    StringsCollection.Categories.push_back(std::move(Category));
  }
  return true;
}

TCWTranslationEngine::TCWTranslationEngine()
    : FNativeManager(std::make_unique<TRTTranslationManager>()),
      FLanguageManager(std::make_unique<TRTTranslationManager>()) {}

TCWTranslationEngine::~TCWTranslationEngine() = default;

void TCWTranslationEngine::SetWidgetAdapter(ITranslationWidgetAdapter *AAdapter) { GWidgetAdapter = AAdapter; }

void TCWTranslationEngine::Log(const QString &AText) const {
  if (FLog)
    FLog(AText);
}

void TCWTranslationEngine::LoadTranslation(const QString &ANativeFile, const QString &ALanguageFile) {
  Log(QStringLiteral("Native: ") + ANativeFile + QStringLiteral(" LanguageFile: ") + ALanguageFile);
  // A missing native file throws, while a native file that exists but does not parse is only
  // logged.
  if (!QFileInfo::exists(ANativeFile))
    throw std::runtime_error(QStringLiteral("File not found: %1").arg(ANativeFile).toStdString());
  Log(QStringLiteral("Before load native"));
  if (!FNativeManager->LoadFromFile(ANativeFile))
    Log(QStringLiteral("The native language file could not be read: ") + ANativeFile);
  Log(QStringLiteral("After load native"));
  // The language manager is cleared first, so with no language file, or one that fails to load,
  // only native texts remain.
  FLanguageManager->Clear();
  if (!ALanguageFile.isEmpty() && QFileInfo::exists(ALanguageFile) && !FLanguageManager->LoadFromFile(ALanguageFile))
    Log(QStringLiteral("The language file could not be read: ") + ALanguageFile);
  // FLoaded is set even when either file failed to load.
  FLoaded = true;
}

const TRTStringCategory *TCWTranslationEngine::ActiveCategory(const QString &AName) const {
  // A category present in the language file hides the native one as a whole; GetString then falls
  // back to native string by string.
  if (const TRTStringCategory *C = FLanguageManager->StringsCollection.FindCategory(AName))
    return C;
  return FNativeManager->StringsCollection.FindCategory(AName);
}

QString TCWTranslationEngine::GetString(const QString &ACategory, int AIndex) const {
  const TRTStringCategory *Category = ActiveCategory(ACategory);
  // With no such category in either file, the text names the category and index, for example
  // "Missing category:Main id: 4".
  if (!Category)
    return QStringLiteral("Missing category:%1 id: %2").arg(ACategory).arg(AIndex);
  if (const TRTStringProperty *S = Category->FindStringByIndex(AIndex))
    return S->Value;
  // An index missing from the language category is looked up in the native category; one missing
  // from both gives "<not found>".
  if (const TRTStringCategory *Native = FNativeManager->StringsCollection.FindCategory(ACategory))
    if (const TRTStringProperty *S = Native->FindStringByIndex(AIndex))
      return S->Value;
  return QStringLiteral("<not found>");
}

int TCWTranslationEngine::StringCount(const QString &ACategoryName) const {
  const TRTStringCategory *Category = ActiveCategory(ACategoryName);
  // Counts the active category, so a partial language category gives a smaller count than the
  // native one; -1 means no category.
  return Category ? int(Category->Strings.size()) : -1;
}

QString TCWTranslationEngine::GetStringByIndex(const QString &ACategoryName, int AIndex) const {
  const TRTStringCategory *Category = ActiveCategory(ACategoryName);
  // AIndex is a position in the list, not a string's Index attribute; an index out of range, or no
  // category, gives an empty string.
  if (!Category || AIndex < 0 || size_t(AIndex) >= Category->Strings.size())
    return {};
  return Category->Strings[size_t(AIndex)].Value;
}

void TCWTranslationEngine::ApplyColumns(QObject *AObject, const TRTComponent &ADescription) const {
  if (ADescription.Columns.isEmpty() || !GWidgetAdapter)
    return;
  GWidgetAdapter->SetColumns(AObject, ADescription.Columns);
}

void TCWTranslationEngine::ApplyComponent(QObject *AObject, const TRTComponent &ADescription) const {
  // Properties apply in file order, and one with no matching property or alias on the object is
  // skipped.
  for (const TRTProperty &P : ADescription.Properties) {
    // CaptionW is used only when the object has no property of that name, and it is then written
    // as Caption, with Caption's aliases.
    if (HasTextProperty(AObject, P.Name))
      SetTextProperty(AObject, P.Name, P.Value);
    else if (P.Name.compare(QLatin1String("CaptionW"), Qt::CaseInsensitive) == 0)
      SetTextProperty(AObject, QStringLiteral("Caption"), P.Value);
  }
  if (!ADescription.Strings.isEmpty() && GWidgetAdapter)
    GWidgetAdapter->SetStrings(AObject, ADescription.Strings);
  ApplyColumns(AObject, ADescription);
}

namespace {

const TRTForm *FindFormIn(const TRTTranslationManager &ALanguage, const TRTTranslationManager &ANative,
                          const QString &AName) {
  if (const TRTForm *F = ALanguage.FormCollection.FindForm(AName))
    return F;
  return ANative.FormCollection.FindForm(AName);
}

} // namespace

void TCWTranslationEngine::Translate(QObject *AComponent) const {
  if (!AComponent)
    return;
  // The form is found by the object's objectName, language file first.
  const TRTForm *Form = FindFormIn(*FLanguageManager, *FNativeManager, AComponent->objectName());
  if (!Form)
    return;
  // A window's caption is its title; the header labels copy it afterwards.
  if (FindProperty(AComponent, QStringLiteral("windowTitle")) >= 0)
    SetTextProperty(AComponent, QStringLiteral("windowTitle"), Form->Caption);
  if (FindProperty(AComponent, QStringLiteral("toolTip")) >= 0)
    SetTextProperty(AComponent, QStringLiteral("toolTip"), Form->Hint);

  // findChildren is recursive, so every descendant whose objectName matches a component is
  // translated, not only direct children.
  const QList<QObject *> Children = AComponent->findChildren<QObject *>();
  // Actions first, so controls tied to an action take its texts and then their own.
  for (QObject *Child : Children)
    if (const TRTComponent *D = Form->FindComponent(Child->objectName()); D && D->HasAction)
      ApplyComponent(Child, *D);
  for (QObject *Child : Children) {
    const TRTComponent *D = Form->FindComponent(Child->objectName());
    if (!D || D->HasAction)
      continue;
    // Only this second pass catches exceptions: a failing control is logged and the rest still get
    // their texts.
    try {
      ApplyComponent(Child, *D);
    } catch (const std::exception &E) {
      Log(QStringLiteral("Translation of %1 failed: %2").arg(Child->objectName(), QString::fromUtf8(E.what())));
    }
  }
}

// The form is named by AFormName rather than by the object's name, and only columns are applied.
void TCWTranslationEngine::TranslateColumnsByName(QObject *AComponent, const QString &AFormName) const {
  if (!AComponent)
    return;
  const TRTForm *Form = FindFormIn(*FLanguageManager, *FNativeManager, AFormName);
  if (!Form)
    return;
  for (QObject *Child : AComponent->findChildren<QObject *>())
    if (const TRTComponent *D = Form->FindComponent(Child->objectName()))
      ApplyColumns(Child, *D);
}

QString TCWTranslationEngine::LanguageNameOfFile(const QString &AFilename) {
  QFile File(AFilename);
  if (!File.open(QIODevice::ReadOnly))
    return {};
  QDomDocument Doc;
  if (!Doc.setContent(&File))
    return {};
  // The name is taken by position: it is the text of the third child node of the root's first
  // child. For a file whose metadata holds name, author and language in that order, this is the
  // language. Fewer than three children, or an unreadable file, give an empty string.
  const QDomNodeList Children = Doc.documentElement().firstChild().childNodes();
  return Children.count() >= 3 ? Children.item(2).toElement().text() : QString();
}
