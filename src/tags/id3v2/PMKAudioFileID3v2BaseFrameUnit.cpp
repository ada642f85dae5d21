/*
 * Parses and writes ID3v2 frame headers and holds the base frame logic that every frame class
 * builds on. A header object is read first, and its size and flags are passed into a field through
 * InitFromHeader. LoadFromStream then gives the field a stream holding only the body,
 * resynchronised if flagged, for the subclass's ReadBody. Writing runs the other way: SaveToStream
 * calls BuildBody and puts a header before it. The static helpers read terminated 8-bit, UTF-8 and
 * UTF-16 text, and choose and encode the text encoding for writing.
 */
#include "PMKAudioFileID3v2BaseFrameUnit.h"

#include "PMKAudioFileID3v2TagHelperUnit.h"
#include "PMKByteStreamUnit.h"
#include "PMKTagTextUnit.h"

#include <QtEndian>

bool TID3v2FrameHeader::LoadFromStream(TPMKByteStream &AStream, TID3v2TagModes ATagMode, int AMajorVersion) {
  // Invalidate comes first, so flags the chosen version does not define, such as unsynchronisation
  // in v2.3, read as false.
  Invalidate();
  // A short read moves to the end of the stream, so callers' read loops stop.
  if (AStream.Remaining() < 10) {
    AStream.Seek(AStream.Size());
    return false;
  }
  const QByteArray B = AStream.Read(10);
  FKeyBytes = B.left(4);
  FKey = FKeyBytes;
  FFirstFourBytesAsString = B.mid(4, 4);
  // A synchsafe size uses 7 bits per byte: bytes 00 00 01 7F give 255 that way (1*128+127), but
  // 383 as a plain big-endian number.
  FSize = ATagMode.Contains(TID3v2TagMode::tmTrueID3v24)
              ? qint64(TID3v2TagHelper::DecodeSynchsafe(QByteArrayView(B).sliced(4, 4)))
              : qint64(qFromBigEndian<quint32>(B.constData() + 4));
  const quint8 Status = quint8(B[8]);
  const quint8 Format = quint8(B[9]);
  FTagAlterPreservation = Status & 0x80;
  FFileAlterPreservation = Status & 0x40;
  FReadOnly = Status & 0x20;
  if (AMajorVersion == 3) {
    // v2.3 keeps compression, encryption and grouping in the top three bits and has neither
    // frame unsynchronisation nor a data length indicator.
    FCompression = Format & 0x80;
    FEncryption = Format & 0x40;
    FGroupingIdentity = Format & 0x20;
  } else {
    FGroupingIdentity = Format & 0x40;
    FCompression = Format & 0x08;
    FEncryption = Format & 0x04;
    FUnsynchronization = Format & 0x02;
    FDataLengthIndicator = Format & 0x01;
  }
  // A header counts as read even when its key later proves invalid; callers check the key
  // themselves.
  FExist = true;
  return true;
}

void TID3v2FrameHeader::Invalidate() {
  FExist = false;
  FKey.clear();
  FKeyBytes.clear();
  FSize = -1;
  FTagAlterPreservation = FFileAlterPreservation = FReadOnly = false;
  FCompression = FEncryption = FGroupingIdentity = false;
  FFirstFourBytesAsString.clear();
  FUnsynchronization = FDataLengthIndicator = false;
}

bool TID3v22FrameHeader::LoadFromStream(TPMKByteStream &AStream) {
  Invalidate();
  if (AStream.Remaining() < 6) {
    AStream.Seek(AStream.Size());
    return false;
  }
  const QByteArray B = AStream.Read(6);
  FKey = B.left(3);
  // A 24-bit big-endian size: bytes 00 01 00 give 256.
  FSize = (qint64(quint8(B[3])) << 16) | (qint64(quint8(B[4])) << 8) | quint8(B[5]);
  FExist = true;
  return true;
}

void TID3v22FrameHeader::Invalidate() {
  FExist = false;
  FKey.clear();
  FSize = -1;
}

void TPMKID3v2BaseTagField::InitFromHeader(const TID3v2FrameHeader &AHeader, const QByteArray &AKey) {
  // A non-empty AKey overrides the key read from the header, and FExists is reset to false.
  SetKey(AKey.isEmpty() ? AHeader.Key() : AKey);
  FFrameSize = qint32(AHeader.Size());
  FDataLengthIndicator = AHeader.DataLengthIndicator();
  FExists = false;
}

void TPMKID3v2BaseTagField::InitFromHeader(const TID3v22FrameHeader &AHeader, const QByteArray &AKey) {
  // v2.2 three-character keys go through ConvertID3v22Key unless AKey is given.
  SetKey(AKey.isEmpty() ? TID3v2TagHelper::ConvertID3v22Key(AHeader.Key()) : AKey);
  FFrameSize = qint32(AHeader.Size());
  FExists = false;
}

void TPMKID3v2BaseTagField::LoadFromStream(TPMKByteStream &AStream, bool AUnsynchronization) {
  // FFrameSize becomes the body size as received, or the size after resynchronisation when
  // AUnsynchronization is set.
  if (!AUnsynchronization) {
    FFrameSize = qint32(AStream.Remaining());
    ReadBody(AStream);
    return;
  }
  // The rest of AStream is consumed, and ReadBody works on a separate resynchronised copy, so its
  // positions refer to that copy.
  TPMKByteStream Resynced(TID3v2TagHelper::UnsynchronizeData(AStream.Read(AStream.Remaining())));
  FFrameSize = qint32(Resynced.Size());
  ReadBody(Resynced);
}

void TPMKID3v2BaseTagField::SaveToStream(QByteArray &AStream, TID3v2TagModes AModes) {
  // The body is built first because the header needs its size, and FFrameSize is kept equal to
  // what is written.
  const QByteArray Body = BuildBody(AModes);
  FFrameSize = qint32(Body.size());
  // The identifier is cut or padded with spaces to four bytes, so "TT2" would be written as "TT2
  // ".
  QByteArray Id = FKey.left(4);
  Id.append(QByteArray(4 - Id.size(), ' '));
  AStream.append(Id);
  // A synchsafe size only when saving as v2.4; otherwise a plain big-endian 32-bit size.
  if (AModes.Contains(TID3v2TagMode::tmSaveID3v24)) {
    AStream.append(TID3v2TagHelper::EncodeSynchsafe(quint32(Body.size())));
  } else {
    char Size[4];
    qToBigEndian<quint32>(quint32(Body.size()), Size);
    AStream.append(Size, 4);
  }
  // Both flag bytes are written as zero.
  AStream.append(2, '\0');
  AStream.append(Body);
}

QString TPMKID3v2BaseTagField::ToString() const {
  return QStringLiteral("Key: %1, Class: %2, Exists: %3")
      .arg(QString::fromLatin1(FKey), ClassName(), BoolText(GetExists()));
}

QString TPMKID3v2BaseTagField::ToXML() const {
  if (!GetExists())
    return {};
  return QStringLiteral("  <TagField name=\"%1\"/>").arg(QString::fromLatin1(FKey));
}

namespace {
QByteArray ReadUpToZero(TPMKByteStream &AStream) {
  // Without a zero byte the whole rest is taken. A terminator that is present is consumed but not
  // returned.
  const QByteArrayView Rest = AStream.Peek(AStream.Remaining());
  const qsizetype Zero = Rest.indexOf('\0');
  const qsizetype N = Zero < 0 ? Rest.size() : Zero;
  QByteArray Bytes = AStream.Read(N);
  if (Zero >= 0)
    AStream.Skip(1);
  return Bytes;
}

// Up to a zero 16-bit unit (aligned to the unit), which is consumed.
QByteArray ReadUpToZeroUnit(TPMKByteStream &AStream) {
  const QByteArrayView Rest = AStream.Peek(AStream.Remaining());
  // Steps by two, so only a zero pair aligned to a unit ends the text. In 41 00 00 42 00 00 the
  // pair at offset 1 is passed over and the first four bytes are returned.
  qsizetype I = 0;
  while (I + 1 < Rest.size() && !(Rest[I] == 0 && Rest[I + 1] == 0))
    I += 2;
  if (I + 1 < Rest.size()) {
    QByteArray Bytes = AStream.Read(I);
    AStream.Skip(2);
    return Bytes;
  }
  // With no terminator the whole rest is returned, possibly with an odd last byte that decoding
  // then ignores.
  return AStream.Read(Rest.size());
}
} // namespace

QString TPMKID3v2BaseTagField::ReadNullTermAnsi(TPMKByteStream &AStream) {
  return TPMKTagText::TrimRight(TPMKTagText::FromAnsi(ReadUpToZero(AStream)));
}

QString TPMKID3v2BaseTagField::ReadNullTermUTF8(TPMKByteStream &AStream) {
  return TPMKTagText::TrimRight(QString::fromUtf8(ReadUpToZero(AStream)));
}

QString TPMKID3v2BaseTagField::ReadNullTermUTF16(TPMKByteStream &AStream) {
  // The first two bytes are always taken as the mark, and any pair other than FE FF selects
  // little-endian.
  const QByteArray Bom = AStream.Read(2);
  const QByteArray Units = ReadUpToZeroUnit(AStream);
  // A big-endian mark reads big-endian units, so any text survives, not only Latin letters.
  if (Bom.size() == 2 && quint8(Bom[0]) == 0xFE && quint8(Bom[1]) == 0xFF)
    return TPMKTagText::TrimRight(DecodeUTF16BE(Units));
  return TPMKTagText::TrimRight(DecodeUTF16LE(Units));
}

QString TPMKID3v2BaseTagField::ReadNullTermUTF16BE(TPMKByteStream &AStream) {
  return TPMKTagText::TrimRight(DecodeUTF16BE(ReadUpToZeroUnit(AStream)));
}

QString TPMKID3v2BaseTagField::ReadFixedUTF16(TPMKByteStream &AStream, qint64 ACount) {
  const QByteArray B = AStream.Read(ACount);
  // Fewer than two bytes, or no mark, give an empty string, although ACount bytes were still
  // consumed.
  if (B.size() < 2)
    return {};
  const quint8 M0 = quint8(B[0]);
  const quint8 M1 = quint8(B[1]);
  if (M0 == 0xFF && M1 == 0xFE)
    return DecodeUTF16LE(QByteArrayView(B).sliced(2));
  if (M0 == 0xFE && M1 == 0xFF)
    return TPMKTagText::Trim(DecodeUTF16BE(QByteArrayView(B).sliced(2)));
  return {};
}

QString TPMKID3v2BaseTagField::DecodeUTF16LE(QByteArrayView ABytes) {
  // The length is half the byte count, so an odd last byte is ignored; surrogate pairs pass
  // through as two units.
  QString S(ABytes.size() / 2, Qt::Uninitialized);
  for (qsizetype I = 0; I < S.size(); ++I)
    S[I] = QChar(qFromLittleEndian<quint16>(ABytes.data() + 2 * I));
  return S;
}

QString TPMKID3v2BaseTagField::DecodeUTF16BE(QByteArrayView ABytes) {
  QString S(ABytes.size() / 2, Qt::Uninitialized);
  for (qsizetype I = 0; I < S.size(); ++I)
    S[I] = QChar(qFromBigEndian<quint16>(ABytes.data() + 2 * I));
  return S;
}

quint8 TPMKID3v2BaseTagField::ChooseEncoding(TID3v2TagModes AModes, std::initializer_list<QString> ATexts) {
  if (AModes.Contains(TID3v2TagMode::tmSaveUnicode))
    return 1;
  // 8-bit text would turn every character outside the code page into "?".
  for (const QString &T : ATexts)
    if (!TPMKTagText::IsAnsiText(T))
      return 1;
  return 0;
}

QByteArray TPMKID3v2BaseTagField::EncodeText(const QString &AText, quint8 AEncoding, bool ATerminated) {
  QByteArray Result;
  // Encoding 1 writes an FF FE mark, little-endian units and two zero bytes: "Hi" with a
  // terminator gives FF FE 48 00 69 00 00 00.
  if (AEncoding == 1) {
    Result.reserve(2 + 2 * AText.size() + 2);
    Result.append(char(0xFF));
    Result.append(char(0xFE));
    for (const QChar C : AText) {
      char U[2];
      qToLittleEndian<quint16>(C.unicode(), U);
      Result.append(U, 2);
    }
    if (ATerminated)
      Result.append(2, '\0');
  } else if (AEncoding == 3) {
    Result = AText.toUtf8();
    if (ATerminated)
      Result.append('\0');
  } else {
    Result = TPMKTagText::ToAnsi(AText);
    if (ATerminated)
      Result.append('\0');
  }
  return Result;
}
