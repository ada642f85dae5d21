/*
 * Provides the identifier lists and the on-disk layout of one INFO item. Size and SaveToStream
 * agree on that layout: an 8-byte header, UTF-8 text, a zero terminator, and a pad byte when the
 * data size is odd. GetExists treats empty text and a numeric "0" as absent, which decides what
 * the tag writes and counts. ToXML handles SBTR and LYRI itself and leaves every other identifier
 * to the base class.
 */
#include "PMKWavTypesUnit.h"

#include "PMKXMLHelperUnit.h"

#include <QtEndian>

#include <algorithm>
#include <array>

namespace {

constexpr std::array<const char *, 9> NumericKeys = {"ICRD", "TRKN", "IRTD", "DISC", "RELT",
                                                     "IBPM", "OBSC", "RECY", "QUAL"};

constexpr std::array<const char *, 57> KnownKeys = {
    "INAM", "IPRD", "TRKN", "IART", "ICMS", "ICMT", "IGNR", "ICRD", "ISTD", "ICOP", "ISRC", "CATN",
    "IMED", "ITCH", "ISFT", "IMUS", "IWRI", "COND", "BAOR", "PAOS", "IRTD", "SUBT", "ALSU", "FTAR",
    "DISC", "IBPM", "MOOD", "SITU", "PREF", "TMPO", "RELT", "ALBS", "ARTS", "TITS", "BIOG", "OWNE",
    "IAAR", "SBTR", "LYRI", "ORFN", "ORTI", "ORAR", "WART", "WAFL", "ILNG", "OLYR", "TDTG", "QUAL",
    "ORGY", "ALBI", "WCOM", "CGDE", "IPRO", "WPUB", "WRST", "TIPL", "TMCL"};

// This is a byte-exact, case-sensitive comparison, so "inam" is neither known nor numeric.
bool InList(const auto &AList, const QByteArray &AKey) {
  return std::any_of(AList.begin(), AList.end(), [&](const char *K) { return AKey == K; });
}

} // namespace

bool TPMKWAVCommentField::IsNumericKey(const QByteArray &AKey) { return InList(NumericKeys, AKey); }

bool TPMKWAVCommentField::IsKnownKey(const QByteArray &AKey) { return InList(KnownKeys, AKey); }

quint32 TPMKWAVCommentField::Size() const {
  // For example, "Hi" gives a data size of 3; it is odd, so a pad byte makes the item 12 bytes.
  // Empty text gives 8 + 1 + 1 = 10.
  const quint32 DataSize = quint32(Data().size()) + 1;
  return 8 + DataSize + (DataSize & 1);
}

bool TPMKWAVCommentField::IsCopyNeeded() const {
  // SBTR matches in any case here, while the known-identifier test is exact, so a lower-case
  // "inam" also counts as needing a copy.
  return FKey.compare("SBTR", Qt::CaseInsensitive) == 0 || !IsKnownKey(FKey);
}

bool TPMKWAVCommentField::GetExists() const {
  if (FContent.isEmpty())
    return false;
  // Only the exact text "0" counts as absent, so "00" or " 0" in a numeric item still exists.
  return !(IsNumericKey(FKey) && FContent == QLatin1String("0"));
}

void TPMKWAVCommentField::SaveToStream(QByteArray &AStream) {
  const QByteArray Text = Data();
  // The stated size counts the terminator but not the pad byte, which matches what Size() adds
  // separately.
  const quint32 DataSize = quint32(Text.size()) + 1;
  char Size[4];
  qToLittleEndian(DataSize, Size);
  // Identifiers are four characters; a shorter key is filled with blanks as RIFF does.
  AStream.append(FKey.left(4).leftJustified(4, ' '));
  AStream.append(Size, 4);
  AStream.append(Text);
  AStream.append('\0');
  if (DataSize & 1)
    AStream.append('\0');
}

QString TPMKWAVCommentField::ToXML() const {
  if (FKey.compare("SBTR", Qt::CaseInsensitive) == 0) {
    QString Text = FContent;
    const QString Declaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
    // Only the first copy of the declaration is removed, and the remaining text goes inside the
    // element as it stands.
    if (const qsizetype At = Text.indexOf(Declaration); At >= 0)
      Text.remove(At, Declaration.size());
    return QStringLiteral("  <TagField name=\"%1\" description=\"%2\">%3</TagField>")
        .arg(QString::fromLatin1(FKey).toUpper(), QString(), Text);
  }
  if (FKey.compare("LYRI", Qt::CaseInsensitive) == 0) {
    // Lyrics that do not exist, being empty, produce no XML at all.
    if (!GetExists())
      return {};
    return QStringLiteral("  <TagField name=\"%1\" language=\"%2\" description=\"%3\" content=\"%4\"/>")
        .arg(QString::fromLatin1(FKey), QString(), QString(), TPMKXMLHelper::PrepareXMLStringWithBR(FContent));
  }
  return TPMKAbstractTextField::ToXML();
}
