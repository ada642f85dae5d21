/*
 * Encodes and decodes two tag elements: Vorbis comments, stored as a little-endian byte count
 * followed by KEY=value in UTF-8, and FLAC picture blocks, whose big-endian 32-bit fields surround
 * the MIME type, description and image bytes. When a picture is built from an ID3v2 APIC frame,
 * its width, height, depth and colour count are read from the image's own header, chosen by a
 * leading JPEG, PNG or BMP signature. The iterator helpers rebuild the picture list from the
 * shared source field list and search it and the rating list.
 */
#include "PMKAudioFileVorbisCommentTagTypesUnit.h"

#include "PMKAudioFileID3v2AttachedPictureFrameUnit.h"
#include "PMKAudioFileVorbisKeysUnit.h"
#include "PMKByteStreamUnit.h"
#include "PMKClassHelperUnit.h"
#include "PMKTagTextUnit.h"

#include <QFile>
#include <QIODevice>
#include <QtEndian>

namespace {

void AppendU32BE(QByteArray &AOut, quint32 AValue) {
  char B[4];
  qToBigEndian(AValue, B);
  AOut.append(B, 4);
}

void AppendU32LE(QByteArray &AOut, quint32 AValue) {
  char B[4];
  qToLittleEndian(AValue, B);
  AOut.append(B, 4);
}

// These read without bounds checks, so each caller must first make sure that 2 or 4 bytes exist at
// APos.
quint32 BE16(QByteArrayView AData, qsizetype APos) { return qFromBigEndian<quint16>(AData.data() + APos); }
quint32 BE32(QByteArrayView AData, qsizetype APos) { return qFromBigEndian<quint32>(AData.data() + APos); }
quint32 LE16(QByteArrayView AData, qsizetype APos) { return qFromLittleEndian<quint16>(AData.data() + APos); }
quint32 LE32(QByteArrayView AData, qsizetype APos) { return qFromLittleEndian<quint32>(AData.data() + APos); }

// Bits per pixel as the picture block states them: the pixel formats an image is shown in.
quint32 PixelFormatDepth(quint32 ABits) {
  // A depth of 2 is raised to 4 and anything above 32 is capped, so a 16-bit RGBA PNG with 64 bits
  // per pixel is stored as 32.
  if (ABits == 2)
    return 4;
  return ABits > 32 ? 32 : ABits;
}

bool JPEGDimensions(QByteArrayView AData, quint32 &AWidth, quint32 &AHeight, quint32 &ADepth) {
  // Scanning starts after the two-byte start-of-image marker; the loop bound keeps the length
  // field at Pos+2 inside the data.
  qsizetype Pos = 2;
  while (Pos + 4 <= AData.size()) {
    if (quint8(AData[Pos]) != 0xFF)
      return false;
    const quint8 Marker = quint8(AData[Pos + 1]);
    if (Marker == 0xFF) { // fill byte
      ++Pos;
      continue;
    }
    // TEM and the restart markers carry no length field, so only the marker's two bytes are
    // skipped.
    if (Marker == 0x01 || (Marker >= 0xD0 && Marker <= 0xD7)) {
      Pos += 2;
      continue;
    }
    // The segment length counts itself but not the marker, hence the 2 + Length step below.
    const quint32 Length = BE16(AData, Pos + 2);
    // C4, C8 and CC lie in the C0 to CF range but are not frame headers.
    const bool StartOfFrame = Marker >= 0xC0 && Marker <= 0xCF && Marker != 0xC4 && Marker != 0xC8 && Marker != 0xCC;
    if (StartOfFrame) {
      // The frame header must reach precision, height, width and component count, the last at
      // Pos+9.
      if (Length < 8 || Pos + 4 + 6 > AData.size())
        return false;
      const quint32 Precision = quint8(AData[Pos + 4]);
      AHeight = BE16(AData, Pos + 5);
      AWidth = BE16(AData, Pos + 7);
      // Bits per sample times components, e.g. 8 * 3 = 24 for a three-component image.
      ADepth = Precision * quint8(AData[Pos + 9]);
      return true;
    }
    if (Marker == 0xDA || Marker == 0xD9 || Length < 2)
      return false; // image data before any frame header
    Pos += 2 + Length;
  }
  return false;
}

bool PNGDimensions(QByteArrayView AData, quint32 &AWidth, quint32 &AHeight, quint32 &ADepth, quint32 &AColors) {
  // Signature, then the IHDR chunk: length, type, width, height, bit depth, colour type.
  if (AData.size() < 8 + 8 + 13 || AData.sliced(12, 4) != QByteArrayView("IHDR"))
    return false;
  // Offsets follow the 8-byte signature and the chunk's length and type: width at 16, height at
  // 20, bit depth at 24, colour type at 25.
  AWidth = BE32(AData, 16);
  AHeight = BE32(AData, 20);
  const quint32 Bits = quint8(AData[24]);
  const quint8 ColourType = quint8(AData[25]);
  // Colour type 2 (RGB) has 3 channels, 4 (grey with alpha) 2, 6 (RGBA) 4; grey and palette images
  // have 1.
  const quint32 Channels = ColourType == 2 ? 3 : ColourType == 4 ? 2 : ColourType == 6 ? 4 : 1;
  ADepth = PixelFormatDepth(Bits * Channels);
  if (ColourType == 3) { // the palette chunk says how many colours there are
    // A chunk is length, type, data and a 4-byte CRC, so each spans 12 + Length bytes; the scan
    // stops at PLTE or when a length runs past the data.
    qsizetype Pos = 8;
    while (Pos + 8 <= AData.size()) {
      const quint32 Length = BE32(AData, Pos);
      if (AData.sliced(Pos + 4, 4) == QByteArrayView("PLTE")) {
        // Each palette entry is 3 bytes, so a 768-byte PLTE gives 256 colours; without a PLTE,
        // AColors keeps its incoming value.
        AColors = Length / 3;
        break;
      }
      if (Length > quint64(AData.size() - Pos - 12))
        break;
      Pos += 12 + Length;
    }
  }
  return true;
}

bool BMPDimensions(QByteArrayView AData, quint32 &AWidth, quint32 &AHeight, quint32 &ADepth, quint32 &AColors) {
  // The 14-byte file header plus the smallest, 12-byte, info header.
  if (AData.size() < 14 + 12)
    return false;
  const quint32 HeaderSize = LE32(AData, 14);
  if (HeaderSize == 12) { // the old OS/2 header
    AWidth = LE16(AData, 18);
    AHeight = LE16(AData, 20);
    ADepth = LE16(AData, 24);
  } else {
    // Larger headers must be at least 40 bytes, and the data must reach the colour-count field
    // ending at offset 50.
    if (HeaderSize < 40 || AData.size() < 14 + 36)
      return false;
    // These fields are signed; a negative height marks a top-down bitmap, so the absolute value is
    // kept.
    AWidth = quint32(qAbs(qint32(LE32(AData, 18))));
    AHeight = quint32(qAbs(qint32(LE32(AData, 22))));
    ADepth = LE16(AData, 28);
    AColors = LE32(AData, 46);
  }
  // A palette image that states no count uses all 2^depth entries, e.g. 8 bits gives 256.
  if (AColors == 0 && ADepth > 0 && ADepth <= 8)
    AColors = 1u << ADepth;
  return true;
}

} // namespace

// ---------------------------------------------------------------- comments

TPMKVorbisCommentField::TPMKVorbisCommentField(const QByteArray &AKey, const QString &AContent)
    : TPMKAbstractTextField(AKey, false) {
  FContent = AContent;
}

// The byte count SaveToStream writes: 4-byte length, key, '=', UTF-8 value; key "TITLE" with
// content "Song" gives 4 + 5 + 1 + 4 = 14.
qint64 TPMKVorbisCommentField::Size() const { return 4 + FKey.size() + 1 + FContent.toUtf8().size(); }

bool TPMKVorbisCommentField::IsReplayGainField() const { return TVorbisKeys::IsReplayGainKey(FKey); }

bool TPMKVorbisCommentField::KnowField() const { return TVorbisKeys::IsKnownKey(FKey.toUpper()); }

bool TPMKVorbisCommentField::IsCopyNeeded() const {
  // True for replay gain keys, for M2_SUBTRACKS in any case, and for any key TVorbisKeys does not
  // know.
  return IsReplayGainField() || FKey.compare("M2_SUBTRACKS", Qt::CaseInsensitive) == 0 || !KnowField();
}

void TPMKVorbisCommentField::SetData(const QByteArray &AKey, const QString &AContent) {
  FKey = AKey;
  FContent = AContent;
}

void TPMKVorbisCommentField::SetFromText(const QByteArray &AText) {
  // FTagLength keeps the raw byte count even when the text has no '='.
  FTagLength = quint32(AText.size());
  const QString Text = QString::fromUtf8(AText);
  const qsizetype Eq = Text.indexOf(QLatin1Char('='));
  // Without '=', the key is cleared and the whole text becomes the content; FContainsOggS is left
  // unchanged on this path.
  if (Eq < 0) {
    FKey.clear();
    FContent = Text;
    return;
  }
  FContainsOggS = AText.contains("OggS");
  // Only the key is trimmed and uppercased; the content is everything after the first '=', so
  // further '=' signs stay in the value.
  FKey = TPMKTagText::Trim(Text.left(Eq)).toUpper().toUtf8();
  FContent = Text.mid(Eq + 1);
  if (FKey == "M2_RATING") {
    // The one-to-five scale of old writers, on the 0 to 255 scale.
    static const char *const Scaled[] = {"51", "102", "153", "204", "255"};
    const int Stars = TPMKTagText::StrToIntDef(FContent, 0);
    // Values 1 to 5 become 51 times the value, e.g. "3" becomes "153"; anything else is kept as
    // read.
    if (Stars >= 1 && Stars <= 5)
      FContent = QLatin1String(Scaled[Stars - 1]);
  }
}

void TPMKVorbisCommentField::LoadFromStream(TPMKByteStream &AStream, bool) {
  // Content is cleared first, so a short or overlong length leaves it empty while FKey keeps its
  // previous value.
  FContent.clear();
  const QByteArray Length = AStream.Read(4);
  if (Length.size() < 4)
    return;
  const quint32 N = qFromLittleEndian<quint32>(Length.constData());
  // A length beyond the stream consumes the rest of it rather than reading a partial comment.
  if (N > quint64(AStream.Remaining())) {
    AStream.Skip(AStream.Remaining());
    return;
  }
  SetFromText(AStream.Read(N));
}

void TPMKVorbisCommentField::SaveToStream(QByteArray &AStream) {
  const QByteArray Value = FContent.toUtf8();
  // The length counts key, '=' and value but not its own 4 bytes, the layout LoadFromStream reads
  // back.
  AppendU32LE(AStream, quint32(FKey.size() + 1 + Value.size()));
  AStream.append(FKey);
  AStream.append('=');
  AStream.append(Value);
}

// ---------------------------------------------------------------- pictures

TFLACPicture::TFLACPicture() : TPMKAbstractTagField("PICTURE", false) {}

QString TFLACPicture::PictureTypeDisplay() const {
  // Types above 255 are clamped before the lookup.
  return TPMKID3v2AttachedPictureField::GetPictureTypeDisplay(int(qMin<quint32>(FPictureType, 255)));
}

void TFLACPicture::SetMIME(const QByteArray &AValue) {
  FMIME = AValue;
  FMIMESize = quint32(AValue.size());
}

void TFLACPicture::SetDescription(const QString &AValue) {
  FDescription = AValue;
  FDescriptionSize = quint32(AValue.toUtf8().size());
}

void TFLACPicture::SetPictureData(const QByteArray &AValue) {
  FPictureData = AValue;
  FPictureSize = quint32(AValue.size());
}

void TFLACPicture::SetDimensions(quint32 AWidth, quint32 AHeight, quint32 AColorDepth, quint32 AColorsUsed) {
  FWidth = AWidth;
  FHeight = AHeight;
  FColorDepth = AColorDepth;
  FColorsUsed = AColorsUsed;
}

int TFLACPicture::GetFrameSize() const {
  // 32 covers the eight 4-byte fields: type, MIME length, description length, width, height,
  // depth, colours and data length; the 4-byte block header SaveToStream writes is not included.
  return int(32 + FMIME.size() + FDescription.toUtf8().size() + FPictureData.size());
}

bool TFLACPicture::ParseBody(QByteArrayView ABody) {
  qsizetype Pos = 0;
  // A length field is trusted only as far as the block reaches.
  auto Take = [&](qsizetype ACount, QByteArrayView &AOut) {
    // Take refuses negative counts and any count past the body's end, and it advances Pos only on
    // success.
    if (ACount < 0 || ACount > ABody.size() - Pos)
      return false;
    AOut = ABody.sliced(Pos, ACount);
    Pos += ACount;
    return true;
  };
  auto Number = [&](quint32 &AOut) {
    QByteArrayView V;
    if (!Take(4, V))
      return false;
    AOut = BE32(V, 0);
    return true;
  };
  quint32 Type = 0, MIMELength = 0, DescLength = 0, Width = 0, Height = 0, Depth = 0, Colors = 0, DataLength = 0;
  QByteArrayView MIME, Desc, Data;
  // All fields are read into locals first, so a failure anywhere leaves the members untouched.
  if (!Number(Type) || !Number(MIMELength) || !Take(qsizetype(MIMELength), MIME) || !Number(DescLength) ||
      !Take(qsizetype(DescLength), Desc) || !Number(Width) || !Number(Height) || !Number(Depth) ||
      !Number(Colors) || !Number(DataLength) || !Take(qsizetype(DataLength), Data))
    return false;
  FPictureType = Type;
  SetMIME(MIME.toByteArray());
  FDescription = QString::fromUtf8(Desc);
  // The declared length equals Desc's byte size, since Take returned exactly that many bytes.
  FDescriptionSize = DescLength;
  SetDimensions(Width, Height, Depth, Colors);
  SetPictureData(Data.toByteArray());
  return true;
}

bool TFLACPicture::LoadFromStream(QIODevice &AStream, qint64 AOffset) {
  // A negative offset is stored as 0 before the range checks below.
  FOffset = quint32(qMax<qint64>(AOffset, 0));
  SetOffsetInStream(qint32(FOffset));
  // The data is emptied up front, so every failure path returns with no picture data.
  SetPictureData({});
  // AOffset points at the block body; its 4-byte block header sits just before it.
  if (AOffset < 4 || AOffset > AStream.size() || !AStream.seek(AOffset - 4))
    return false;
  const QByteArray Header = AStream.read(4);
  if (Header.size() < 4)
    return false;
  // The low 24 bits of the header hold the body length; the top byte holds the block type and the
  // last-block flag.
  const quint32 Length = qFromBigEndian<quint32>(Header.constData()) & 0xFFFFFF;
  if (Length > quint64(AStream.size() - AOffset))
    return false;
  const QByteArray Body = AStream.read(Length);
  return Body.size() == qsizetype(Length) && ParseBody(Body);
}

void TFLACPicture::LoadFromStream(TPMKByteStream &AStream, bool) {
  // Parses whatever remains and always consumes it, so a bad body still moves the stream past the
  // block.
  if (!ParseBody(AStream.Peek(AStream.Remaining())))
    SetPictureData({});
  AStream.Skip(AStream.Remaining());
}

void TFLACPicture::SaveToStream(QByteArray &AStream) {
  const QByteArray Desc = FDescription.toUtf8();
  // Top byte 6 is the FLAC picture block type with the last-block bit clear; the size is masked to
  // 24 bits.
  AppendU32BE(AStream, (6u << 24) | (quint32(GetFrameSize()) & 0xFFFFFF));
  AppendU32BE(AStream, FPictureType);
  AppendU32BE(AStream, quint32(FMIME.size()));
  AStream.append(FMIME);
  AppendU32BE(AStream, quint32(Desc.size()));
  AStream.append(Desc);
  // The data length comes from the current data, not from the stored FPictureSize.
  for (const quint32 V : {FWidth, FHeight, FColorDepth, FColorsUsed, quint32(FPictureData.size())})
    AppendU32BE(AStream, V);
  AStream.append(FPictureData);
}

bool TFLACPicture::ImageDimensions(QByteArrayView AData, quint32 &AWidth, quint32 &AHeight, quint32 &ADepth,
                                   quint32 &AColorsUsed) {
  // Outputs are zeroed first and again on failure, so callers get 0 for unknown formats or broken
  // headers.
  AWidth = AHeight = ADepth = AColorsUsed = 0;
  bool Ok = false;
  if (AData.startsWith(QByteArrayView("\xFF\xD8", 2)))
    Ok = JPEGDimensions(AData, AWidth, AHeight, ADepth);
  else if (AData.startsWith(QByteArrayView("\x89PNG\r\n\x1A\n", 8)))
    Ok = PNGDimensions(AData, AWidth, AHeight, ADepth, AColorsUsed);
  else if (AData.startsWith("BM"))
    Ok = BMPDimensions(AData, AWidth, AHeight, ADepth, AColorsUsed);
  if (!Ok)
    AWidth = AHeight = ADepth = AColorsUsed = 0;
  return Ok;
}

void TFLACPicture::AssignFromAPIC(const TPMKID3v2AttachedPictureField &AAPIC) {
  FPictureType = AAPIC.PictureType();
  const QByteArray MIME = AAPIC.MIMEType();
  // "image/jpg" in any case becomes "image/jpeg"; other MIME types are copied as given.
  SetMIME(MIME.compare("image/jpg", Qt::CaseInsensitive) == 0 ? QByteArray("image/jpeg") : MIME);
  SetDescription(AAPIC.Description());
  SetPictureData(AAPIC.Data());
  quint32 W, H, D, C;
  // The result is not checked, so an unrecognised image is stored with all dimensions 0.
  ImageDimensions(FPictureData, W, H, D, C);
  SetDimensions(W, H, D, C);
}

void TFLACPicture::SavePictureToStream(QIODevice &AStream) const { AStream.write(FPictureData); }

QString TFLACPicture::SavePictureToFilename(const QString &APath, int AIndex, bool ARename, bool AGUIDName,
                                           const QString &APrefix) const {
  QString Name = FDescription;
  // Without a description the name is a fresh GUID or "No Description. (Index n)" with a 1-based
  // n, e.g. AIndex 0 gives Index 1.
  if (Name.isEmpty())
    Name = AGUIDName ? TPMKClassHelper::GetNewGUID() : QStringLiteral("No Description. (Index %1)").arg(AIndex + 1);
  // Backslash, slash and ':' are replaced even when ARename is false.
  for (const QChar C : {QLatin1Char('\\'), QLatin1Char('/'), QLatin1Char(':')})
    Name.replace(C, QLatin1Char('_'));
  if (ARename) {
    QString Clean;
    // Control characters below U+0020 are dropped before ReplaceIllegalChars sees the name.
    for (const QChar C : Name)
      if (C.unicode() >= 0x20)
        Clean.append(C);
    Name = TPMKClassHelper::ReplaceIllegalChars(Clean, QStringLiteral("_"));
  }
  const QString Ext = TPMKID3v2AttachedPictureField::ExtensionFromMIME(FMIME);
  const QString DotExt = Ext.isEmpty() ? QString() : QLatin1Char('.') + Ext;
  const QString Target = TPMKClassHelper::GetUniqueFilename(APath, Name + DotExt, DotExt, APrefix);
  QFile F(Target);
  // A failed open or a short write gives an empty result.
  if (!F.open(QIODevice::WriteOnly) || F.write(FPictureData) != FPictureData.size())
    return {};
  return Target;
}

// ---------------------------------------------------------------- iterator

int TVorbisCommentTagIterator::FindAPICIndexForType(int AType) const {
  // Negative types never match; otherwise the first picture with that type wins.
  if (AType < 0)
    return -1;
  for (size_t I = 0; I < FAPICList.size(); ++I)
    if (FAPICList[I]->PictureType() == quint32(AType))
      return int(I);
  return -1;
}

const TVorbisRating *TVorbisCommentTagIterator::FindRating(const QString &AName) const {
  // Matched on EMail ignoring case; the result points into FRatings, and nullptr means no match.
  for (const TVorbisRating &R : FRatings)
    if (R.EMail.compare(AName, Qt::CaseInsensitive) == 0)
      return &R;
  return nullptr;
}

void TVorbisCommentTagIterator::UpdateFieldLinks() {
  // Pictures are collected after ClearAll by a dynamic_cast over every source item; FAPICList
  // keeps raw pointers to items held in FSourceList, so it reflects that list as of this call.
  ClearAll();
  for (const auto &F : *FSourceList)
    if (auto *P = dynamic_cast<TFLACPicture *>(F.get()))
      FAPICList.push_back(P);
}
