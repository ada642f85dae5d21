/*
 * Reads and writes chapter (CHAP) and table of contents (CTOC) frames, together with the list of
 * sub-frames each one carries. Each ReadBody first takes the frame's own fixed fields, then hands
 * the rest of the body to TID3v2SubFrames::Read. That method walks the embedded frame headers and
 * creates a field for each one through MakeSubFrame. BuildBody writes the fixed fields, and
 * TID3v2SubFrames::Write then appends every existing sub-frame with its header. Text and SetText
 * reach text sub-frames by key.
 */
#include "PMKAudioFileID3v2ChapterFrameUnit.h"

#include "PMKAudioFileID3v2AttachedPictureFrameUnit.h"
#include "PMKAudioFileID3v2TXXXFrameUnit.h"
#include "PMKAudioFileID3v2TagHelperUnit.h"
#include "PMKAudioFileID3v2TextFrameUnit.h"
#include "PMKAudioFileID3v2UndefinedFrameUnit.h"
#include "PMKAudioFileID3v2WebFrameUnit.h"
#include "PMKByteStreamUnit.h"
#include "PMKXMLHelperUnit.h"

#include <QStringList>
#include <QtEndian>

namespace {

// An element identifier: bytes up to a zero byte, which is consumed.
QByteArray ReadElementID(TPMKByteStream &AStream) {
  const QByteArrayView Rest = AStream.Peek(AStream.Remaining());
  const qsizetype Zero = Rest.indexOf('\0');
  // The zero is consumed, and when there is none the rest of the body becomes the ID.
  QByteArray Id = AStream.Read(Zero < 0 ? Rest.size() : Zero);
  if (Zero >= 0)
    AStream.Skip(1);
  return Id;
}

void AppendU32(QByteArray &AOut, quint32 AValue) {
  char B[4];
  // Written big-endian, as ReadU32BE reads it back.
  qToBigEndian<quint32>(AValue, B);
  AOut.append(B, 4);
}

std::unique_ptr<TPMKID3v2BaseTagField> MakeSubFrame(const QByteArray &AKey) {
  // Checked in order, so a key the text-frame test accepts never reaches the TXXX, WXXX, web or
  // APIC tests.
  if (TID3v2TagHelper::IsID3v2TextFrame(AKey))
    return std::make_unique<TPMKID3v2TextField>(AKey);
  if (AKey == "TXXX" || AKey == "WXXX")
    return std::make_unique<TPMKID3v2TXXXWXXXField>(AKey);
  if (TID3v2TagHelper::IsID3v2WebFrame(AKey))
    return std::make_unique<TPMKID3v2WebField>(AKey);
  if (AKey == "APIC")
    return std::make_unique<TPMKID3v2AttachedPictureField>(AKey);
  // Anything else (a nested chapter frame among them) is kept as its bytes.
  return std::make_unique<TPMKID3v2UndefinedField>(AKey);
}

QString SubFramesText(const TID3v2SubFrames &AFrames) {
  QStringList Keys;
  for (const auto &F : AFrames.Frames())
    Keys << QString::fromLatin1(F->Key());
  return Keys.join(QLatin1Char(' '));
}

} // namespace

void TID3v2SubFrames::Read(TPMKByteStream &AStream, int AMajorVersion) {
  FFrames.clear();
  TID3v2TagModes Modes;
  // v2.4 sub-frame sizes are synchsafe and v2.3 sizes are plain; AMajorVersion also selects the
  // layout of the flag byte.
  if (AMajorVersion == 4)
    Modes.Include(TID3v2TagMode::tmTrueID3v24);
  // A frame header needs 10 bytes, so fewer bytes left are treated as the end.
  while (AStream.Remaining() >= 10) {
    TID3v2FrameHeader H;
    if (!H.LoadFromStream(AStream, Modes, AMajorVersion) || !TID3v2TagHelper::IsValidID3v2Key(H.KeyBytes()))
      break; // padding or damage: nothing behind it can be placed
    qint64 Size = H.Size();
    // The four-byte data length indicator counts toward the frame size, so it is skipped and
    // subtracted.
    if (H.DataLengthIndicator()) {
      AStream.Skip(4);
      Size -= 4;
    }
    // A negative or too large size, such as 20 with only 15 bytes left, ends the list, since later
    // frames can no longer be located.
    if (Size < 0 || Size > AStream.Remaining())
      break;
    // The body is read before the compression test, so a skipped frame still moves the stream past
    // its bytes.
    TPMKByteStream Body(AStream.Read(Size));
    if (H.Compression() || H.Encryption())
      continue;
    auto F = MakeSubFrame(H.Key());
    F->InitFromHeader(H, H.Key());
    F->LoadFromStream(Body, H.Unsynchronization());
    // Frames whose GetExists is false, such as a picture with too little data, are dropped.
    if (F->GetExists())
      FFrames.push_back(std::move(F));
  }
}

void TID3v2SubFrames::Write(QByteArray &AOut, TID3v2TagModes AModes) const {
  for (const auto &F : FFrames) {
    // PrepareForWriting runs before the existence test, so the changes it makes decide whether the
    // frame is written.
    F->PrepareForWriting(AModes);
    if (F->GetExists())
      F->SaveToStream(AOut, AModes);
  }
}

QString TID3v2SubFrames::Text(const QByteArray &AKey) const {
  // Returns the first text frame with that key. A non-text frame with the same key is passed over,
  // and no match gives an empty string.
  for (const auto &F : FFrames)
    if (F->Key() == AKey)
      if (const auto *T = dynamic_cast<const TPMKID3v2TextField *>(F.get()))
        return T->Content();
  return {};
}

void TID3v2SubFrames::SetText(const QByteArray &AKey, const QString &AText) {
  for (auto It = FFrames.begin(); It != FFrames.end(); ++It)
    if ((*It)->Key() == AKey)
      if (auto *T = dynamic_cast<TPMKID3v2TextField *>(It->get())) {
        // An empty text removes the frame. The return right after erase keeps the erased iterator
        // from being used again.
        if (AText.isEmpty())
          FFrames.erase(It);
        else
          T->SetContent(AText);
        return;
      }
  // Only a non-empty text creates a new frame, appended after the existing ones.
  if (!AText.isEmpty())
    FFrames.push_back(std::make_unique<TPMKID3v2TextField>(AKey, AText));
}

// ---------------------------------------------------------------- CHAP

void TPMKID3v2CHAPField::ReadBody(TPMKByteStream &AStream) {
  FElementID = ReadElementID(AStream);
  // After the ID, at least 16 bytes must follow for the four 32-bit values. Otherwise the element
  // ID is cleared and no sub-frames are read.
  if (AStream.Remaining() < 16) {
    FElementID.clear(); // cut short: no chapter
    return;
  }
  // The length check above ensures all four reads have bytes; the values are big-endian.
  FStartTime = *AStream.ReadU32BE();
  FEndTime = *AStream.ReadU32BE();
  FStartOffset = *AStream.ReadU32BE();
  FEndOffset = *AStream.ReadU32BE();
  // Everything after the fixed fields is parsed as sub-frames, using the frame's own major
  // version.
  FSubFrames.Read(AStream, FMajorVersion);
}

QByteArray TPMKID3v2CHAPField::BuildBody(TID3v2TagModes AModes) {
  // Mirrors ReadBody: ID, zero, four big-endian values, then sub-frames.
  QByteArray Body = FElementID;
  Body.append('\0');
  AppendU32(Body, FStartTime);
  AppendU32(Body, FEndTime);
  AppendU32(Body, FStartOffset);
  AppendU32(Body, FEndOffset);
  FSubFrames.Write(Body, AModes);
  return Body;
}

QString TPMKID3v2CHAPField::ToString() const {
  return QStringLiteral("Key: %1, ElementID: %2, Start: %3, End: %4, Title: %5, SubFrames: %6, Class: %7, Exists: %8")
      .arg(QString::fromLatin1(FKey), QString::fromLatin1(FElementID))
      .arg(FStartTime)
      .arg(FEndTime)
      .arg(Title(), SubFramesText(FSubFrames), ClassName(), BoolText(GetExists()));
}

QString TPMKID3v2CHAPField::ToXML() const {
  if (!GetExists())
    return {};
  // The XML carries only the key, the ID, the times and the title; sub-frames are not listed.
  return QStringLiteral("  <TagField name=\"%1\" element_id=\"%2\" start=\"%3\" end=\"%4\" content=\"%5\"/>")
      .arg(QString::fromLatin1(FKey), TPMKXMLHelper::PrepareXMLString(QString::fromLatin1(FElementID)))
      .arg(FStartTime)
      .arg(FEndTime)
      .arg(TPMKXMLHelper::PrepareXMLString(Title()));
}

// ---------------------------------------------------------------- CTOC

void TPMKID3v2CTOCField::ReadBody(TPMKByteStream &AStream) {
  FElementID = ReadElementID(AStream);
  const int Flags = AStream.ReadByte();
  const int Count = AStream.ReadByte();
  // A negative result means the body ended before the flags byte or the count byte, which leaves
  // no table.
  if (Flags < 0 || Count < 0) {
    FElementID.clear();
    return;
  }
  // Bit 1 marks a top-level table and bit 0 an ordered one.
  FTopLevel = Flags & 0x02;
  FOrdered = Flags & 0x01;
  FChildIDs.clear();
  // Reading stops after Count IDs or at the end of the body, whichever comes first. Whatever
  // remains is read as sub-frames.
  for (int I = 0; I < Count && !AStream.AtEnd(); ++I)
    FChildIDs.push_back(ReadElementID(AStream));
  FSubFrames.Read(AStream, FMajorVersion);
}

QByteArray TPMKID3v2CTOCField::BuildBody(TID3v2TagModes AModes) {
  QByteArray Body = FElementID;
  Body.append('\0');
  Body.append(char((FTopLevel ? 0x02 : 0) | (FOrdered ? 0x01 : 0)));
  // The count is one byte: a table holds at most 255 entries.
  const size_t Count = std::min<size_t>(FChildIDs.size(), 255);
  // Example: 300 child IDs write a count of 255 and only the first 255 IDs.
  Body.append(char(Count));
  for (size_t I = 0; I < Count; ++I) {
    Body.append(FChildIDs[I]);
    Body.append('\0');
  }
  FSubFrames.Write(Body, AModes);
  return Body;
}

QString TPMKID3v2CTOCField::ToString() const {
  QStringList Ids;
  for (const QByteArray &Id : FChildIDs)
    Ids << QString::fromLatin1(Id);
  return QStringLiteral("Key: %1, ElementID: %2, TopLevel: %3, Ordered: %4, Entries: %5, Title: %6, Class: %7, "
                        "Exists: %8")
      .arg(QString::fromLatin1(FKey), QString::fromLatin1(FElementID), BoolText(FTopLevel), BoolText(FOrdered),
           Ids.join(QLatin1Char(' ')), Title(), ClassName(), BoolText(GetExists()));
}

QString TPMKID3v2CTOCField::ToXML() const {
  if (!GetExists())
    return {};
  QStringList Ids;
  for (const QByteArray &Id : FChildIDs)
    Ids << TPMKXMLHelper::PrepareXMLString(QString::fromLatin1(Id));
  // The child IDs, joined by spaces, form the content attribute.
  return QStringLiteral("  <TagField name=\"%1\" element_id=\"%2\" top_level=\"%3\" ordered=\"%4\" content=\"%5\"/>")
      .arg(QString::fromLatin1(FKey), TPMKXMLHelper::PrepareXMLString(QString::fromLatin1(FElementID)),
           BoolText(FTopLevel), BoolText(FOrdered), Ids.join(QLatin1Char(' ')));
}
