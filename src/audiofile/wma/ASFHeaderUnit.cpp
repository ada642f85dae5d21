/*
 * Reads the header object of an ASF stream into memory, finds where its objects lie, and reads and
 * rebuilds the attribute objects it holds. Load or LoadFromBytes keeps the 30-byte frame and the
 * bytes up to the declared size, then Walk lists the top-level objects and the objects of the
 * first header extension and decides whether everything fits exactly (Intact).
 * ReadAttributeObjects uses those positions to parse each attribute object through TASFByteReader,
 * whose reads yield nullopt instead of passing the end. BuildAttributeObject writes an object back
 * in the same layouts, and the value helpers convert UTF-16LE text, numbers, Booleans, pictures
 * and user text.
 */
#include "ASFHeaderUnit.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>

// ---------------------------------------------------------------- GUIDs

QString TASFGUIDs::ToText(const TASFGUID &AGUID) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  // Byte order of the text: the first three groups little-endian, the rest as stored.
  static constexpr int Order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  QString S;
  S.reserve(36);
  // A dash goes before text bytes 4, 6, 8 and 10, which gives the 8-4-4-4-12 grouping and 36
  // characters in all.
  for (int I = 0; I < 16; ++I) {
    if (I == 4 || I == 6 || I == 8 || I == 10)
      S += QLatin1Char('-');
    // Order maps a text position to a stored byte: the first two digits come from stored byte 3,
    // and bytes 8 to 15 keep their stored order.
    const quint8 B = AGUID[size_t(Order[I])];
    S += QLatin1Char(Digits[B >> 4]);
    S += QLatin1Char(Digits[B & 15]);
  }
  return S;
}

// Bytes after the first 16 are ignored.
TASFGUID TASFGUIDs::FromBytes(QByteArrayView AData) {
  TASFGUID G{};
  if (AData.size() >= 16)
    std::copy_n(reinterpret_cast<const quint8 *>(AData.data()), 16, G.begin());
  return G;
}

bool TASFGUIDs::IsKnownHeaderObject(const TASFGUID &AGUID) {
  // Padding is also in the extension list, so a padding object counts as known at either level.
  static constexpr TASFGUID Known[] = {FileProperties,    StreamProperties,        HeaderExtension,
                                       CodecList,         ScriptCommand,           Marker,
                                       BitrateMutualExclusion, ErrorCorrection,    ContentDescription,
                                       ExtendedContentDescription, ContentBranding, StreamBitrateProperties,
                                       ContentEncryption, ExtendedContentEncryption, DigitalSignature,
                                       Padding};
  return std::find(std::begin(Known), std::end(Known), AGUID) != std::end(Known);
}

bool TASFGUIDs::IsKnownExtensionObject(const TASFGUID &AGUID) {
  static constexpr TASFGUID Known[] = {ExtendedStreamProperties, AdvancedMutualExclusion, GroupMutualExclusion,
                                       StreamPrioritization,     BandwidthSharing,        LanguageList,
                                       Metadata,                 MetadataLibrary,         IndexParameters,
                                       MediaObjectIndexParameters, TimecodeIndexParameters, Compatibility,
                                       AdvancedContentEncryption, IndexPlaceholder,       Padding};
  return std::find(std::begin(Known), std::end(Known), AGUID) != std::end(Known);
}

// ---------------------------------------------------------------- byte reader

std::optional<quint8> TASFByteReader::U8() {
  // Every read checks what remains before it moves, so a failed read leaves the position unchanged
  // and callers can chain reads behind optional guards.
  if (Remaining() < 1)
    return std::nullopt;
  return quint8(FData[FPos++]);
}

std::optional<quint16> TASFByteReader::U16() {
  if (Remaining() < 2)
    return std::nullopt;
  const auto V = qFromLittleEndian<quint16>(FData.data() + FPos);
  FPos += 2;
  return V;
}

std::optional<quint32> TASFByteReader::U32() {
  if (Remaining() < 4)
    return std::nullopt;
  const auto V = qFromLittleEndian<quint32>(FData.data() + FPos);
  FPos += 4;
  return V;
}

std::optional<quint64> TASFByteReader::U64() {
  if (Remaining() < 8)
    return std::nullopt;
  const auto V = qFromLittleEndian<quint64>(FData.data() + FPos);
  FPos += 8;
  return V;
}

std::optional<QByteArrayView> TASFByteReader::Bytes(quint64 ACount) {
  // The comparison is done in quint64, so a huge count from the file is rejected instead of
  // wrapping when converted. The view points into FData and is valid only while those bytes live.
  if (ACount > quint64(Remaining()))
    return std::nullopt;
  const QByteArrayView V = FData.sliced(FPos, qsizetype(ACount));
  FPos += qsizetype(ACount);
  return V;
}

// ---------------------------------------------------------------- header

bool TASFHeader::Load(QIODevice &AStream) {
  // Cleared first so that a failed load never leaves the previous header's bytes behind.
  FBytes.clear();
  FIsASF = false;
  const qint64 StreamSize = AStream.size();
  if (!AStream.seek(0))
    return LoadFromBytes({}, StreamSize);
  const QByteArray Head = AStream.read(HeaderObjectSize);
  // A short or foreign start is passed on as it is, so LoadFromBytes makes the same rejection and
  // the same reset.
  if (Head.size() < HeaderObjectSize || TASFGUIDs::FromBytes(Head) != TASFGUIDs::Header)
    return LoadFromBytes(Head, StreamSize);
  // A header claiming more than the stream holds, or more than any real one, is read only as far
  // as the stream and the cap go; the walk then finds it cut short.
  const quint64 Declared = qFromLittleEndian<quint64>(Head.constData() + 16);
  // Example: declared 5000, stream 3000, cap 64 MB gives Want 3000. A negative stream size clamps
  // to 0, so Want stays at or below 30 and only Head is kept.
  const qint64 Want = qint64(std::min<quint64>({Declared, quint64(std::max<qint64>(StreamSize, 0)), quint64(MaxHeaderSize)}));
  QByteArray Data = Head;
  if (Want > HeaderObjectSize)
    Data += AStream.read(Want - HeaderObjectSize);
  return LoadFromBytes(Data, StreamSize);
}

// Every result of a previous walk is reset before parsing, so one TASFHeader can be loaded again.
bool TASFHeader::LoadFromBytes(const QByteArray &AData, qint64 AStreamSize) {
  FStreamSize = AStreamSize;
  FObjects.clear();
  FExtensionObjects.clear();
  FExtensionIndex = -1;
  FExtensionCount = 0;
  FIntact = false;
  FFrame = {};
  TASFByteReader R(AData);
  FIsASF = FFrame.LoadFromStream(R) && FFrame.ID == TASFGUIDs::Header;
  if (!FIsASF) {
    FFrame = {};
    FBytes.clear();
    return false;
  }
  // AData may hold more than the header, such as the whole file. Example: declared 4000 with 10000
  // bytes given keeps 4000. Declared 5000 with 3000 given keeps all 3000, and Walk then finds the
  // header cut short.
  const qsizetype Keep = qsizetype(std::min<quint64>(FFrame.ObjectSize, quint64(AData.size())));
  FBytes = Keep < AData.size() ? AData.left(Keep) : AData;
  Walk();
  return true;
}

bool TASFHeaderFrame::LoadFromStream(TASFByteReader &AStream) {
  // Each field is read only when the one before it succeeded, and the frame is filled only when
  // all 30 bytes were there.
  const auto G = AStream.Bytes(16);
  const auto Size = G ? AStream.U64() : std::nullopt;
  const auto Count = Size ? AStream.U32() : std::nullopt;
  const auto R1 = Count ? AStream.U8() : std::nullopt;
  const auto R2 = R1 ? AStream.U8() : std::nullopt;
  if (!R2)
    return false;
  ID = TASFGUIDs::FromBytes(*G);
  ObjectSize = *Size;
  HeaderObjects = *Count;
  Reserved1 = *R1;
  Reserved2 = *R2;
  return true;
}

bool TASFFrame::LoadFromStream(TASFByteReader &AStream) {
  const auto G = AStream.Bytes(16);
  const auto Size = G ? AStream.U64() : std::nullopt;
  if (!Size)
    return false;
  ID = TASFGUIDs::FromBytes(*G);
  ObjectSize = *Size;
  return true;
}

using ASFDetail::PutU16;
using ASFDetail::PutU32;
using ASFDetail::PutU64;

namespace {

// Reads at most AMaxCount object headers in [AFrom, AEnd) of the header bytes; false when an
// object claims to end past AEnd or the bytes end inside an object header.
bool WalkObjects(const QByteArray &ABytes, qsizetype AFrom, qsizetype AEnd, quint64 AMaxCount,
                 std::vector<TASFObjectEntry> &AOut, qsizetype &AEndReached) {
  qsizetype Pos = AFrom;
  bool Ok = true;
  for (quint64 I = 0; I < AMaxCount && Pos < AEnd; ++I) {
    // Each object gets a reader bounded by AEnd, so a size it claims is checked against what
    // remains of its container, not of the whole header.
    TASFByteReader R(QByteArrayView(ABytes).sliced(Pos, AEnd - Pos));
    TASFFrame F;
    // A size below 24 would cover less than the object header itself and could make the walk stop
    // advancing, so it ends the walk as damage.
    if (!F.LoadFromStream(R) || F.ObjectSize < quint64(TASFHeader::ObjectHeaderSize) ||
        F.ObjectSize > quint64(AEnd - Pos)) {
      Ok = false;
      break;
    }
    // Offsets are from the start of the header bytes, also for extension children, so Body and
    // Whole can use them directly.
    AOut.push_back({F.ID, Pos, qsizetype(F.ObjectSize)});
    Pos += qsizetype(F.ObjectSize);
  }
  // Reported on failure too. The caller compares it with the end it expects.
  AEndReached = Pos;
  return Ok;
}

} // namespace

void TASFHeader::Walk() {
  // The declared size may exceed the bytes held; the walk never passes either.
  qsizetype Pos = 0;
  // Objects start right after the 30-byte frame, and at most the declared count is read.
  bool Ok = WalkObjects(FBytes, HeaderObjectSize, FBytes.size(), FFrame.HeaderObjects, FObjects, Pos);
  // Pos can never pass the bytes held, so a declared size larger than those bytes cannot equal
  // Pos. Example: declared 5000 with 3000 held is never intact.
  Ok = Ok && FObjects.size() == FFrame.HeaderObjects && quint64(Pos) == FFrame.ObjectSize &&
       qint64(FFrame.ObjectSize) <= FStreamSize;

  // Only the first header extension has its children walked. Later ones are only counted in
  // FExtensionCount.
  for (size_t I = 0; I < FObjects.size(); ++I) {
    if (FObjects[I].ID != TASFGUIDs::HeaderExtension)
      continue;
    ++FExtensionCount;
    if (FExtensionIndex >= 0)
      continue;
    FExtensionIndex = int(I);
    const TASFObjectEntry &X = FObjects[I];
    // Shorter than 46 bytes, it cannot hold the data size field, so its children are not walked.
    if (X.Size < ExtensionHeaderSize) {
      Ok = false;
      continue;
    }
    // The 32-bit data size is the last four bytes of the 46-byte extension header.
    const quint32 DataSize = qFromLittleEndian<quint32>(FBytes.constData() + X.Offset + 42);
    const qsizetype Available = X.Size - ExtensionHeaderSize;
    // Children are walked only up to the smaller of the stated data size and the bytes the object
    // holds. Example: Size 146 with DataSize 120 gives Available 100, so ChildEnd is 146 bytes
    // past the offset, and 120 ≠ 100 marks the header as not intact.
    const qsizetype ChildEnd = X.Offset + ExtensionHeaderSize + std::min<qsizetype>(qsizetype(DataSize), Available);
    qsizetype Reached = 0;
    // The walk comes before `&& Ok`, so the children are still listed when the header is already
    // known to be damaged.
    Ok = WalkObjects(FBytes, X.Offset + ExtensionHeaderSize, ChildEnd, ~quint64(0), FExtensionObjects, Reached) && Ok;
    Ok = Ok && quint64(DataSize) == quint64(Available) && Reached == ChildEnd;
  }
  FIntact = Ok;
}

QByteArrayView TASFHeader::Body(const TASFObjectEntry &AObject) const {
  // Relies on Size being at least 24, which WalkObjects ensures for every entry it records.
  return QByteArrayView(FBytes).sliced(AObject.Offset + ObjectHeaderSize, AObject.Size - ObjectHeaderSize);
}

QByteArrayView TASFHeader::Whole(const TASFObjectEntry &AObject) const {
  return QByteArrayView(FBytes).sliced(AObject.Offset, AObject.Size);
}

// ---------------------------------------------------------------- attribute records

QString TASFAttributeRecord::Name() const { return TASFValues::DecodeUnicode(NameBytes); }

TASFAttributeRecord TASFAttributeRecord::Make(TASFObjectKind AKind, const QString &AName, quint16 AType,
                                              const QByteArray &AValue, quint16 AStream, quint16 ALanguage) {
  TASFAttributeRecord R;
  R.Kind = AKind;
  // The name is stored with its terminator, as read records are. The value is taken as given,
  // without ValueForKind.
  R.NameBytes = TASFValues::EncodeUnicode(AName);
  R.Type = AType;
  R.Value = AValue;
  R.Stream = AStream;
  R.Language = ALanguage;
  return R;
}

const std::array<QString, 5> &TASFValues::ContentDescriptionNames() {
  static const std::array<QString, 5> Names = {QStringLiteral("Title"), QStringLiteral("Author"),
                                               QStringLiteral("Copyright"), QStringLiteral("Description"),
                                               QStringLiteral("Rating")};
  return Names;
}

int TASFValues::ContentDescriptionIndex(const QString &AName) {
  const auto &Names = ContentDescriptionNames();
  for (size_t I = 0; I < Names.size(); ++I)
    if (Names[I].compare(AName, Qt::CaseInsensitive) == 0)
      return int(I);
  return -1;
}

QString TASFValues::DecodeUnicode(QByteArrayView AData) {
  // Integer division drops an odd last byte. All trailing zero units are stripped, so "A" followed
  // by two terminators decodes to "A", while zeros inside the text stay.
  qsizetype N = AData.size() / 2;
  const char *P = AData.data();
  while (N > 0 && P[2 * N - 2] == 0 && P[2 * N - 1] == 0)
    --N;
  QString S(N, Qt::Uninitialized);
  for (qsizetype I = 0; I < N; ++I)
    S[I] = QChar(qFromLittleEndian<quint16>(P + 2 * I));
  return S;
}

QByteArray TASFValues::EncodeUnicode(const QString &AText) {
  // Example: "Title" takes 2 × 6 = 12 bytes, the last two being the terminator, and an empty
  // string gives the terminator alone.
  QByteArray B(2 * (AText.size() + 1), Qt::Uninitialized);
  for (qsizetype I = 0; I < AText.size(); ++I)
    qToLittleEndian<quint16>(AText[I].unicode(), B.data() + 2 * I);
  qToLittleEndian<quint16>(0, B.data() + 2 * AText.size());
  return B;
}

namespace {

bool ReadContentDescription(QByteArrayView ABody, TASFAttributeObject &AObject) {
  TASFByteReader R(ABody);
  // All five lengths come before any text, so a body shorter than 10 bytes yields no record at
  // all.
  std::array<quint16, 5> Lengths{};
  for (quint16 &L : Lengths) {
    const auto V = R.U16();
    if (!V)
      return false;
    L = *V;
  }
  for (size_t I = 0; I < Lengths.size(); ++I) {
    // A zero length means the field is absent; a bare terminator is an empty value.
    if (Lengths[I] == 0)
      continue;
    // Texts follow in field order, and each value keeps its stored bytes, terminator included.
    const auto Text = R.Bytes(Lengths[I]);
    if (!Text)
      return false;
    TASFAttributeRecord Rec;
    Rec.Kind = TASFObjectKind::okContentDescription;
    Rec.NameBytes = TASFValues::EncodeUnicode(TASFValues::ContentDescriptionNames()[I]);
    Rec.Type = TASFValueType::Unicode;
    Rec.Value = Text->toByteArray();
    AObject.Records.push_back(std::move(Rec));
  }
  return true;
}

bool ReadExtendedContentDescription(QByteArrayView ABody, TASFAttributeObject &AObject) {
  TASFByteReader R(ABody);
  const auto Count = R.U16();
  if (!Count)
    return false;
  // A record that runs short ends the read with false. The records before it stay in AObject, and
  // the caller marks the object Damaged.
  for (quint16 I = 0; I < *Count; ++I) {
    const auto NameLength = R.U16();
    const auto Name = NameLength ? R.Bytes(*NameLength) : std::nullopt;
    const auto Type = Name ? R.U16() : std::nullopt;
    const auto ValueLength = Type ? R.U16() : std::nullopt;
    const auto Value = ValueLength ? R.Bytes(*ValueLength) : std::nullopt;
    if (!Value)
      return false;
    TASFAttributeRecord Rec;
    Rec.Kind = TASFObjectKind::okExtendedContentDescription;
    Rec.NameBytes = Name->toByteArray();
    Rec.Type = *Type;
    Rec.Value = Value->toByteArray();
    AObject.Records.push_back(std::move(Rec));
  }
  return true;
}

// The metadata object and the metadata library share one record layout; in the metadata object
// the language field is reserved.
bool ReadMetadataRecords(QByteArrayView ABody, TASFAttributeObject &AObject) {
  TASFByteReader R(ABody);
  const auto Count = R.U16();
  if (!Count)
    return false;
  for (quint16 I = 0; I < *Count; ++I) {
    const auto Language = R.U16();
    const auto Stream = Language ? R.U16() : std::nullopt;
    const auto NameLength = Stream ? R.U16() : std::nullopt;
    const auto Type = NameLength ? R.U16() : std::nullopt;
    const auto DataLength = Type ? R.U32() : std::nullopt;
    // The name and value come after the five fixed fields. The name length is 16-bit and the value
    // length 32-bit, so the metadata objects can hold longer values than the extended content
    // description.
    const auto Name = DataLength ? R.Bytes(*NameLength) : std::nullopt;
    const auto Value = Name ? R.Bytes(*DataLength) : std::nullopt;
    if (!Value)
      return false;
    TASFAttributeRecord Rec;
    // The kind comes from the object, so one reader serves both the metadata object and the
    // metadata library.
    Rec.Kind = AObject.Kind;
    Rec.Language = *Language;
    Rec.Stream = *Stream;
    Rec.NameBytes = Name->toByteArray();
    Rec.Type = *Type;
    Rec.Value = Value->toByteArray();
    AObject.Records.push_back(std::move(Rec));
  }
  return true;
}

// Position of the first aligned UTF-16 terminator at or after AFrom, or -1.
qsizetype FindTerminator(QByteArrayView AData, qsizetype AFrom) {
  // The search steps two bytes at a time from AFrom, so alignment is relative to AFrom. For a
  // picture that means after the 5-byte type and size.
  for (qsizetype P = AFrom; P + 1 < AData.size(); P += 2)
    if (AData[P] == 0 && AData[P + 1] == 0)
      return P;
  return -1;
}

} // namespace

std::vector<TASFAttributeObject> TASFValues::ReadAttributeObjects(const TASFHeader &AHeader) {
  std::vector<TASFAttributeObject> Result;
  const auto Collect = [&](TASFObjectKind AKind, const TASFGUID &AID, const std::vector<TASFObjectEntry> &AObjects) {
    for (size_t I = 0; I < AObjects.size(); ++I) {
      if (AObjects[I].ID != AID)
        continue;
      TASFAttributeObject O;
      O.Kind = AKind;
      // The index is within the list passed in, header objects or extension objects, as
      // TASFAttributeObject documents.
      O.ObjectIndex = int(I);
      const QByteArrayView Body = AHeader.Body(AObjects[I]);
      bool Ok = false;
      switch (AKind) {
      case TASFObjectKind::okContentDescription:
        Ok = ReadContentDescription(Body, O);
        break;
      case TASFObjectKind::okExtendedContentDescription:
        Ok = ReadExtendedContentDescription(Body, O);
        break;
      default:
        Ok = ReadMetadataRecords(Body, O);
        break;
      }
      // Damaged objects are kept with the records read before the damage, so a caller can refuse
      // to rewrite them.
      O.Damaged = !Ok;
      Result.push_back(std::move(O));
    }
  };
  // The order of these four calls gives the reading order that the attribute editor's Records
  // relies on.
  Collect(TASFObjectKind::okContentDescription, TASFGUIDs::ContentDescription, AHeader.Objects());
  Collect(TASFObjectKind::okExtendedContentDescription, TASFGUIDs::ExtendedContentDescription, AHeader.Objects());
  Collect(TASFObjectKind::okMetadata, TASFGUIDs::Metadata, AHeader.ExtensionObjects());
  Collect(TASFObjectKind::okMetadataLibrary, TASFGUIDs::MetadataLibrary, AHeader.ExtensionObjects());
  return Result;
}

QByteArray TASFValues::BuildAttributeObject(const TASFAttributeObject &AObject) {
  QByteArray Body;
  TASFGUID ID{};
  switch (AObject.Kind) {
  case TASFObjectKind::okContentDescription: {
    ID = TASFGUIDs::ContentDescription;
    // The first record for each field wins. Later duplicates and names outside the five are not
    // written, and the fields come out in stored order whatever the record order.
    std::array<const TASFAttributeRecord *, 5> Fields{};
    for (const TASFAttributeRecord &R : AObject.Records) {
      const int I = ContentDescriptionIndex(R.Name());
      if (I >= 0 && !Fields[size_t(I)])
        Fields[size_t(I)] = &R;
    }
    for (const TASFAttributeRecord *R : Fields)
      PutU16(Body, R ? quint16(R->Value.size()) : 0);
    for (const TASFAttributeRecord *R : Fields)
      if (R)
        Body += R->Value;
    break;
  }
  case TASFObjectKind::okExtendedContentDescription:
    ID = TASFGUIDs::ExtendedContentDescription;
    PutU16(Body, quint16(AObject.Records.size()));
    for (const TASFAttributeRecord &R : AObject.Records) {
      PutU16(Body, quint16(R.NameBytes.size()));
      Body += R.NameBytes;
      PutU16(Body, R.Type);
      PutU16(Body, quint16(R.Value.size()));
      Body += R.Value;
    }
    break;
  case TASFObjectKind::okMetadata:
  case TASFObjectKind::okMetadataLibrary:
    ID = AObject.Kind == TASFObjectKind::okMetadata ? TASFGUIDs::Metadata : TASFGUIDs::MetadataLibrary;
    PutU16(Body, quint16(AObject.Records.size()));
    // The fixed fields come before the name and value, mirroring ReadMetadataRecords. Language is
    // written for the metadata object too, where it is reserved.
    for (const TASFAttributeRecord &R : AObject.Records) {
      PutU16(Body, R.Language);
      PutU16(Body, R.Stream);
      PutU16(Body, quint16(R.NameBytes.size()));
      PutU16(Body, R.Type);
      PutU32(Body, quint32(R.Value.size()));
      Body += R.NameBytes;
      Body += R.Value;
    }
    break;
  }
  // The output is the GUID, the 64-bit size including the 24-byte object header, then the body.
  // Example: an empty extended content description has a 2-byte body and size 26.
  QByteArray Out(reinterpret_cast<const char *>(ID.data()), 16);
  PutU64(Out, quint64(Body.size() + TASFHeader::ObjectHeaderSize));
  return Out + Body;
}

std::optional<quint64> TASFValues::Number(quint16 AType, QByteArrayView AValue) {
  // Reads ABytes bytes little-endian from the start, ignoring any after them. Example: bytes 01 02
  // as a Word give 0x0201 = 513.
  const auto Little = [&](int ABytes) -> std::optional<quint64> {
    if (AValue.size() < ABytes)
      return std::nullopt;
    quint64 V = 0;
    for (int I = ABytes - 1; I >= 0; --I)
      V = V << 8 | quint8(AValue[I]);
    return V;
  };
  switch (AType) {
  case TASFValueType::DWord:
    return Little(4);
  case TASFValueType::QWord:
    return Little(8);
  case TASFValueType::Word:
    return Little(2);
  case TASFValueType::Bool:
    // 4 bytes in the extended content description, 2 in the metadata objects.
    if (AValue.isEmpty())
      return std::nullopt;
    // Reads up to four bytes, so both the 4-byte and the 2-byte Boolean layouts decode.
    return Little(int(std::min<qsizetype>(AValue.size(), 4)));
  default:
    return std::nullopt;
  }
}

QByteArray TASFValues::ValueForKind(quint16 AType, const QByteArray &AValue, TASFObjectKind AKind) {
  if (AType != TASFValueType::Bool)
    return AValue;
  // Any nonzero value becomes 1, and an empty value counts as false. Example: 01 00 00 00 moved to
  // a metadata object becomes 01 00.
  const bool On = Number(AType, AValue).value_or(0) != 0;
  QByteArray Out;
  if (AKind == TASFObjectKind::okExtendedContentDescription)
    PutU32(Out, On ? 1 : 0);
  else
    PutU16(Out, On ? 1 : 0);
  return Out;
}

// ---------------------------------------------------------------- picture and user text

std::optional<TASFPicture> TASFPicture::Decode(QByteArrayView AValue) {
  TASFByteReader R(AValue);
  // The type byte and the 32-bit data size come first. Then the MIME type and the description
  // follow, each ended by a terminator, and then the data.
  const auto Type = R.U8();
  const auto Size = Type ? R.U32() : std::nullopt;
  if (!Size)
    return std::nullopt;
  const qsizetype MIMEEnd = FindTerminator(AValue, R.Position());
  if (MIMEEnd < 0)
    return std::nullopt;
  // The description search starts past the MIME type's two-byte terminator.
  const qsizetype DescriptionEnd = FindTerminator(AValue, MIMEEnd + 2);
  if (DescriptionEnd < 0)
    return std::nullopt;
  TASFPicture P;
  P.PictureType = *Type;
  P.MIMEType = TASFValues::DecodeUnicode(AValue.sliced(R.Position(), MIMEEnd - R.Position()));
  P.Description = TASFValues::DecodeUnicode(AValue.sliced(MIMEEnd + 2, DescriptionEnd - MIMEEnd - 2));
  const qsizetype DataStart = DescriptionEnd + 2;
  // The declared data size must fit in what follows the description, and bytes after the data are
  // ignored.
  if (quint64(*Size) > quint64(AValue.size() - DataStart))
    return std::nullopt;
  P.Data = AValue.sliced(DataStart, qsizetype(*Size)).toByteArray();
  return P;
}

QByteArray TASFPicture::Encode() const {
  QByteArray Out;
  Out.append(char(PictureType));
  // EncodeUnicode appends a terminator to both texts, which is what Decode looks for.
  PutU32(Out, quint32(Data.size()));
  Out += TASFValues::EncodeUnicode(MIMEType);
  Out += TASFValues::EncodeUnicode(Description);
  Out += Data;
  return Out;
}

std::optional<TASFUserText> TASFUserText::Decode(QByteArrayView AValue) {
  // An empty value or one without an aligned terminator is rejected. Everything after the first
  // terminator is the text, with its trailing terminators stripped by DecodeUnicode.
  const qsizetype DescriptionEnd = FindTerminator(AValue, 0);
  if (DescriptionEnd < 0)
    return std::nullopt;
  TASFUserText T;
  T.Description = TASFValues::DecodeUnicode(AValue.first(DescriptionEnd));
  T.Text = TASFValues::DecodeUnicode(AValue.sliced(DescriptionEnd + 2));
  return T;
}
