/*
 * Reads and writes the "meta" atom of an MP4 file, holding its items as typed fields in FTagList.
 * LoadFromStream finds the atom in a device and passes its bytes to LoadFromBytes. LoadFromBytes
 * sets aside atoms other than the handler, item list and padding, turns each "ilst" child into a
 * field through ReadItems, and remembers the size of the "free" atom right after the list. Callers
 * then drop stale keys (PrepareForSave, RemoveKeys), append fresh items with the Set...ByKey
 * methods, and SaveToBytes rebuilds the atom. The iterator keeps picture pointers into FTagList,
 * so every method here that removes items calls UpdateFieldLinks afterwards.
 */
#include "PMKM4ATagUnit.h"

#include "M4AHelperUnit.h"
#include "PMKAudioFileID3v2AttachedPictureFrameUnit.h"
#include "PMKByteStreamUnit.h"
#include "PMKM4APropertyGetterUnit.h"
#include "genre_class.h"

#include <QFile>
#include <QIODevice>
#include <QLoggingCategory>
#include <QStringList>

namespace {

// The default level is info, so the debug lines of SaveToBytes stay silent unless the category is
// switched on.
Q_LOGGING_CATEGORY(lcM4ATag, "splicewell.m4a.tag", QtInfoMsg)

// The most a "meta" atom is read into memory for; more is no tag anybody wrote.
constexpr qint64 MaxMetaSize = 512LL * 1024 * 1024;
// Used when the loaded tag had no "free" atom right behind its item list, or when nothing was
// loaded.
constexpr quint32 DefaultPadding = 2048;
// Header, version and flags, handler, item list header.
constexpr quint32 MetaOverhead = 8 + 4 + 34 + 8;

// The keys whose items PrepareForSave removes: the ones the conversion from the common fields
// writes (the last four are among them though they have no item of their own elsewhere).
const std::vector<QByteArray> &PreparedKeys() {
  // RemoveKeys compares these with Key() byte for byte. Keys starting with 0xA9 are split into two
  // literals so the hex escape does not absorb the letters that follow.
  static const std::vector<QByteArray> Keys = {
      "\xA9" "nam", "\xA9" "ART", "\xA9" "alb", "gnre", "\xA9" "day", "cpil", "tmpo", "\xA9" "cmt", "\xA9" "wrt",
      "trkn", "disk", "furl", "aurl", "surl", "rurl", "burl", "orch", "cond", "lyrt", "olyr", "rnam", "labl",
      "\xA9" "gen", "\xA9" "ope", "\xA9" "cpy", "\xA9" "enc", "mood", "ISRC", "cat#", "rati", "obsc", "\xA9" "grp",
      "\xA9" "lyr", "covr", "\xA9" "too", "temp", "aART", "rtyp", "tit3", "alba", "feat", "remx", "soal", "soar",
      "sonm", "biog", "orfn", "pref", "situ", "stud", "otit", "mlng", "pose", "rely", "qual", "astt", "oyer",
      "agui", "tmed", "curl", "owne", "pron", "purl", "tipl", "tmcl", "mcf1", "mcf2", "mcf3", "mcf4", "mcf5",
      "m2ra", "soaa", "muar", "tkey", "puid"};
  return Keys;
}

// The item as a stream with an 8-byte header, whatever header size it was stored with.
TPMKByteStream ItemStream(const TM4AChildAtom &AItem) {
  // Every field skips exactly 8 header bytes, so an item stored with a 16-byte extended header is
  // rebuilt with a short one.
  if (AItem.HeaderSize == 8)
    return TPMKByteStream(AItem.Bytes.toByteArray());
  QByteArray Bytes;
  // For example, a 16-byte header over a 100-byte body becomes an 8-byte header declaring 108. The
  // size is clamped to the 32-bit range.
  TM4AHelper::WriteAtomHeader(Bytes, AItem.Name, quint32(std::min<qsizetype>(8 + AItem.Body().size(), 0xFFFFFFFF)));
  Bytes.append(AItem.Body());
  return TPMKByteStream(Bytes);
}

template <typename T> std::unique_ptr<T> LoadItem(std::unique_ptr<T> AField, const TM4AChildAtom &AItem) {
  // The field's size is the stored byte count, including any extended header, clamped to the
  // qint32 range.
  AField->SetSize(qint32(std::min<qsizetype>(AItem.Bytes.size(), 0x7FFFFFFF)));
  TPMKByteStream S = ItemStream(AItem);
  AField->LoadFromStream(S);
  return AField;
}

} // namespace

TM4ATag::TM4ATag() {
  FName = QStringLiteral("M4A");
  // The iterator gets the address of FTagList, and the property getter is built on the iterator,
  // so this order is required.
  FTagIterator = std::make_unique<TM4ATagIterator>(&FTagList);
  FPropertyGetter = std::make_unique<TPMKAudioFileM4APropertyGetter>(M4AIterator());
}

TM4ATag::~TM4ATag() = default;

const QString &TM4ATag::ITunesNamespace() {
  static const QString N = QStringLiteral("com.apple.iTunes");
  return N;
}

void TM4ATag::Clear() {
  FFreeSize = 0;
  FTagSize = 0;
  FExists = false;
  FOtherAtoms.clear();
  // The picture pointers are dropped before the items they point into are destroyed.
  M4AIterator()->ClearAll();
  FTagList.clear();
}

bool TM4ATag::LoadFromStream(QIODevice &AStream, const QString &, qint64 AOffset, TSeekOrigin ASeekOrigin) {
  Clear();
  const qint64 Base = ASeekOrigin == TSeekOrigin::soCurrent ? AStream.pos()
                      : ASeekOrigin == TSeekOrigin::soEnd   ? AStream.size()
                                                            : 0;
  // AOffset lies behind the size and name, so stepping back 8 reaches the atom start. For example,
  // AOffset 1000 from the beginning gives Start 992.
  const qint64 Start = Base + AOffset - 8;
  const qint64 Size = AStream.size();
  if (Start < 0 || Start > Size - 8 || !AStream.seek(Start))
    return false;
  TM4AAtomHeader H;
  // Peeking 16 bytes covers a 64-bit extended size, and Size - Start bounds the declared size. An
  // atom over MaxMetaSize fails before anything is read.
  if (!TM4AHelper::ParseAtomHeader(AStream.peek(16), quint64(Size - Start), H) || H.Size > quint64(MaxMetaSize))
    return false;
  // Clamped to the qint32 range.
  FOffsetInStream = qint32(std::min<qint64>(Start, 0x7FFFFFFF));
  // A short stream yields fewer bytes than H.Size, and LoadFromBytes then parses what arrived.
  const QByteArray Meta = AStream.read(qint64(H.Size));
  return LoadFromBytes(Meta);
}

bool TM4ATag::LoadFromBytes(QByteArrayView AMetaAtom) {
  Clear();
  TM4AAtomHeader H;
  if (!TM4AHelper::ParseAtomHeader(AMetaAtom, quint64(AMetaAtom.size()), H))
    return false;
  // In the to-end form the resolved size is kept; otherwise the size the header declared is kept.
  FTagSize = qint32(std::min<quint64>(H.Form == TM4ASizeForm::sfToEnd ? H.Size : H.Declared, 0x7FFFFFFF));
  QByteArrayView Body = AMetaAtom.sliced(H.HeaderSize, qsizetype(H.Size) - H.HeaderSize);
  // A "meta" atom is a full box (version and flags first), but QuickTime writes it without them:
  // then a child's name stands where the name of the first child would be.
  const QByteArrayView Probe = Body.size() >= 8 ? Body.sliced(4, 4) : QByteArrayView();
  // Full-box body "ver/flags | size | hdlr": bytes 4..8 are a size, so the 4 version bytes are
  // skipped. QuickTime body "size | hdlr": bytes 4..8 are the name, so the body is kept. A body
  // under 8 bytes gives an empty probe and loses up to 4 bytes.
  if (!(Probe == QByteArrayView("hdlr") || Probe == QByteArrayView("ilst")))
    Body = Body.sliced(std::min<qsizetype>(4, Body.size()));

  const std::vector<TM4AChildAtom> Children = TM4AHelper::ChildAtoms(Body);
  const TM4AChildAtom *ItemList = nullptr;
  // Only the first "ilst" is read. A "free" atom counts only when it directly follows that list.
  // Later lists, other "free" atoms and the handler are dropped, because SaveToBytes writes its
  // own handler and padding.
  for (size_t I = 0; I < Children.size(); ++I) {
    const TM4AChildAtom &C = Children[I];
    if (C.Name == QByteArrayView("ilst") && !ItemList) {
      ItemList = &C;
      if (I + 1 < Children.size() && Children[I + 1].Name == QByteArrayView("free"))
        FFreeSize = quint32(std::min<qsizetype>(Children[I + 1].Bytes.size(), 0xFFFFFFFF));
    } else if (C.Name != QByteArrayView("hdlr") && C.Name != QByteArrayView("free") && C.Name != QByteArrayView("ilst")) {
      // Kept in their original order, as raw bytes including headers.
      FOtherAtoms.append(C.Bytes);
    }
  }
  // Without an item list the call fails with FExists still false, though FOtherAtoms may already
  // hold atoms.
  if (!ItemList)
    return false;
  ReadItems(ItemList->Body());

  // An old genre number (counted from 1) becomes the genre name; a number outside the list names
  // no genre and stays as it is.
  const int Genre = TAbstractTagIterator::IndexOfKey(FTagList, QStringLiteral("gnre"));
  // Only a gnre item loaded as TPMKM4AInt16Field qualifies.
  const auto *Number = Genre < 0 ? nullptr : dynamic_cast<const TPMKM4AInt16Field *>(FTagList[size_t(Genre)].get());
  if (Number && Number->Content() >= 1 && Number->Content() <= TGenreObject::mGenres + 1 &&
      TAbstractTagIterator::IndexOfKey(FTagList, QStringLiteral(u"\u00A9gen")) < 0) {
    const QString Name = TGenreObject::Instance().GetGenreiTunes(Number->Content());
    // The name item is appended at the end, so its position in the list changes.
    FTagList.erase(FTagList.begin() + Genre);
    FTagList.push_back(std::make_unique<TPMKM4ATextField>("\xA9" "gen", Name));
  }
  // Rebuilt only after the list is complete, because the picture pointers point into these items.
  M4AIterator()->UpdateFieldLinks();
  FExists = true;
  return true;
}

void TM4ATag::ReadItems(QByteArrayView AItems) {
  for (const TM4AChildAtom &C : TM4AHelper::ChildAtoms(AItems)) {
    const QByteArray Key = C.Name.toByteArray();
    std::unique_ptr<TPMKAbstractTagField> Field;
    if (TM4AHelper::IsTextAtom(Key)) {
      // Only the first item of a text key counts.
      bool Seen = false;
      // Compared against items loaded so far, so the earliest item of a text key wins.
      for (const auto &F : FTagList)
        Seen = Seen || F->Key() == Key;
      if (!Seen)
        Field = LoadItem(std::make_unique<TPMKM4ATextField>(Key), C);
    } else if (TM4AHelper::IsInteger16Atom(Key)) {
      Field = LoadItem(std::make_unique<TPMKM4AInt16Field>(Key), C);
    } else if (TM4AHelper::IsTrackAtom(Key)) {
      Field = LoadItem(std::make_unique<TPMKM4ATrackNumberField>(Key), C);
    } else if (TM4AHelper::IsBooleanAtom(Key)) {
      Field = LoadItem(std::make_unique<TPMKM4ABooleanField>(Key), C);
    } else if (TM4AHelper::IsPictureAtom(Key)) {
      Field = LoadItem(std::make_unique<TPMKM4APictureContainerAtom>(Key), C);
    } else if (TM4AHelper::IsCustomAtom(Key) && TPMKM4ACustomField::IsPlainText(C.Bytes)) {
      Field = LoadItem(std::make_unique<TPMKM4ACustomField>(), C);
    } else {
      // Anything else, binary free-form items among them, goes back byte for byte.
      Field = LoadItem(std::make_unique<TPMKM4AUnkownField>(Key), C);
    }
    if (Field)
      FTagList.push_back(std::move(Field));
  }
}

bool TM4ATag::IsWritten(const TPMKAbstractTagField &AItem) const {
  // A "tmpo" item is written even when Exists() is false; any other key is written only when it
  // exists.
  return AItem.Exists() || AItem.Key() == "tmpo";
}

// MetaDataSize matches the bytes SaveToBytes produces only while each FrameSize equals what that
// field's SaveToStream appends.
qint64 TM4ATag::WrittenItemsSize() const {
  qint64 Size = 0;
  for (const auto &F : FTagList)
    if (IsWritten(*F))
      Size += F->FrameSize();
  return Size;
}

quint32 TM4ATag::MetaDataSize() const {
  const quint32 Padding = FFreeSize != 0 ? FFreeSize : DefaultPadding;
  // For example, 500 bytes of items, no loaded padding and no other atoms give 54 + 500 + 2048 =
  // 2602.
  return quint32(MetaOverhead + WrittenItemsSize() + Padding + FOtherAtoms.size());
}

QByteArray TM4ATag::SaveToBytes() const {
  const quint32 Padding = FFreeSize != 0 ? FFreeSize : DefaultPadding;
  const quint32 Size = MetaDataSize();
  qCDebug(lcM4ATag).noquote() << "Meta size:" << Size;
  QByteArray Items;
  // Free-form items go last.
  for (const bool Custom : {false, true})
    for (const auto &F : FTagList) {
      if ((F->Key() == "----") != Custom || !IsWritten(*F))
        continue;
      qCDebug(lcM4ATag).noquote() << "include:" << F->ToString() << "Size:" << F->FrameSize();
      F->SaveToStream(Items);
    }
  QByteArray Out;
  Out.reserve(qsizetype(Size));
  TM4AHelper::WriteAtomHeader(Out, "meta", Size);
  // Version and flags are zero, so the output always has the full-box form that the probe in
  // LoadFromBytes recognises.
  TM4AHelper::WriteBigEndian(Out, 0);
  // The fields written below must total 26 bytes to match this declared 34 and the 34 inside
  // MetaOverhead.
  TM4AHelper::WriteAtomHeader(Out, "hdlr", 34);
  TM4AHelper::WriteBigEndian(Out, 0);
  TM4AHelper::WriteBigEndian(Out, 0);
  TM4AHelper::WriteString(Out, "mdirappl");
  TM4AHelper::WriteBigEndian(Out, 0);
  TM4AHelper::WriteBigEndian(Out, 0);
  TM4AHelper::WriteByte(Out, 0);
  TM4AHelper::WriteByte(Out, 0);
  TM4AHelper::WriteAtomHeader(Out, "ilst", quint32(8 + Items.size()));
  Out.append(Items);
  // The declared size includes the 8-byte header, hence Padding - 8 zero bytes.
  TM4AHelper::WriteAtomHeader(Out, "free", Padding);
  Out.append(QByteArray(qsizetype(Padding) - 8, '\0'));
  // The kept atoms follow the padding, unchanged.
  Out.append(FOtherAtoms);
  return Out;
}

void TM4ATag::SaveToStream(QIODevice &AStream) { AStream.write(SaveToBytes()); }

// UpdateFieldLinks is not called here, so a picture item added this way reaches the iterator's
// picture list only at the next RemoveKeys, RemoveCustomItems or load.
void TM4ATag::AddItem(std::unique_ptr<TPMKAbstractTagField> AItem) { FTagList.push_back(std::move(AItem)); }

void TM4ATag::SetContentByKey(const QByteArray &AKey, const QString &AValue) {
  AddItem(std::make_unique<TPMKM4ATextField>(AKey, AValue));
}

void TM4ATag::SetIntegerContentByKey(const QByteArray &AKey, qint16 AValue) {
  AddItem(std::make_unique<TPMKM4AInt16Field>(AKey, AValue));
}

void TM4ATag::SetBooleanByKey(const QByteArray &AKey, bool AValue) {
  AddItem(std::make_unique<TPMKM4ABooleanField>(AKey, AValue));
}

void TM4ATag::SetTrackContentByKey(const QByteArray &AKey, const TPMKAudioFileTrackRecord &ATrack) {
  // Current and Total are narrowed to qint16.
  AddItem(std::make_unique<TPMKM4ATrackNumberField>(AKey, qint16(ATrack.Current), qint16(ATrack.Total)));
}

void TM4ATag::SetCustomContentByKey(const QString &AKey, const QString &AValue) {
  AddItem(std::make_unique<TPMKM4ACustomField>(ITunesNamespace(), AKey, AValue));
}

void TM4ATag::SetPictureContentByKey(const QByteArray &AKey, const TPMKID3v2AttachedPictureField &APIC) {
  auto Item = std::make_unique<TPMKM4APictureContainerAtom>(AKey);
  Item->AddPictureFromAPIC(APIC);
  AddItem(std::move(Item));
}

void TM4ATag::RemoveKeys(const std::vector<QByteArray> &AKeys) {
  // Exact byte comparison, and every matching item goes.
  std::erase_if(FTagList, [&](const auto &F) { return std::find(AKeys.begin(), AKeys.end(), F->Key()) != AKeys.end(); });
  M4AIterator()->UpdateFieldLinks();
}

// Every item of a key goes, not just the first: readers take the first item of a key, so an
// older one left in front would hide the value written after it.
void TM4ATag::PrepareForSave() { RemoveKeys(PreparedKeys()); }

void TM4ATag::ClearSubtracks() { RemoveKeys({"sutr"}); }

void TM4ATag::RemoveCustomItems(const QString &ADescription) {
  std::erase_if(FTagList, [&](const auto &F) {
    const auto *C = dynamic_cast<const TPMKM4ACustomField *>(F.get());
    // Description and namespace must both match exactly, with case counted.
    return C && C->Description() == ADescription && C->Namespace() == ITunesNamespace();
  });
  M4AIterator()->UpdateFieldLinks();
}

QStringList TM4ATag::DumpList(const QString &AName) const {
  QStringList Lines;
  // Items with Exists() false are left out, including a "tmpo" item that SaveToBytes would still
  // write.
  for (const auto &F : FTagList)
    if (F->Exists())
      Lines.append(QString::fromLatin1(F->Key()) + QLatin1Char(' ') + F->ToString());
  if (!AName.isEmpty()) {
    QFile Out(AName);
    // An existing file is overwritten. If opening fails nothing is written, but the lines are
    // still returned.
    if (Out.open(QIODevice::WriteOnly | QIODevice::Truncate))
      Out.write(Lines.join(QStringLiteral("\r\n")).toUtf8());
  }
  return Lines;
}
