#pragma once

#include <QSet>
#include <QString>

#include <map>

// Numbered as written to the options file.
enum class TRegValueType : int { rtUndefined = 0, rtString = 1, rtInteger = 2, rtBoolean = 3 };

struct TRegValueItem {
  TRegValueType ValueType = TRegValueType::rtUndefined;
  QString Value; // integers as decimal text, booleans as "-1" / "0"

  static TRegValueItem CreateItem(TRegValueType AType, const QString &AValue) { return {AType, AValue}; }
  // The item's line in the options file, without the line break.
  QString ToXML(const QString &AKey) const;
};

// The typed key-value store behind every user option. Filled from the options file once at
// start and written back once at a normal exit; windows read it when they open and write it
// when the user confirms. No lock: only the main thread writes.
class TCWRegistryUnit {
public:
  // Registers every default. AOptionsFilename is where Load/SaveSettings read and write.
  explicit TCWRegistryUnit(const QString &AOptionsFilename);

  void LoadSettings();
  // False when the file could not be written; the previous file then stays as it was.
  bool SaveSettings() const;

  QString GetString(const QString &AName) const;
  void SetString(const QString &AName, const QString &AValue);
  int GetInteger(const QString &AName, int ADefault) const;
  void SetInteger(const QString &AName, int AValue);
  bool GetBoolean(const QString &AName) const;
  void SetBoolean(const QString &AName, bool AValue);
  bool PropertyExists(const QString &AName) const;

  const QString &OptionsFilename() const { return FOptionsFilename; }
  // Secrets (the proxy password) are kept out of the options file, in this file readable by
  // the user only.
  QString SecretsFilename() const;

  const std::map<QString, TRegValueItem> &KeyList() const { return FKeyList; }
  const std::map<QString, TRegValueItem> &DefaultKeyList() const { return FDefaultKeyList; }

  // Derived defaults, exposed for the callers that show them.
  static QString SystemTempPath();
  static QString DefaultWordCapitalization();
  static QString DefaultCharCapitalization();

private:
  void Register(const QString &AKey, TRegValueType AType, const QString &AValue);
  void SetValue(const QString &AName, TRegValueType ANewType, const QString &AValue);
  const TRegValueItem *Find(const QString &AName) const;
  void LoadSecrets();
  bool SaveSecrets() const;

  QString FOptionsFilename;
  std::map<QString, TRegValueItem> FKeyList;
  std::map<QString, TRegValueItem> FDefaultKeyList;
};
