#include "PMKAudioFileAPEv2TagUnit.h"

#include "PMKAudioFileAPEv2PropertyGetterUnit.h"
#include "PMKAudioFileHelperUnit.h"
#include "PMKTagTextUnit.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>

namespace {

constexpr quint32 FlagHasHeader = 0x80000000;
constexpr quint32 FlagHasFooter = 0x40000000;
constexpr quint32 FlagIsHeader = 0x20000000;
constexpr quint32 FlagReadOnly = 0x00000001;
// Each item takes at least its two numbers and a key terminator.
constexpr quint32 MinItemSize = 9;

void AppendU32LE(QByteArray &AOut, quint32 AValue) {
  char B[4];
  qToLittleEndian(AValue, B);
  AOut.append(B, 4);
}

// Length and flags, a key of at least two characters and its terminator, and a value that ends
// within the block.
bool FirstItemReadable(QByteArrayView AItems) {
  if (AItems.size() < 8 + 3)
    return false;
  const quint32 Length = qFromLittleEndian<quint32>(AItems.data());
  const qsizetype KeyEnd = AItems.indexOf('\0', 8);
  return KeyEnd >= 8 + 2 && Length <= quint64(AItems.size() - KeyEnd - 1);
}

qint32 VersionOf(quint32 AStored) { return AStored == 1000 ? 1 : AStored == 2000 ? 2 : 0; }

} // namespace

TPMKAPEv2Tag::TPMKAPEv2Tag() {
  FName = QStringLiteral("APEv2");
  auto Iterator = std::make_unique<TAPEv2TagIterator>(&FTagList);
  FPropertyGetter = std::make_unique<TPMKAudioFileAPEv2PropertyGetter>(Iterator.get());
  FTagIterator = std::move(Iterator);
}

TPMKAPEv2Tag::~TPMKAPEv2Tag() = default;

void TPMKAPEv2Tag::Reset() {
  APEv2Iterator()->ClearAll();
  FTagList.clear();
  FExists = false;
  FBadHeader = false;
  FValidFooter = false;
  FTagSize = 0;
  FNumberOfItems = 0;
}

bool TPMKAPEv2Tag::ReadFooter(QByteArrayView AFooter) {
  FValidFooter = AFooter.size() == HeaderSize && AFooter.startsWith("APETAGEX");
  if (!FValidFooter)
    return false;
  const qint32 Version = VersionOf(qFromLittleEndian<quint32>(AFooter.data() + 8));
  FVersionMismatch = Version != FMajVersion;
  FMajVersion = Version;
  FTagSize = qFromLittleEndian<quint32>(AFooter.data() + 12);
  FNumberOfItems = qFromLittleEndian<quint32>(AFooter.data() + 16);
  const quint32 Flags = qFromLittleEndian<quint32>(AFooter.data() + 20);
  FHasHeader = Flags & FlagHasHeader;
  FHasFooter = Flags & FlagHasFooter;
  return true;
}

bool TPMKAPEv2Tag::LoadFromStream(QIODevice &AStream, const QString &, qint64 AOffset, TSeekOrigin ASeekOrigin) {
  Reset();
  const qint64 Size = AStream.size();
  qint64 End = AOffset;
  if (ASeekOrigin == TSeekOrigin::soEnd)
    End = Size - AOffset;
  else if (ASeekOrigin == TSeekOrigin::soCurrent)
    End = AStream.pos() + AOffset;
  if (End < HeaderSize || End > Size || !AStream.seek(End - HeaderSize))
    return false;
  if (!ReadFooter(AStream.read(HeaderSize)))
    return false;
  // The claimed size must fit between the start of the stream and the footer's end.
  const qint64 Body = qint64(FTagSize);
  const qint64 Start = End - Body - (FHasHeader ? HeaderSize : 0);
  if (Body < HeaderSize || Start < 0) {
    FValidFooter = false;
    return false;
  }
  qint64 ItemStart = End - Body;
  if (FHasHeader) {
    if (!AStream.seek(Start))
      return false;
    const QByteArray Header = AStream.read(HeaderSize);
    // A header cut short by the end of the file is as broken as one without its key.
    if (Header.size() < HeaderSize || !Header.startsWith("APETAGEX")) {
      // A broken header: the block is known but nothing in it is trusted.
      FBadHeader = true;
      FOffsetInStream = qint32(Start + HeaderSize);
      return false;
    }
    FOffsetInStream = qint32(Start);
    FMajVersion = VersionOf(qFromLittleEndian<quint32>(Header.constData() + 8));
    FTagSize = qFromLittleEndian<quint32>(Header.constData() + 12);
    FNumberOfItems = qFromLittleEndian<quint32>(Header.constData() + 16);
    const quint32 Flags = qFromLittleEndian<quint32>(Header.constData() + 20);
    FHasHeader = Flags & FlagHasHeader;
    FHasFooter = Flags & FlagHasFooter;
    FReadOnly = Flags & FlagReadOnly;
  } else {
    FOffsetInStream = qint32(ItemStart);
  }
  if (!AStream.seek(ItemStart) || !ReadItems(AStream.read(Body - HeaderSize))) {
    Reset();
    return false;
  }
  // The footer's size decides what the tag occupies; a header's value may differ.
  FTagSize = quint32(Body);
  FExists = true;
  return true;
}

bool TPMKAPEv2Tag::LoadFromBytes(const QByteArray &ABlock) {
  Reset();
  if (ABlock.size() < HeaderSize)
    return false;
  if (!ReadFooter(QByteArrayView(ABlock).last(HeaderSize)))
    return false;
  const qint64 Body = qint64(FTagSize);
  const qint64 Start = ABlock.size() - Body - (FHasHeader ? HeaderSize : 0);
  if (Body < HeaderSize || Start < 0)
    return false;
  if (FHasHeader && !ABlock.mid(Start, HeaderSize).startsWith("APETAGEX")) {
    FBadHeader = true;
    return false;
  }
  FOffsetInStream = qint32(Start);
  if (!ReadItems(QByteArrayView(ABlock).sliced(ABlock.size() - Body, Body - HeaderSize))) {
    Reset();
    return false;
  }
  FExists = true;
  return true;
}

bool TPMKAPEv2Tag::ReadItems(QByteArrayView AItems) {
  // A footer whose size takes in bytes that do not even start with an item (audio, as a rule)
  // is no tag: trusting it would have that block, the audio, dropped when the tags are written
  // again. The item count plays no part here, as it may be wrong in a tag that is otherwise fine.
  if (!AItems.isEmpty() && !FirstItemReadable(AItems) &&
      !std::all_of(AItems.begin(), AItems.end(), [](char C) { return C == '\0'; }))
    return false;
  // The item count is a claim too: no more items than the block has room for.
  const quint32 Count = qMin<quint32>(FNumberOfItems, quint32(AItems.size() / MinItemSize));
  qsizetype Pos = 0;
  for (quint32 N = 0; N < Count; ++N) {
    const qsizetype ItemStart = Pos;
    if (AItems.size() - Pos < 8)
      break;
    const quint32 Length = qFromLittleEndian<quint32>(AItems.data() + Pos);
    const quint32 Flags = qFromLittleEndian<quint32>(AItems.data() + Pos + 4);
    Pos += 8;
    const qsizetype KeyEnd = AItems.indexOf('\0', Pos);
    if (KeyEnd < 0)
      break;
    QByteArray Key = AItems.sliced(Pos, KeyEnd - Pos).toByteArray();
    Pos = KeyEnd + 1;
    if (Key.size() <= 1)
      break; // an empty or one-character key ends the items
    if (TPMKAPE2ImageField::PictureTypeOfKey(Key) >= 0 && Flags != 0) {
      auto Picture = std::make_unique<TPMKAPE2ImageField>(Key);
      Pos = ItemStart;
      if (!Picture->ReadItem(AItems, Pos))
        break;
      APEv2Iterator()->AddAPICFrame(Picture.get());
      FTagList.push_back(std::move(Picture));
      continue;
    }
    if (Length > quint64(AItems.size() - Pos))
      break;
    auto Text = std::make_unique<TPMKAPE2TextField>(Key);
    Text->SetItemAsRead(AItems.sliced(Pos, Length).toByteArray(), Flags);
    Pos += Length;
    FTagList.push_back(std::move(Text));
  }
  BuildRatings();
  return true;
}

void TPMKAPEv2Tag::BuildRatings() {
  TAPEv2TagIterator *It = APEv2Iterator();
  It->UpdateFieldLinks();
  for (const auto &F : FTagList) {
    if (F->Key() != "M2_Rating")
      continue;
    const auto *T = dynamic_cast<const TPMKAPE2TextField *>(F.get());
    if (!T)
      continue;
    for (const QString &Entry : T->Content().split(QLatin1Char(';'))) {
      if (Entry.isEmpty())
        continue;
      TAPERating R;
      const qsizetype Eq = Entry.indexOf(QLatin1Char('='));
      if (Eq >= 0) {
        R.EMail = Entry.left(Eq);
        R.Rating = TPMKTagText::StrToIntDef(Entry.mid(Eq + 1), 0);
      } else {
        R.Rating = TPMKTagText::StrToIntDef(Entry, 0);
      }
      It->AddRating(R);
    }
  }
}

QByteArray TPMKAPEv2Tag::SaveToBytes() const {
  QByteArray Items;
  quint32 Count = 0;
  for (const auto &F : FTagList) {
    const auto *Text = dynamic_cast<const TPMKAPE2TextField *>(F.get());
    if (!F->Exists() && !(Text && Text->KeptAsRead()))
      continue;
    F->SaveToStream(Items);
    ++Count;
  }
  const quint32 Size = quint32(Items.size() + HeaderSize);
  auto Block = [&](quint32 AFlags) {
    QByteArray B("APETAGEX");
    AppendU32LE(B, 2000);
    AppendU32LE(B, Size);
    AppendU32LE(B, Count);
    AppendU32LE(B, AFlags);
    B.append(8, '\0');
    return B;
  };
  return Block(FlagHasHeader | FlagIsHeader) + Items + Block(FlagHasHeader);
}

void TPMKAPEv2Tag::SaveToStream(QIODevice &AStream) { AStream.write(SaveToBytes()); }

QString TPMKAPEv2Tag::GetVersion() const { return QStringLiteral("%1.%2").arg(FMajVersion).arg(FMinVersion); }

QString TPMKAPEv2Tag::GetContentByKey(const QString &AKey) const {
  if (const auto *T = dynamic_cast<const TPMKAbstractTextField *>(FieldByKey(AKey)))
    return T->Content();
  return {};
}

qint32 TPMKAPEv2Tag::GetContentByKeyAsInteger(const QString &AKey) const {
  const auto *T = dynamic_cast<const TPMKAbstractTextField *>(FieldByKey(AKey));
  if (!T)
    return -1;
  if (AKey == QLatin1String("Track"))
    return TPMKAudioFileHelper::SplitTrackIntoParts(T->Content()).Current;
  return TPMKTagText::StrToIntDef(T->Content(), -1);
}

void TPMKAPEv2Tag::SetContentByKey(const QString &AKey, const QString &AValue) {
  if (auto *T = dynamic_cast<TPMKAbstractTextField *>(FieldByKey(AKey))) {
    // A picture item keeps its data; only text items take a text.
    if (!dynamic_cast<TPMKAPE2ImageField *>(T))
      T->SetValue(AValue);
    return;
  }
  FTagList.push_back(std::make_unique<TPMKAPE2TextField>(AKey.toLatin1(), AValue));
}

void TPMKAPEv2Tag::Clear() {
  for (auto &F : FTagList)
    if (auto *T = dynamic_cast<TPMKAPE2TextField *>(F.get()))
      T->Clear();
}

TPMKAudioFileTrackRecord TPMKAPEv2Tag::GetTrack() const {
  return TPMKAudioFileHelper::SplitTrackIntoParts(GetContentByKey(QStringLiteral("Track")));
}

TPMKAudioFileTrackRecord TPMKAPEv2Tag::GetCD() const {
  return TPMKAudioFileHelper::SplitTrackIntoParts(GetContentByKey(QStringLiteral("CD")));
}

void TPMKAPEv2Tag::AddPictureFromAPIC(const TPMKID3v2AttachedPictureField &AAPIC) {
  auto Picture = std::make_unique<TPMKAPE2ImageField>(QByteArray("Other"));
  Picture->AssignFromAPIC(AAPIC);
  APEv2Iterator()->AddAPICFrame(Picture.get());
  FTagList.push_back(std::move(Picture));
}

TPMKAbstractTagField *TPMKAPEv2Tag::AddField(std::unique_ptr<TPMKAbstractTagField> AField) {
  auto *Raw = AField.get();
  if (auto *P = dynamic_cast<TPMKAPE2ImageField *>(Raw))
    APEv2Iterator()->AddAPICFrame(P);
  FTagList.push_back(std::move(AField));
  return Raw;
}
