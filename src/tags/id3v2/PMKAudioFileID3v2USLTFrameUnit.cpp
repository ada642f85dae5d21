/*
 * Decodes and encodes USLT lyrics frames, whose body holds an encoding byte, a three-byte
 * language, a terminated description and the lyrics. ReadBody handles each encoding with its own
 * length arithmetic and finally makes every line break CRLF. BuildBody writes the same layout with
 * a freshly chosen encoding and a default language.
 */
#include "PMKAudioFileID3v2USLTFrameUnit.h"

#include "PMKByteStreamUnit.h"
#include "PMKTagTextUnit.h"
#include "PMKXMLHelperUnit.h"

void TPMKID3v2USLTField::ReadBody(TPMKByteStream &AStream) {
  FDescription.clear();
  FContent.clear();
  const qint64 Size = AStream.Size();
  const int Enc = AStream.ReadByte();
  // UTF-8 (3) is folded into 0, so TextEncoding reports 0 for both. Only the local Enc still tells
  // them apart.
  FTextEncoding = (Enc == 0 || Enc == 3) ? 0 : Enc == 1 ? 1 : Enc == 2 ? 2 : 255;
  FLanguage = AStream.Read(3);
  if (FTextEncoding == 0) {
    // UTF-8 lyrics are decoded as UTF-8 so that they survive a rewrite.
    FDescription = Enc == 3 ? ReadNullTermUTF8(AStream) : ReadNullTermAnsi(AStream);
    // The lyrics length is the body size minus the description with its terminator, minus 4 for
    // the encoding byte and language. For example, Size 20 with description "ab" leaves 20 - 3 - 4
    // = 13 bytes.
    const qint64 N = Size - (FDescription.size() + 1) - 4;
    if (N >= 1) {
      const QByteArray Bytes = AStream.Read(N);
      FContent = Enc == 3 ? QString::fromUtf8(Bytes) : TPMKTagText::FromAnsi(Bytes);
    }
  } else if (FTextEncoding == 1) {
    const QByteArray Two = AStream.Read(2);
    // Two zero bytes mean an empty description. Otherwise the stream is rewound so that the
    // description is read from its start.
    if (Two.size() == 2 && !(Two[0] == 0 && Two[1] == 0)) {
      AStream.Seek(AStream.Position() - 2);
      FDescription = ReadNullTermUTF16(AStream);
      // Takes 8 bytes plus two per description character. For example, Size 30 with a 2-character
      // description leaves 30 - 4 - 8 = 18 bytes of lyrics.
      FContent = ReadFixedUTF16(AStream, Size - 2 * FDescription.size() - 8);
    } else {
      // 6 bytes: the encoding byte, the language and the two zero bytes just read.
      FContent = ReadFixedUTF16(AStream, Size - 6);
    }
  } else if (FTextEncoding == 2) {
    FDescription = ReadNullTermUTF16BE(AStream);
    FContent = DecodeUTF16BE(AStream.Read(AStream.Remaining()));
  } else {
    AStream.Skip(AStream.Remaining());
  }
  FContent.remove(QChar(0xFEFF));
  while (FContent.endsWith(QChar(0)))
    FContent.chop(1);
  // Every kind of line break ends up as CRLF. For example, "a\rb\nc" becomes "a\r\nb\r\nc". CRLF
  // is first reduced to LF so that it is not doubled.
  FContent.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  FContent.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  FContent.replace(QLatin1String("\n"), QLatin1String("\r\n"));
}

QByteArray TPMKID3v2USLTField::BuildBody(TID3v2TagModes AModes) {
  const quint8 Enc = ChooseEncoding(AModes, {FDescription, FContent});
  // An empty language becomes "ENG". Any language is cut or padded to three bytes, so "de" becomes
  // "de ".
  QByteArray Lang = FLanguage.isEmpty() ? QByteArray("ENG") : FLanguage;
  Lang = Lang.left(3).leftJustified(3, ' ');
  QByteArray Body;
  Body.append(char(Enc));
  Body.append(Lang);
  // The description gets its terminator; the lyrics run to the end of the body without one.
  Body.append(EncodeText(FDescription, Enc, true));
  Body.append(EncodeText(FContent, Enc, false));
  return Body;
}

QString TPMKID3v2USLTField::ToString() const {
  return QStringLiteral("Key: %1, Language: %2, Description: %3, Content: %4, Class: %5, Exists: %6")
      .arg(QString::fromLatin1(FKey), QString::fromLatin1(FLanguage), FDescription, FContent, ClassName(),
           BoolText(GetExists()));
}

QString TPMKID3v2USLTField::ToXML() const {
  if (!GetExists())
    return {};
  return QStringLiteral("  <TagField name=\"%1\" language=\"%2\" description=\"%3\" content=\"%4\"/>")
      .arg(QString::fromLatin1(FKey), TPMKXMLHelper::PrepareXMLString(QString::fromLatin1(FLanguage)),
           TPMKXMLHelper::PrepareXMLString(FDescription), TPMKXMLHelper::PrepareXMLStringWithBR(FContent));
}
