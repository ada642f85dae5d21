/*
 * Holds every user option as typed text in two maps. FDefaultKeyList keeps the defaults registered
 * by the constructor, and FKeyList holds the current values, seeded with the same defaults.
 * LoadSettings overlays values from an XML options file and then from a separate secrets file.
 * SaveSettings writes FKeyList back with the proxy password blanked and writes that password to
 * the secrets file instead. Getters parse the text on each read and fall back when a value is
 * absent or does not parse, while setters keep an existing item's type.
 */
#include "CWRegistryUnit.h"

#include "PMKClassHelperUnit.h"
#include "PMKXMLHelperUnit.h"

#include <QDateTime>
#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QFileDevice>
#include <QSaveFile>

#include <cmath>

namespace {

const QString ProxyPasswordKey = QStringLiteral("ProxyPassword");

// Booleans are stored as "-1" for true and "0" for false.
QString BoolText(bool AValue) { return AValue ? QStringLiteral("-1") : QStringLiteral("0"); }

// Leading and trailing spaces are ignored: " 42 " gives 42, while "4x" or an empty string gives no
// value.
std::optional<int> ToInt(const QString &AText) {
  bool Ok = false;
  const int V = AText.trimmed().toInt(&Ok);
  if (!Ok)
    return std::nullopt;
  return V;
}

// Any number counts, with nonzero meaning true, so "-1" and "1" are true and "0" is false. Other
// text is true only if it reads "True" in any letter case, so "yes" is false.
bool TextToBool(const QString &AText) {
  if (const auto N = ToInt(AText))
    return *N != 0;
  return AText.trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

bool WriteAsciiFile(const QString &AFilename, const QByteArray &AData, QFileDevice::Permissions APermissions) {
  // QSaveFile writes to a temporary file and replaces the target only on commit, so returning
  // early without commit leaves any previous file as it was.
  QSaveFile File(AFilename);
  if (!File.open(QIODevice::WriteOnly))
    return false;
  File.setPermissions(APermissions);
  if (File.write(AData) != AData.size())
    return false;
  return File.commit();
}

} // namespace

QString TRegValueItem::ToXML(const QString &AKey) const {
  // Key and value both pass through PrepareXMLString; the type is written as the number of its
  // TRegValueType value.
  return QStringLiteral("<item name=\"%1\" type=\"%2\">%3</item>")
      .arg(TPMKXMLHelper::PrepareXMLString(AKey))
      .arg(int(ValueType))
      .arg(TPMKXMLHelper::PrepareXMLString(Value));
}

TCWRegistryUnit::TCWRegistryUnit(const QString &AOptionsFilename) : FOptionsFilename(AOptionsFilename) {
  // Each helper turns a default into its stored text form and registers it in both maps.
  const auto S = [this](const char *AKey, const QString &AValue) {
    Register(QString::fromLatin1(AKey), TRegValueType::rtString, AValue);
  };
  const auto I = [this](const char *AKey, qint64 AValue) {
    Register(QString::fromLatin1(AKey), TRegValueType::rtInteger, QString::number(AValue));
  };
  const auto B = [this](const char *AKey, bool AValue) {
    Register(QString::fromLatin1(AKey), TRegValueType::rtBoolean, BoolText(AValue));
  };
  const QString AllAudio = QStringLiteral("*.MP3;*.MP2;*.MPC;*.MP+;*.OGG;*.OGA;*.WMA;*.flac;*.fla;*.ape;*.m4a;*.m4p;"
                                          "*.mp4;*.m4b;*.wav;*.wave;*.wv;*.wvc;*.aac");
  const QString Temp = SystemTempPath();
  const double Now = TPMKClassHelper::DateTimeToValue(QDateTime::currentDateTime());

  S("SaveToFolder", TPMKClassHelper::MyMusicPath());
  I("ActiveEncoderType", 3);
  B("OutputToSameFolder", false);
  B("PostAnalyse", false);
  S("AddFolderFormats", AllAudio);
  S("AddFolderLastFolder", {}); // where the "Add Folders" tree opens; empty: the home folder
  I("ConflictingFilename", 1);
  B("DeleteSourceFiles", false);
  B("PerformConversionPreChecks", false);
  I("PrecheckOption", 0);
  B("AutoCheckForUpdates", true);
  I("UpdateCheckInterval", 30);
  // The first update check falls due 30 after the current time value rounded to a whole number,
  // the same 30 as UpdateCheckInterval.
  I("NextUpdateCheck", qint64(std::nearbyint(Now)) + 30);
  S("ProxyAddress", {});
  S("ProxyUser", {});
  S("ProxyPassword", {});
  I("ProxyPort", 80);
  // No registry here, so no installer language choice.
  S("ActiveLanguage", {});
  S("TempPath", Temp);
  B("ShowGetTKP", true);
  I("AAC_VBRQuality", 3);
  B("MP3_EncodeInCBR", true);
  I("MP3_CBRPreset", 5);
  I("MP3_VBRPreset", 4);
  B("MP3_UseMP3Gain", false);
  B("MP3_UseTrackGain", true);
  I("MPC_Quality", 2);
  I("OGG_Quality", 4);
  B("OGG_UseVorbisGain", false);
  B("OGG_UseTrackGain", true);
  I("WMA_Frequency", 44100);
  I("WMA_Channels", 2);
  B("WMA_EncodeInCBR", true);
  I("WMA_CBRBitrate", 128);
  I("WMA_VBRBitrate", 100);
  I("WAVPACK_Quality", 1);
  B("WAVPACK_UseVolumeGain", false);
  B("WAVPACK_UseTrackGain", true);
  I("MP4_VBRQuality", 3);
  I("M4A_VBRQuality", 3);
  I("FLAC_Compression", 4);
  B("FLAC_UseFLACGain", false);
  I("InsertSilenceSeconds", 0);
  B("GenerateCueFile", true);
  // Chapters in the result: 0 never, 1 always, 2 for M4B results only.
  I("WriteChapters", 2);
  B("KeepSourceChapters", true);
  B("WarnMixedFileModes", true);
  B("ConvertSources", false);
  I("SPWRightSidebarWidth", 236);
  B("CapitalizeWords", true);
  S("SW_TempPath", Temp);
  B("TW_CapitalizeWords", true);
  B("TW_ShowWaveForm", true);
  I("TW_Volume", 127);
  S("TW_CharCapitalization", DefaultCharCapitalization());
  S("TW_TempPath", Temp);
  S("TW_WordCapitalization", DefaultWordCapitalization());
  // Where the product's web pages live (update check, website, contact page).
  S("SW_BaseURL", QStringLiteral("https://www.pelmorak-software.com"));
  // The public half of the key the maker signs update packages with (Ed25519, base64); not a secret.
  S("SW_UpdatePublicKey", QStringLiteral("YuSHKTzP89vGuk3gGZ20bYxUC1wS/dRagh0X7Blw9qE="));
}

void TCWRegistryUnit::Register(const QString &AKey, TRegValueType AType, const QString &AValue) {
  // The default map keeps the registered value for good, while the current map is what setters and
  // LoadSettings change; registering the same key twice replaces it in both.
  FDefaultKeyList.insert_or_assign(AKey, TRegValueItem::CreateItem(AType, AValue));
  FKeyList.insert_or_assign(AKey, TRegValueItem::CreateItem(AType, AValue));
}

QString TCWRegistryUnit::SystemTempPath() {
  // The temp path is cut to 1023 characters, trimmed, and given a trailing path delimiter.
  return TPMKClassHelper::IncludeTrailingPathDelimiter(QDir::tempPath().left(1023).trimmed());
}

QString TCWRegistryUnit::DefaultCharCapitalization() { return QStringLiteral("-) ./:([]\""); }

QString TCWRegistryUnit::DefaultWordCapitalization() {
  static const char *const Words[] = {
      "ABBA", "KISS", "ATB", "BBC", "CJ", "CoRo", "D'Angelo", "DB", "DJ", "DJs@Work",
      "feat", "GB", "LeAnn", "II", "III", "INXS", "IV", "KLF", "Jay-Z", "LP",
      "MacDonald", "MC", "McCartney", "McLean", "MCs", "MTV", "N'Sync", "O'Connor", "'Oh", "R&B",
      "RMB", "Run-DMC", "S'Express", "TV", "UB40", "UK", "USA", "VIII", "VNV", "vs"};
  QString Result;
  // Each word is followed by '|', the last one included, which gives "ABBA|KISS|...|vs|".
  for (const char *W : Words)
    Result += QString::fromLatin1(W) + QLatin1Char('|');
  return Result;
}

const TRegValueItem *TCWRegistryUnit::Find(const QString &AName) const {
  // Current values win; the default map is consulted only when the current map lacks the name.
  if (const auto It = FKeyList.find(AName); It != FKeyList.end())
    return &It->second;
  if (const auto It = FDefaultKeyList.find(AName); It != FDefaultKeyList.end())
    return &It->second;
  return nullptr;
}

QString TCWRegistryUnit::GetString(const QString &AName) const {
  const TRegValueItem *Item = Find(AName);
  return Item ? Item->Value : QString();
}

int TCWRegistryUnit::GetInteger(const QString &AName, int ADefault) const {
  const TRegValueItem *Item = Find(AName);
  if (!Item)
    return ADefault;
  // An unknown name and text that is not a number both give ADefault.
  return ToInt(Item->Value).value_or(ADefault);
}

bool TCWRegistryUnit::GetBoolean(const QString &AName) const {
  const TRegValueItem *Item = Find(AName);
  // An unknown name reads as false.
  return Item && TextToBool(Item->Value);
}

// Only the current map is checked; every key the constructor registers is in it, so those keys
// always exist.
bool TCWRegistryUnit::PropertyExists(const QString &AName) const { return FKeyList.count(AName) > 0; }

// A name not yet known is added with ANewType. The default map is never changed here, so the
// defaults stay available through DefaultKeyList.
void TCWRegistryUnit::SetValue(const QString &AName, TRegValueType ANewType, const QString &AValue) {
  if (const auto It = FKeyList.find(AName); It != FKeyList.end())
    It->second.Value = AValue; // the type stays what it was when the item was born
  else
    FKeyList.emplace(AName, TRegValueItem::CreateItem(ANewType, AValue));
}

void TCWRegistryUnit::SetString(const QString &AName, const QString &AValue) {
  SetValue(AName, TRegValueType::rtString, AValue);
}
void TCWRegistryUnit::SetInteger(const QString &AName, int AValue) {
  SetValue(AName, TRegValueType::rtInteger, QString::number(AValue));
}
void TCWRegistryUnit::SetBoolean(const QString &AName, bool AValue) {
  SetValue(AName, TRegValueType::rtBoolean, BoolText(AValue));
}

void TCWRegistryUnit::LoadSettings() {
  QFile File(FOptionsFilename);
  // If the file is missing or its XML does not parse, the registered defaults stay in place, and
  // LoadSecrets still runs.
  if (File.open(QIODevice::ReadOnly)) {
    QDomDocument Doc;
    if (Doc.setContent(&File)) {
      for (QDomElement E = Doc.documentElement().firstChildElement(); !E.isNull(); E = E.nextSiblingElement()) {
        // Elements that lack either attribute are skipped.
        if (!E.hasAttribute(QStringLiteral("name")) || !E.hasAttribute(QStringLiteral("type")))
          continue;
        const QString Key = E.attribute(QStringLiteral("name"));
        // A type that does not parse becomes 0.
        const int Type = ToInt(E.attribute(QStringLiteral("type"))).value_or(0);
        const QString Value = E.text();
        // For a known key only the text is taken and the registered type is kept. An unknown key
        // is added with the file's type clamped to 0..3, so type 7 becomes rtBoolean and -2
        // becomes rtUndefined.
        if (const auto It = FKeyList.find(Key); It != FKeyList.end())
          It->second.Value = Value;
        else
          FKeyList.emplace(Key, TRegValueItem::CreateItem(TRegValueType(std::clamp(Type, 0, 3)), Value));
      }
    }
  }
  // Secrets load last, so a password in the secrets file overrides one still held in the options
  // file.
  LoadSecrets();
}

bool TCWRegistryUnit::SaveSettings() const {
  // The header declares ISO-8859-1, and every line is converted with toLatin1 to match; lines end
  // in CR LF.
  QByteArray Out = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<items>\r\n";
  // std::map iterates in key order, so the items are written sorted by name.
  for (const auto &[Key, Item] : FKeyList) {
    TRegValueItem Stored = Item;
    if (Key == ProxyPasswordKey)
      Stored.Value.clear(); // kept in the secrets file instead
    Out += Stored.ToXML(Key).toLatin1() + "\r\n";
  }
  Out += "</items>\r\n";
  // The folder of the options file is created first if it does not exist.
  QDir().mkpath(QFileInfo(FOptionsFilename).absolutePath());
  // The options file gets owner read and write, and read for group and others.
  const bool Saved = WriteAsciiFile(FOptionsFilename, Out,
                                    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                        QFileDevice::ReadOther);
  // SaveSecrets is always called, even when the options file failed; the result is true only if
  // both writes succeeded.
  return SaveSecrets() && Saved;
}

QString TCWRegistryUnit::SecretsFilename() const {
  // The secrets file sits in the same folder as the options file.
  return QFileInfo(FOptionsFilename).absolutePath() + QStringLiteral("/Credentials.dat");
}

void TCWRegistryUnit::LoadSecrets() {
  QFile File(SecretsFilename());
  if (!File.open(QIODevice::ReadOnly))
    return; // an older options file may still hold the password; it moves on the next save
  QDomDocument Doc;
  if (!Doc.setContent(&File))
    return;
  // Only the ProxyPassword element is read; any other item in the file is ignored.
  for (QDomElement E = Doc.documentElement().firstChildElement(); !E.isNull(); E = E.nextSiblingElement())
    if (E.attribute(QStringLiteral("name")) == ProxyPasswordKey)
      SetString(ProxyPasswordKey, E.text());
}

bool TCWRegistryUnit::SaveSecrets() const {
  const QString Password = GetString(ProxyPasswordKey);
  // An empty password means no secrets file: any old one is removed and nothing is written.
  if (Password.isEmpty()) {
    QFile::remove(SecretsFilename());
    return true;
  }
  // FKeyList always holds ProxyPassword because the constructor registers it, so at() finds it.
  const QByteArray Out = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<items>\r\n" +
                         FKeyList.at(ProxyPasswordKey).ToXML(ProxyPasswordKey).toLatin1() + "\r\n</items>\r\n";
  // Unlike the options file, this one gets owner read and write only.
  return WriteAsciiFile(SecretsFilename(), Out, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
