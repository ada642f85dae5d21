#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QObject;

// The language file model: one manager per loaded file.
struct TRTProperty {
  QString Name;
  QString Value;
};

struct TRTComponent {
  QString Name;
  bool HasAction = false;
  std::vector<TRTProperty> Properties; // file order
  QStringList Strings;                 // "items"
  QStringList Columns;                 // "columns"
  int StringCount() const { return int(Strings.size()); }
  int ColumnCount() const { return int(Columns.size()); }
};

struct TRTForm {
  QString Name;
  QString Caption;
  QString Hint;
  std::vector<TRTComponent> Components;
  const TRTComponent *FindComponent(const QString &AName) const;
};

class TRTFormCollection {
public:
  const TRTForm *FindForm(const QString &AName) const;
  std::vector<TRTForm> Forms;
};

struct TRTStringProperty {
  int Index = -1; // -1 when the file's index is not a number
  QString Value;
};

struct TRTStringCategory {
  QString Name;
  std::vector<TRTStringProperty> Strings;
  const TRTStringProperty *FindStringByIndex(int AIndex) const;
};

class TRTStringCollection {
public:
  const TRTStringCategory *FindCategory(const QString &AName) const;
  std::vector<TRTStringCategory> Categories;
};

class TRTTranslationManager {
public:
  // False (and an empty manager) when the file cannot be read or is not a language file.
  bool LoadFromFile(const QString &AFilename);
  bool LoadFromData(const QByteArray &AData);
  void Clear();

  QString Filename;
  QString Name, Author, Language, Modified;
  TRTFormCollection FormCollection;
  TRTStringCollection StringsCollection;
};

// How lists and column headers of live widgets are reached. The widget layer implements it;
// plain properties are set through the meta-object system without it.
class ITranslationWidgetAdapter {
public:
  virtual ~ITranslationWidgetAdapter() = default;
  // Replaces the component's items, tabs or lines; false when it has none of them.
  virtual bool SetStrings(QObject *AComponent, const QStringList &AStrings) = 0;
  // Sets the component's column titles (tree/list headers) and item captions; false when it has
  // no columns. Throws std::runtime_error for a column that cannot be set.
  virtual bool SetColumns(QObject *AComponent, const QStringList &ATitles) = 0;
};

// Every user-facing text: window texts by component name, messages by category and index.
// Texts missing from the chosen language fall back to the native (English) file.
class TCWTranslationEngine {
public:
  TCWTranslationEngine();
  ~TCWTranslationEngine();

  // Throws std::runtime_error "File not found: %s" when the native file is missing.
  void LoadTranslation(const QString &ANativeFile, const QString &ALanguageFile);
  bool Loaded() const { return FLoaded; }

  void Translate(QObject *AComponent) const;
  void TranslateColumnsByName(QObject *AComponent, const QString &AFormName) const;

  QString GetString(const QString &ACategory, int AIndex) const;
  QString MiscString(int AIndex) const { return GetString(QStringLiteral("MiscStrings"), AIndex); }
  QString MPEGAString(int AIndex) const { return GetString(QStringLiteral("MPEGA"), AIndex); }
  QString PropString(int AIndex) const { return GetString(QStringLiteral("Properties"), AIndex); }
  QString FormatString(int AIndex) const { return GetString(QStringLiteral("Formats"), AIndex); }
  int StringCount(const QString &ACategoryName) const;
  QString GetStringByIndex(const QString &ACategoryName, int AIndex) const;

  const TRTTranslationManager &NativeManager() const { return *FNativeManager; }
  const TRTTranslationManager &LanguageManager() const { return *FLanguageManager; }

  // Set by the widget layer at start; not owned.
  static void SetWidgetAdapter(ITranslationWidgetAdapter *AAdapter);

  // The display name of a language file: its metadata's language; empty when it does not parse.
  static QString LanguageNameOfFile(const QString &AFilename);

  // Log sink for the engine's own lines (the global context points it at the program log).
  using TLogFunction = std::function<void(const QString &)>;
  void SetLogFunction(TLogFunction AFunction) { FLog = std::move(AFunction); }

private:
  const TRTStringCategory *ActiveCategory(const QString &AName) const;
  void ApplyComponent(QObject *AObject, const TRTComponent &ADescription) const;
  void ApplyColumns(QObject *AObject, const TRTComponent &ADescription) const;
  void Log(const QString &AText) const;

  std::unique_ptr<TRTTranslationManager> FNativeManager;
  std::unique_ptr<TRTTranslationManager> FLanguageManager;
  bool FLoaded = false;
  TLogFunction FLog;
};
