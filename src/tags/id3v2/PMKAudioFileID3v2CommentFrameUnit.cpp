/*
 * Reads and writes comment frames: an encoding byte, an optional three-byte language, a terminated
 * description and the text. ReadBody picks a decoding path by the encoding byte and works around
 * writers' quirks, then trims the results. BuildBody writes the fields back in one encoding chosen
 * for both strings, so a frame read and written again comes out in normalized form. The
 * description tests separate comments that carry other programs' data from native ones, and
 * ToString reports all of them.
 */
#include "PMKAudioFileID3v2CommentFrameUnit.h"

#include "PMKByteStreamUnit.h"
#include "PMKTagTextUnit.h"
#include "PMKXMLHelperUnit.h"

void TPMKID3v2CommentField::ReadBody(TPMKByteStream &AStream) {
  FDescription.clear();
  FContent.clear();
  FLanguage.clear();
  const qint64 Size = AStream.Size();
  const int Enc = AStream.ReadByte();
  // Any value outside 0 to 3 becomes 255, which sends the read to the last branch, where the rest
  // of the body is skipped.
  FTextEncoding = (Enc == 0 || Enc == 1 || Enc == 2 || Enc == 3) ? quint8(Enc) : 255;
  // Some writers leave the language out and put a zero byte in its place.
  if (AStream.ReadByte() > 0) {
    // A non-zero byte starts the language, so step back and read all three bytes. A zero byte
    // stays consumed and the language stays empty.
    AStream.Seek(AStream.Position() - 1);
    FLanguage = AStream.Read(3);
  }
  if (FTextEncoding == 0 || FTextEncoding == 3) {
    const bool Utf8 = FTextEncoding == 3;
    FDescription = Utf8 ? ReadNullTermUTF8(AStream) : ReadNullTermAnsi(AStream);
    // Control characters and characters above 0xC0 in the description become '_'.
    for (QChar &C : FDescription)
      if (C.unicode() < 0x20 || C.unicode() > 0xC0)
        C = QLatin1Char('_');
    if (!FLanguage.isEmpty()) {
      // N counts the bytes after the description plus the encoding byte, so N - 1 is what remains.
      // With Size 20 and description "ab", N = 20 - 3 - 3 = 14, and 13 bytes are read, from offset
      // 7 to the end.
      const qint64 N = Size - (FDescription.size() + 1) - 3;
      if (N > 0 && N < Size - 3) {
        const QByteArray Bytes = AStream.Read(N - 1);
        FContent = Utf8 ? QString::fromUtf8(Bytes) : TPMKTagText::FromAnsi(Bytes);
      } else {
        AStream.Skip(AStream.Remaining());
      }
    } else {
      // Without a language, what was read as the description is the text itself, so it is copied
      // to the content.
      FContent = FDescription;
      AStream.Skip(AStream.Remaining());
    }
    // Content ends at its first NUL, dropping anything the byte count took in after it.
    const qsizetype Zero = FContent.indexOf(QChar(0));
    if (Zero >= 0)
      FContent.truncate(Zero);
  } else if (FTextEncoding == 1) {
    // Two zero bytes are a bare terminator, meaning an empty description with no byte-order mark
    // before it.
    const QByteArray Two = AStream.Read(2);
    qint64 TextBytes = 0;
    if (Two.size() == 2 && !(Two[0] == 0 && Two[1] == 0)) {
      AStream.Seek(AStream.Position() - 2);
      FDescription = ReadNullTermUTF16(AStream);
      for (const QChar C : FDescription)
        if (C.unicode() >= 1 && C.unicode() <= 0x1F) {
          // A description holding any control character from 1 to 0x1F is dropped entirely.
          FDescription.clear();
          break;
        }
      // Subtracts the description bytes (2-byte mark, two per character, 2-byte terminator) and
      // the encoding and language bytes. Size 30 with description "ab" gives 30 - 8 - 4 = 18 bytes
      // of text.
      TextBytes = Size - (2 * FDescription.size() + 4) - 4;
    } else {
      // Encoding byte, language and the two-byte terminator: 6 bytes.
      TextBytes = Size - 6;
    }
    FContent = ReadFixedUTF16(AStream, TextBytes);
    // Only when the text spans at least the tag size given by SetTagSize is the content cut at its
    // first character at or above 0xFF.
    if (FTagSize > 0 && TextBytes >= FTagSize) {
      for (qsizetype I = 0; I < FContent.size(); ++I)
        if (FContent.at(I).unicode() >= 0xFF) {
          FContent.truncate(I);
          break;
        }
    }
  } else if (FTextEncoding == 2) {
    FDescription = ReadNullTermUTF16BE(AStream);
    FContent = DecodeUTF16BE(AStream.Read(AStream.Remaining()));
  } else {
    AStream.Skip(AStream.Remaining());
  }
  // Byte-order marks left inside the decoded text are removed before trimming.
  FContent.remove(QChar(0xFEFF));
  FContent = TPMKTagText::Trim(FContent);
  FLanguage = TPMKTagText::ToAnsi(TPMKTagText::Trim(TPMKTagText::FromAnsi(FLanguage)));
}

void TPMKID3v2CommentField::Clear() {
  FTextEncoding = 255;
  FLanguage.clear();
  FDescription.clear();
  FContent.clear();
}

bool TPMKID3v2CommentField::IsMusicMatchFrame() const {
  return FDescription.contains(QLatin1String("MusicMatch_"));
}

bool TPMKID3v2CommentField::IsMediaMonkeyFrame() const {
  return (FLanguage == "ENG" || FLanguage == "XXX") && FDescription.contains(QLatin1String("Songs-DB_"));
}

// The catalogue-number description is excluded too, because the property getter reads that comment
// as its own field.
bool TPMKID3v2CommentField::IsNative() const {
  return !IsMusicMatchFrame() && !IsMediaMonkeyFrame() && FDescription != QLatin1String("Catalog Number");
}

QByteArray TPMKID3v2CommentField::BuildBody(TID3v2TagModes AModes) {
  const quint8 Enc = ChooseEncoding(AModes, {FDescription, FContent});
  // An empty or blank language becomes "ENG", then it is cut or space-padded to exactly three
  // bytes, so "de" is written as "de ".
  QByteArray Lang = TPMKTagText::ToAnsi(TPMKTagText::Trim(TPMKTagText::FromAnsi(FLanguage)));
  if (Lang.isEmpty())
    Lang = "ENG";
  Lang = Lang.left(3).leftJustified(3, ' ');
  QByteArray Body;
  Body.append(char(Enc));
  Body.append(Lang);
  // Only the description gets a terminator; the text runs to the end of the frame.
  Body.append(EncodeText(FDescription, Enc, true));
  Body.append(EncodeText(FContent, Enc, false));
  return Body;
}

QString TPMKID3v2CommentField::ToString() const {
  return QStringLiteral("Key: %1, Language: %2, Description: %3, Content: %4, IsMediaMonkey: %5, IsMMJB: %6, "
                        "Class: %7, Exists: %8, IsNative: %9")
      .arg(QString::fromLatin1(FKey), QString::fromLatin1(FLanguage), FDescription, FContent,
           BoolText(IsMediaMonkeyFrame()), BoolText(IsMusicMatchFrame()), ClassName(), BoolText(GetExists()),
           BoolText(IsNative()));
}

QString TPMKID3v2CommentField::ToXML() const {
  if (!GetExists())
    return {};
  // Frames without content give no XML, and the description is upper-cased.
  return QStringLiteral("  <TagField name=\"%1\" description=\"%2\" content=\"%3\"/>")
      .arg(QString::fromLatin1(FKey), TPMKXMLHelper::PrepareXMLString(FDescription.toUpper()),
           TPMKXMLHelper::PrepareXMLStringWithBR(FContent));
}
