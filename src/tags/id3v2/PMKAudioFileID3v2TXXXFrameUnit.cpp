/*
 * Reads, tests, writes and prints user text and URL frames that hold a description and a content
 * string. ReadBody decodes the body by its encoding byte into FDescription, FContent and
 * FTextEncoding. GetExists decides whether the frame counts as set, which ToXML also checks.
 * BuildBody encodes both strings again with one encoding chosen from the tag modes.
 */
#include "PMKAudioFileID3v2TXXXFrameUnit.h"

#include "PMKByteStreamUnit.h"
#include "PMKTagTextUnit.h"
#include "PMKXMLHelperUnit.h"

namespace {
// Only the first byte is checked for FF; FE counts only when FF follows it.
bool StartsUTF16(QByteArrayView ANext) {
  return !ANext.isEmpty() &&
         (quint8(ANext[0]) == 0xFF || (ANext.size() > 1 && quint8(ANext[0]) == 0xFE && quint8(ANext[1]) == 0xFF));
}
} // namespace

void TPMKID3v2TXXXWXXXField::ReadBody(TPMKByteStream &AStream) {
  FDescription.clear();
  FContent.clear();
  const qint64 Size = AStream.Size();
  const int Enc = AStream.ReadByte();
  if (Enc == 0 || Enc == 3) {
    FTextEncoding = quint8(Enc);
    if (Size < 2)
      return;
    FDescription = ReadNullTermAnsi(AStream);
    // Content length: for Size 12 and a 5-character description, N = 12 - 6 = 6, and N - 1 = 5
    // bytes are read, since Size also counts the encoding byte.
    const qint64 N = Size - (FDescription.size() + 1);
    if (N > 0) {
      const QByteArray Bytes = AStream.Read(N - 1);
      FContent = Enc == 3 ? QString::fromUtf8(Bytes) : TPMKTagText::FromAnsi(Bytes);
    }
  } else if (Enc == 1) {
    FTextEncoding = 1;
    if (Size == 1)
      return;
    // A UTF-16 body of two to four bytes is skipped whole, and both strings stay empty.
    if (Size <= 4) {
      AStream.Skip(AStream.Remaining());
      return;
    }
    FDescription = StartsUTF16(AStream.Peek(2)) ? ReadNullTermUTF16(AStream) : ReadNullTermAnsi(AStream);
    // Size 20 with a 3-character description gives N = 20 - (2*3 + 4) = 10.
    const qint64 N = Size - (2 * FDescription.size() + 4);
    if (StartsUTF16(AStream.Peek(2)))
      FContent = ReadFixedUTF16(AStream, N);
    else
      FContent = TPMKTagText::FromAnsi(AStream.Read(N - 1));
  } else if (Enc == 2) {
    // UTF-16 big-endian without byte order marks (v2.4).
    FTextEncoding = 2;
    FDescription = ReadNullTermUTF16BE(AStream);
    FContent = DecodeUTF16BE(AStream.Read(AStream.Remaining()));
  } else {
    FTextEncoding = 255;
    AStream.Skip(AStream.Remaining());
  }
  // Byte order marks left in the content are dropped for every encoding before trimming.
  FContent.remove(QChar(0xFEFF));
  FContent = TPMKTagText::Trim(FContent);
}

bool TPMKID3v2TXXXWXXXField::GetExists() const {
  if (FKey == "WXXX")
    return !FContent.isEmpty();
  // These descriptions with content 0 count as unset, so they are neither written nor shown in
  // XML.
  if ((FDescription == QLatin1String("#Morvat Rating") || FDescription == QLatin1String("ReleaseType")) &&
      FContent == QLatin1String("0"))
    return false;
  if (FDescription == QLatin1String("#Morvat2 AlbumID"))
    return false;
  return !FDescription.isEmpty() && !FContent.isEmpty();
}

QByteArray TPMKID3v2TXXXWXXXField::BuildBody(TID3v2TagModes AModes) {
  const quint8 Enc = ChooseEncoding(AModes, {FDescription, FContent});
  QByteArray Body;
  Body.append(char(Enc));
  Body.append(EncodeText(FDescription, Enc, true));
  Body.append(EncodeText(FContent, Enc, false));
  return Body;
}

QString TPMKID3v2TXXXWXXXField::ToString() const {
  return QStringLiteral("Key: %1, Description: %2, Content: %3, Class: %4, Exists: %5")
      .arg(QString::fromLatin1(FKey), FDescription, FContent, ClassName(), BoolText(GetExists()));
}

QString TPMKID3v2TXXXWXXXField::ToXML() const {
  if (!GetExists())
    return {};
  QString Desc = FDescription.toUpper();
  QString Text = FContent;
  if (FDescription == QLatin1String("#Morvat2 Rating")) {
    Desc = QStringLiteral("#MORVAT RATING");
    const int V = TPMKTagText::StrToIntDef(FContent, 0);
    // The 1-5 rating is shown on the 0-255 scale: 3 becomes 153, and anything outside 1-5 becomes
    // 0.
    Text = QString::number(V >= 1 && V <= 5 ? (V == 1 ? 51 : V == 2 ? 102 : V == 3 ? 153 : V == 4 ? 204 : 255) : 0);
  } else if (FDescription == QLatin1String("#Morvat2 MixTag")) {
    QString Xml = FContent;
    const QLatin1String Declaration("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
    // The content goes into the element as raw XML, so only its first declaration is cut out
    // beforehand.
    const qsizetype At = Xml.indexOf(Declaration);
    if (At >= 0)
      Xml.remove(At, Declaration.size());
    return QStringLiteral("  <TagField name=\"%1\" description=\"%2\">%3</TagField>")
        .arg(QString::fromLatin1(FKey), TPMKXMLHelper::PrepareXMLString(Desc), Xml);
  }
  return QStringLiteral("  <TagField name=\"%1\" description=\"%2\" content=\"%3\"/>")
      .arg(QString::fromLatin1(FKey), TPMKXMLHelper::PrepareXMLString(Desc),
           TPMKXMLHelper::PrepareXMLString(Text));
}
