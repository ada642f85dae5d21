/*
 * Edits the attribute records of an ASF header and writes the file back with a rebuilt header. The
 * constructor takes a copy of the attribute objects read from the header. Records, Remove,
 * RemoveWhere and Add work on that copy, marking each touched object and the editor as changed.
 * BuildHeader first asks CheckRewritable, then emits the header objects in their order: changed
 * attribute objects are rebuilt, the header extension goes through BuildExtension, new objects are
 * put behind an anchor, and the file size in the file properties is patched. RewriteFile runs the
 * whole sequence: lock, load, let the caller edit, and only on a change write the new header
 * followed by the unchanged rest of the file.
 */
#include "ASFAttributeEditorUnit.h"

#include "PMKAudioFileErrorUnit.h"
#include "PMKTagTextUnit.h"
#include "SWSafeFileUnit.h"

#include <QFile>
#include <QtEndian>

using ASFDetail::PutU16;
using ASFDetail::PutU32;
using ASFDetail::PutU64;

namespace {

// The order in which Records lists the objects and Add tries places for a new record; the metadata
// library comes last because CanHold accepts any record there.
constexpr TASFObjectKind KindOrder[] = {TASFObjectKind::okContentDescription,
                                        TASFObjectKind::okExtendedContentDescription, TASFObjectKind::okMetadata,
                                        TASFObjectKind::okMetadataLibrary};

// Offsets in the file properties object: file size, flags (bit 0: a broadcast, whose size is
// not known).
constexpr qsizetype FilePropertiesSizeOffset = 40;
// The flags field ends at byte 92, so a file properties object of at least 104 bytes holds both
// fields that BuildHeader reads or patches.
constexpr qsizetype FilePropertiesFlagsOffset = 88;
constexpr qsizetype FilePropertiesMinimumSize = 104;

bool SameName(const QString &A, const QString &B) { return A.compare(B, Qt::CaseInsensitive) == 0; }

// Attribute names are compared as the attribute list shows them: trimmed, ignoring case.
bool RecordNamed(const TASFAttributeRecord &ARecord, const QString &AName) {
  // Both sides are trimmed, so " Title" and "TITLE" name the same attribute.
  return SameName(TPMKTagText::Trim(ARecord.Name()), TPMKTagText::Trim(AName));
}

// These two kinds sit directly in the header; the other kinds are children of the header extension
// and are written by BuildExtension.
bool IsTopLevelKind(TASFObjectKind AKind) {
  return AKind == TASFObjectKind::okContentDescription || AKind == TASFObjectKind::okExtendedContentDescription;
}

QByteArray GUIDBytes(const TASFGUID &AGUID) { return QByteArray(reinterpret_cast<const char *>(AGUID.data()), 16); }

// Copies in blocks of up to 1 MiB; false when the source ends early (a read of 0 or less) or a
// write comes up short.
bool CopyRest(QIODevice &AFrom, QIODevice &ATo, qint64 ACount) {
  QByteArray Block(1 << 20, Qt::Uninitialized);
  while (ACount > 0) {
    const qint64 N = AFrom.read(Block.data(), qMin<qint64>(ACount, Block.size()));
    if (N <= 0 || ATo.write(Block.constData(), N) != N)
      return false;
    ACount -= N;
  }
  return true;
}

} // namespace

// Only the attribute part of each TObject is assigned; the editor's own fields keep their initial
// values until an edit marks them.
TASFAttributeEditor::TASFAttributeEditor(const TASFHeader &AHeader) : FHeader(AHeader) {
  for (TASFAttributeObject &O : TASFValues::ReadAttributeObjects(AHeader)) {
    TObject T;
    static_cast<TASFAttributeObject &>(T) = std::move(O);
    FObjects.push_back(std::move(T));
  }
}

// Grouped by KindOrder rather than by position in FObjects; within one kind the objects keep their
// FObjects order.
std::vector<TASFAttributeRecord> TASFAttributeEditor::Records() const {
  std::vector<TASFAttributeRecord> Result;
  for (const TASFObjectKind K : KindOrder)
    for (const TObject &O : FObjects)
      if (O.Kind == K)
        Result.insert(Result.end(), O.Records.begin(), O.Records.end());
  return Result;
}

std::vector<TASFAttributeRecord> TASFAttributeEditor::RecordsNamed(const QString &AName) const {
  std::vector<TASFAttributeRecord> Result;
  for (const TASFAttributeRecord &R : Records())
    if (RecordNamed(R, AName))
      Result.push_back(R);
  return Result;
}

// FLastRemoved is set after RemoveWhere because RemoveWhere clears it; Add then puts a new record
// of this name where the old one was.
int TASFAttributeEditor::Remove(const QString &AName) {
  const int Count = RemoveWhere([&](const TASFAttributeRecord &R) { return RecordNamed(R, AName); });
  FLastRemoved = AName;
  return Count;
}

// J only advances past kept records, since erase shifts the next one into place. Example: records
// [A, B, A] with A removed: J=0 goes, FInsertAt gets 0, then B is kept and the second A goes;
// try_emplace keeps 0 and the count is 2.
int TASFAttributeEditor::RemoveWhere(const std::function<bool(const TASFAttributeRecord &)> &APredicate) {
  FInsertAt.clear();
  FLastRemoved.clear();
  int Count = 0;
  for (size_t I = 0; I < FObjects.size(); ++I) {
    auto &Records = FObjects[I].Records;
    for (size_t J = 0; J < Records.size();) {
      if (!APredicate(Records[J])) {
        ++J;
        continue;
      }
      FInsertAt.try_emplace(I, J);
      Records.erase(Records.begin() + qsizetype(J));
      FObjects[I].Changed = true;
      ++Count;
    }
  }
  // A call that removes nothing still clears FInsertAt and FLastRemoved but leaves the editor
  // unchanged.
  if (Count > 0)
    FChanged = true;
  return Count;
}

// The size is that of the value as converted for AObject's kind, so a record can fit one kind and
// not another.
bool TASFAttributeEditor::CanHold(const TObject &AObject, const TASFAttributeRecord &ARecord, bool APreferred) const {
  const QString Name = ARecord.Name();
  const qsizetype Size = TASFValues::ValueForKind(ARecord.Type, ARecord.Value, AObject.Kind).size();
  switch (AObject.Kind) {
  case TASFObjectKind::okContentDescription: {
    // The content description stores no names, and a length of 0 means an absent field: only a
    // record that reads back the same goes there.
    const int Field = TASFValues::ContentDescriptionIndex(Name);
    if (Field < 0 ||
        ARecord.NameBytes != TASFValues::EncodeUnicode(TASFValues::ContentDescriptionNames()[size_t(Field)]) ||
        ARecord.Type != TASFValueType::Unicode || ARecord.Stream != 0 || ARecord.Language != 0 || Size == 0 ||
        Size > 0xFFFF)
      return false;
    for (const TASFAttributeRecord &R : AObject.Records)
      if (TASFValues::ContentDescriptionIndex(R.Name()) == Field)
        return false;
    return true;
  }
  // The extended content description takes only stream 0, language 0, types up to Word and values
  // below 64 KiB.
  case TASFObjectKind::okExtendedContentDescription:
    // One value per name: further values of a name go to the library.
    if (ARecord.Stream != 0 || ARecord.Language != 0 || ARecord.Type > TASFValueType::Word || Size > 0xFFFF)
      return false;
    for (const TASFAttributeRecord &R : AObject.Records)
      if (SameName(R.Name(), Name))
        return false;
    return true;
  // Unless the caller asked for this kind, only records for a stream other than 0 and language 0
  // go here, one per stream and name.
  case TASFObjectKind::okMetadata:
    if ((!APreferred && (ARecord.Stream == 0 || ARecord.Language != 0)) || ARecord.Type > TASFValueType::Word ||
        Size > 0xFFFF)
      return false;
    for (const TASFAttributeRecord &R : AObject.Records)
      if (R.Stream == ARecord.Stream && SameName(R.Name(), Name))
        return false;
    return true;
  // The library accepts every record, so Add always finds a place.
  case TASFObjectKind::okMetadataLibrary:
    return true;
  }
  return false;
}

// Appending may reallocate FObjects, so pointers or references into it taken earlier may no longer
// hold.
TASFAttributeEditor::TObject &TASFAttributeEditor::ObjectOfKind(TASFObjectKind AKind) {
  for (TObject &O : FObjects)
    if (O.Kind == AKind)
      return O;
  TObject O;
  O.Kind = AKind;
  O.ObjectIndex = -1;
  FObjects.push_back(std::move(O));
  return FObjects.back();
}

// A kind without an object yet is checked against an empty object of that kind, so trying a kind
// creates nothing.
void TASFAttributeEditor::Add(TASFAttributeRecord ARecord, std::optional<TASFObjectKind> APrefer) {
  std::vector<TASFObjectKind> Order;
  if (APrefer)
    Order.push_back(*APrefer);
  Order.insert(Order.end(), std::begin(KindOrder), std::end(KindOrder));
  for (const TASFObjectKind K : Order) {
    const TObject *Existing = nullptr;
    for (const TObject &O : FObjects)
      if (O.Kind == K) {
        Existing = &O;
        break;
      }
    TObject Empty;
    Empty.Kind = K;
    if (!CanHold(Existing ? *Existing : Empty, ARecord, APrefer && *APrefer == K))
      continue;
    TObject &Target = ObjectOfKind(K);
    // The position of Target in FObjects, which is the key FInsertAt uses.
    const size_t Index = size_t(&Target - FObjects.data());
    ARecord.Value = TASFValues::ValueForKind(ARecord.Type, ARecord.Value, K);
    ARecord.Kind = K;
    const auto Place = FInsertAt.find(Index);
    // A record named as the one last taken out by Remove goes to the place of the first removed
    // record. Example: removed at 2, the first Add inserts at 2 and moves the place to 3, so a
    // second value follows it; std::min keeps the place within the list.
    if (Place != FInsertAt.end() && RecordNamed(ARecord, FLastRemoved)) {
      const size_t Pos = std::min(Place->second, Target.Records.size());
      Target.Records.insert(Target.Records.begin() + qsizetype(Pos), std::move(ARecord));
      Place->second = Pos + 1;
    } else {
      Target.Records.push_back(std::move(ARecord));
    }
    Target.Changed = true;
    FChanged = true;
    return;
  }
}

// Returns an empty string when the header can be rebuilt, otherwise the reason.
QString TASFAttributeEditor::CheckRewritable() const {
  if (!FHeader.Intact())
    return QStringLiteral("the ASF header is damaged");
  if (FHeader.ExtensionCount() > 1)
    return QStringLiteral("the ASF header holds more than one header extension");
  for (const TASFObjectEntry &O : FHeader.Objects()) {
    if (O.ID == TASFGUIDs::DigitalSignature)
      return QStringLiteral("the file carries a digital signature that a change of its attributes would break");
    if (!TASFGUIDs::IsKnownHeaderObject(O.ID))
      return QStringLiteral("the ASF header holds an object this program does not know (%1)").arg(TASFGUIDs::ToText(O.ID));
    // The new file size goes into the file properties: in a shorter object its place would be
    // the next object's bytes.
    if (O.ID == TASFGUIDs::FileProperties && O.Size < FilePropertiesMinimumSize)
      return QStringLiteral("the file properties object of the ASF header is damaged");
  }
  for (const TASFObjectEntry &O : FHeader.ExtensionObjects())
    if (!TASFGUIDs::IsKnownExtensionObject(O.ID))
      return QStringLiteral("the ASF header extension holds an object this program does not know (%1)")
          .arg(TASFGUIDs::ToText(O.ID));
  // Only changed objects are checked, because unchanged ones are copied byte for byte.
  for (const TObject &O : FObjects) {
    if (!O.Changed)
      continue;
    if (O.Damaged)
      return QStringLiteral("an attribute object of the ASF header is damaged");
    if (O.Records.size() > 0xFFFF)
      return QStringLiteral("more attributes than an ASF object can hold");
    for (const TASFAttributeRecord &R : O.Records)
      if (R.NameBytes.size() > 0xFFFF || quint64(R.Value.size()) > 0xFFFFFFFFULL)
        return QStringLiteral("an attribute too large for an ASF object");
  }
  return {};
}

// Existing children are copied whole unless their attribute object changed; a changed object left
// without records is dropped.
QByteArray TASFAttributeEditor::BuildExtension(const TASFObjectEntry &AExtension, bool AExists) const {
  std::vector<QByteArray> Children;
  bool EndsWithPadding = false;
  if (AExists) {
    const auto &Objects = FHeader.ExtensionObjects();
    for (size_t J = 0; J < Objects.size(); ++J) {
      const TObject *Own = nullptr;
      for (const TObject &O : FObjects)
        if (!IsTopLevelKind(O.Kind) && O.ObjectIndex == int(J))
          Own = &O;
      // After the loop this tells only whether the last child is padding.
      EndsWithPadding = Objects[J].ID == TASFGUIDs::Padding;
      if (Own && Own->Changed) {
        if (!Own->Records.empty())
          Children.push_back(TASFValues::BuildAttributeObject(*Own));
      } else {
        Children.push_back(FHeader.Whole(Objects[J]).toByteArray());
      }
    }
  }
  // New objects go before a closing padding object, where writers keep their room to grow.
  std::vector<QByteArray> Added;
  for (const TObject &O : FObjects)
    if (!IsTopLevelKind(O.Kind) && O.ObjectIndex < 0 && !O.Records.empty())
      Added.push_back(TASFValues::BuildAttributeObject(O));
  // Example: children [X, Padding] with new object M become [X, M, Padding].
  Children.insert(Children.end() - (EndsWithPadding ? 1 : 0), Added.begin(), Added.end());

  QByteArray Data;
  for (const QByteArray &C : Children)
    Data += C;
  QByteArray Out = GUIDBytes(TASFGUIDs::HeaderExtension);
  PutU64(Out, quint64(TASFHeader::ExtensionHeaderSize + Data.size()));
  if (AExists) {
    // The 18 bytes behind the size are kept from the existing extension; a new one gets the
    // reserved GUID and the value 6.
    Out += FHeader.Body(AExtension).first(18).toByteArray();
  } else {
    Out += GUIDBytes(TASFGUIDs::HeaderExtensionReserved);
    PutU16(Out, 6);
  }
  PutU32(Out, quint32(Data.size()));
  return Out + Data;
}

// Returns an empty array on failure, with the reason in AError when one is given.
QByteArray TASFAttributeEditor::BuildHeader(QString *AError) const {
  const QString Why = CheckRewritable();
  if (!Why.isEmpty()) {
    if (AError)
      *AError = Why;
    return {};
  }
  const auto &Objects = FHeader.Objects();
  bool ExtensionChanged = false;
  bool NewExtensionContent = false;
  for (const TObject &O : FObjects)
    if (!IsTopLevelKind(O.Kind) && O.Changed) {
      ExtensionChanged = true;
      NewExtensionContent = NewExtensionContent || (O.ObjectIndex < 0 && !O.Records.empty());
    }
  // A new extension is made only when the file has none and there is a new, non-empty object to
  // put in it.
  const bool NewExtension = FHeader.ExtensionIndex() < 0 && NewExtensionContent;
  // New objects follow the header extension (or the file properties without one).
  int Anchor = FHeader.ExtensionIndex();
  // Without an extension the file properties are the anchor; with neither, new objects go first,
  // before all other objects.
  for (size_t I = 0; Anchor < 0 && I < Objects.size(); ++I)
    if (Objects[I].ID == TASFGUIDs::FileProperties)
      Anchor = int(I);

  QByteArray Body;
  quint32 Count = 0;
  qsizetype FileProperties = -1;
  const auto Emit = [&](const QByteArray &ABytes) {
    Body += ABytes;
    ++Count;
  };
  const auto EmitNew = [&] {
    if (NewExtension)
      Emit(BuildExtension({}, false));
    for (const TObject &O : FObjects)
      if (IsTopLevelKind(O.Kind) && O.ObjectIndex < 0 && !O.Records.empty())
        Emit(TASFValues::BuildAttributeObject(O));
  };
  if (Anchor < 0)
    EmitNew();
  for (size_t I = 0; I < Objects.size(); ++I) {
    const TObject *Own = nullptr;
    for (const TObject &O : FObjects)
      if (IsTopLevelKind(O.Kind) && O.ObjectIndex == int(I))
        Own = &O;
    if (Own && Own->Changed) {
      if (!Own->Records.empty())
        Emit(TASFValues::BuildAttributeObject(*Own));
    } else if (int(I) == FHeader.ExtensionIndex() && ExtensionChanged) {
      Emit(BuildExtension(Objects[I], true));
    } else {
      // The offset is taken in the final output, which has HeaderObjectSize bytes in front of
      // Body.
      if (Objects[I].ID == TASFGUIDs::FileProperties && FileProperties < 0 &&
          Objects[I].Size >= FilePropertiesMinimumSize)
        FileProperties = TASFHeader::HeaderObjectSize + Body.size();
      Emit(FHeader.Whole(Objects[I]).toByteArray());
    }
    if (int(I) == Anchor)
      EmitNew();
  }

  QByteArray Out = GUIDBytes(TASFGUIDs::Header);
  PutU64(Out, quint64(TASFHeader::HeaderObjectSize + Body.size()));
  PutU32(Out, Count);
  // The header's two reserved bytes are kept as the file has them.
  Out.append(char(FHeader.Frame().Reserved1));
  Out.append(char(FHeader.Frame().Reserved2));
  Out += Body;
  if (FileProperties >= 0) {
    const quint32 Flags = qFromLittleEndian<quint32>(Out.constData() + FileProperties + FilePropertiesFlagsOffset);
    if (!(Flags & 1)) {
      // Old file size minus the old header plus the new one. Example: 1,000,000 bytes with a
      // 5,000-byte header rebuilt to 5,400 gives 1,000,400. Broadcast files (flag bit 0) keep
      // their field.
      const quint64 NewSize = quint64(FHeader.StreamSize()) - FHeader.DeclaredSize() + quint64(Out.size());
      qToLittleEndian(NewSize, Out.data() + FileProperties + FilePropertiesSizeOffset);
    }
  }
  return Out;
}

bool TASFAttributeEditor::RewriteFile(const QString &AFilename,
                                      const std::function<void(TASFAttributeEditor &)> &AEdit) {
  const auto Fail = [&](const QString &AReason) {
    return EPMKAudioFile(AReason.isEmpty() ? QStringLiteral("Error writing WMA file (%1)").arg(AFilename)
                                           : QStringLiteral("Error writing WMA file (%1): %2").arg(AFilename, AReason));
  };
  // The lock is held from the read to the rename, so no other writer comes in between.
  TSWSafeReplace Replace(AFilename);
  QString Error;
  // The error text of Open is thrown as it is, without the file-name wrapper.
  if (!Replace.Open(&Error))
    throw EPMKAudioFile(Error);
  QFile Source;
  if (!TSWFileChecks::OpenForReading(Source, Replace.Target(), &Error))
    throw Fail(Error);
  TASFHeader Header;
  if (!Header.Load(Source))
    throw Fail(QStringLiteral("not an ASF file"));
  TASFAttributeEditor Editor(Header);
  AEdit(Editor);
  // Without a change the file is left untouched and the call returns false.
  if (!Editor.Changed()) {
    Replace.Discard();
    return false;
  }
  const QByteArray NewHeader = Editor.BuildHeader(&Error);
  if (NewHeader.isEmpty())
    throw Fail(Error);
  QFile &Out = Replace.File();
  // The bytes behind the old header, copied unchanged behind the new one.
  const qint64 Rest = Header.StreamSize() - qint64(Header.DeclaredSize());
  if (Out.write(NewHeader) != NewHeader.size() || !Source.seek(qint64(Header.DeclaredSize())) ||
      !CopyRest(Source, Out, Rest))
    throw Fail(Out.error() != QFileDevice::NoError ? Out.errorString() : Source.errorString());
  // Only the commit replaces the file; a failure before it throws with the file unchanged.
  if (!Replace.Commit(&Error))
    throw EPMKAudioFile(Error);
  return true;
}
