/*
 * Decodes and encodes ID3v2 text frames. ReadBody turns the body (an encoding byte, then the text)
 * into one trimmed string and repairs several writer quirks on the way: UTF-16 hidden behind an
 * 8-bit encoding byte, UTF-16 without a byte order mark, stray zeros, and BPM values stored scaled
 * or as decimals. Writing is done in two steps: PrepareForWriting renames or rescales the frame
 * for the chosen tag modes, and BuildBody then emits the encoding byte and the text with no
 * terminator. GetExists and ToXML share the TBPM and list rules that ReadBody sets up.
 */
#include "PMKAudioFileID3v2TextFrameUnit.h"

#include "PMKAudioFileID3v2TagHelperUnit.h"
#include "PMKByteStreamUnit.h"
#include "PMKTagTextUnit.h"
#include "PMKXMLHelperUnit.h"

#include <QStringList>

namespace {
// True only for text that parses as an integer above zero. For example, "120" gives true, while
// "0", "-3" and "abc" give false.
bool IsPositiveInteger(const QString &AText) {
  int V = 0;
  return TPMKTagText::TryStrToInt(AText, V) && V > 0;
}

// A text that some writers stored as UTF-16 behind an 8-bit encoding byte and a 4-byte prefix.
bool LooksLikeHiddenUTF16(QByteArrayView B) {
  // Needs at least 7 bytes. Index 2 is not tested. Only these fixed positions decide the case.
  return B.size() >= 7 && B[0] == 0 && B[1] == 0 && B[3] == 1 && quint8(B[4]) == 0xFF && B[5] == 0 &&
         quint8(B[6]) == 0xFE;
}
} // namespace

void TPMKID3v2TextField::ReadBody(TPMKByteStream &AStream) {
  FContent.clear();
  const qint64 Size = AStream.Size();
  if (Size == 0)
    return;
  const int Enc = AStream.ReadByte();
  switch (Enc) {
  case 0:
  case 3: {
    FTextEncoding = quint8(Enc);
    const QByteArray Bytes = AStream.Read(Size - 1);
    if (LooksLikeHiddenUTF16(Bytes)) {
      // The first 4 bytes are dropped. The helper turns the rest into UTF-16 units, and
      // ReadFixedUTF16 reads their full length.
      const QByteArray Units = TID3v2TagHelper::UnsynchronizeData(QByteArrayView(Bytes).sliced(4));
      TPMKByteStream S(Units);
      FContent = ReadFixedUTF16(S, S.Size());
    } else {
      FContent = Enc == 3 ? QString::fromUtf8(Bytes) : TPMKTagText::FromAnsi(Bytes);
    }
    // TPE1, TIPL and TMCL keep their zero separators: they hold lists.
    if (FKey != "TMCL" && FKey != "TIPL" && FKey != "TPE1")
      FContent.remove(QChar(0));
    break;
  }
  case 1: {
    FTextEncoding = 1;
    // A body that is only the encoding byte leaves the content empty.
    if (Size == 1)
      break;
    const QByteArrayView Next = AStream.Peek(2);
    // The text is read as UTF-16 when it starts with 0xFF or with FE FF. Otherwise the bytes are
    // decoded as ANSI, and zeros and characters 0xFA to 0xFF are dropped.
    if (quint8(Next[0]) == 0xFF || (Next.size() == 2 && quint8(Next[0]) == 0xFE && quint8(Next[1]) == 0xFF)) {
      FContent = ReadFixedUTF16(AStream, Size - 1);
    } else {
      const QString Raw = TPMKTagText::FromAnsi(AStream.Read(Size - 1));
      for (const QChar C : Raw)
        if (C.unicode() != 0 && (C.unicode() < 0xFA || C.unicode() > 0xFF))
          FContent.append(C);
    }
    break;
  }
  case 2:
    // UTF-16 big-endian without a byte order mark (v2.4).
    FTextEncoding = 2;
    FContent = DecodeUTF16BE(AStream.Read(Size - 1));
    break;
  default:
    // Unknown encoding: it is recorded as 255 and the body is skipped, so the content stays empty.
    FTextEncoding = 255;
    AStream.Skip(AStream.Remaining());
    break;
  }
  // Each value of a UTF-16 list carries its own byte order mark.
  FContent.remove(QChar(0xFEFF));
  // BPM without a dot: a non-integer becomes "000", and more than three characters lose the last
  // two ("12000" becomes "120"). With a dot, "120.5" becomes "120", but "0.5" is kept because its
  // whole part is not positive.
  if (FKey == "TBPM") {
    if (!FContent.contains(QLatin1Char('.'))) {
      int V = 0;
      if (!TPMKTagText::TryStrToInt(TPMKTagText::Trim(FContent), V))
        FContent = QStringLiteral("000");
      else if (TPMKTagText::Trim(FContent).size() > 3) // stored multiplied by 100
        FContent = TPMKTagText::Trim(FContent).chopped(2);
    } else {
      const QString Whole = FContent.left(FContent.indexOf(QLatin1Char('.')));
      if (IsPositiveInteger(Whole))
        FContent = Whole;
    }
  }
  FContent = TPMKTagText::Trim(FContent);
}

// A BPM frame exists only with a positive integer, so "000" or "120.5" count as absent.
bool TPMKID3v2TextField::GetExists() const {
  if (FKey == "TBPM")
    return IsPositiveInteger(FContent);
  return !FContent.isEmpty();
}

// Changes the frame itself. TDRC becomes TYER and TIPL becomes IPLS for v2.3, and TIPL also for
// compatible mode. In PCDJ mode the BPM gets two zeros appended ("120" becomes "12000"), the form
// ReadBody scales back.
void TPMKID3v2TextField::PrepareForWriting(TID3v2TagModes AModes) {
  const bool V24 = AModes.Contains(TID3v2TagMode::tmSaveID3v24);
  if (FKey == "TDRC" && !V24)
    SetKey("TYER");
  if (FKey == "TIPL" && (!V24 || AModes.Contains(TID3v2TagMode::tmCompatible)))
    SetKey("IPLS");
  if (FKey == "TBPM" && AModes.Contains(TID3v2TagMode::tmSavePCDJBPM))
    FContent = TPMKTagText::Trim(FContent) + QStringLiteral("00");
}

QByteArray TPMKID3v2TextField::BuildBody(TID3v2TagModes AModes) {
  // The encoding is picked afresh for writing. FTextEncoding from the read is not used.
  const quint8 Enc = ChooseEncoding(AModes, {FContent});
  QByteArray Body;
  Body.append(char(Enc));
  Body.append(EncodeText(FContent, Enc, false));
  return Body;
}

QString TPMKID3v2TextField::ToString() const {
  return QStringLiteral("Key: %1, Content: %2, Class: %3, Exists: %4")
      .arg(QString::fromLatin1(FKey), FContent, ClassName(), BoolText(GetExists()));
}

QString TPMKID3v2TextField::ToXML() const {
  if (!GetExists())
    return {};
  QString Shown = TPMKXMLHelper::PrepareXMLString(FContent);
  if (FKey == "TMCL" || FKey == "TIPL") {
    QStringList Lines = FContent.split(QChar(0));
    for (QString &L : Lines)
      L = TPMKXMLHelper::PrepareXMLString(L);
    Shown = Lines.join(QStringLiteral("<br/>"));
  } else if (FKey == "TRCK") {
    // A track number is shown as "track/total". For example, "5" becomes "5/0", "3/12" stays
    // "3/12", and text or negative parts become 0.
    const qsizetype Slash = FContent.indexOf(QLatin1Char('/'));
    const int Track = qMax(0, TPMKTagText::StrToIntDef(Slash < 0 ? FContent : FContent.left(Slash), 0));
    const int Total = Slash < 0 ? 0 : qMax(0, TPMKTagText::StrToIntDef(FContent.mid(Slash + 1), 0));
    Shown = QStringLiteral("%1/%2").arg(Track).arg(Total);
  }
  return QStringLiteral("  <TagField name=\"%1\" content=\"%2\"/>").arg(QString::fromLatin1(FKey), Shown);
}
