/*
 * Reads a Vorbis comment list (vendor, comment count, length-prefixed name=value comments) into
 * FTagList and writes it back in the Ogg or FLAC form. On loading, legacy keys are renamed,
 * repeated keys are merged with ";", and M2_MULTIPLE_ARTISTS and M2_RATING are derived. FLAC
 * pictures share FTagList with the comments, while the iterator holds raw pointers to them and
 * ratings parsed from M2_RATING, so it must be cleared or relinked whenever FTagList changes.
 */
#include "PMKAudioFileVorbisCommentTagUnit.h"

#include "PMKAudioFileVorbisCommentPropertyGetterUnit.h"
#include "PMKAudioFileVorbisKeysUnit.h"
#include "PMKTagTextUnit.h"

#include <QBuffer>
#include <QIODevice>
#include <QtEndian>

#include <algorithm>

namespace {

// Lengths and counts in a comment list are 32-bit little-endian, whatever the host byte order.
void AppendU32LE(QByteArray &AOut, quint32 AValue) {
  char B[4];
  qToLittleEndian(AValue, B);
  AOut.append(B, 4);
}

} // namespace

TPMKAudioFileVorbisCommentTag::TPMKAudioFileVorbisCommentTag() {
  FName = QStringLiteral("VorbisComment");
  auto Iterator = std::make_unique<TVorbisCommentTagIterator>(&FTagList);
  FPropertyGetter = std::make_unique<TPMKAudioFileVorbisCommentPropertyGetter>(Iterator.get());
  FTagIterator = std::move(Iterator);
}

TPMKAudioFileVorbisCommentTag::~TPMKAudioFileVorbisCommentTag() = default;

void TPMKAudioFileVorbisCommentTag::SetIsFLAC(bool AValue) {
  FIsFLAC = AValue;
  if (AValue)
    FVendorName = FLACVendor;
}

// The iterator is cleared first because its picture list points into FTagList, whose entries are
// destroyed next. The vendor name is kept.
void TPMKAudioFileVorbisCommentTag::Reset() {
  VorbisIterator()->ClearAll();
  FTagList.clear();
  FExists = false;
  FIsErrorFile = false;
  FCommentCount = 0;
  FEndPosition = 0;
}

// 8 is the vendor-length and count fields; pictures and emptied comments are skipped. Example: a
// 10-byte vendor plus TITLE=ab gives 8 + 10 + (4 + 8) = 30.
qint32 TPMKAudioFileVorbisCommentTag::GetSize() const {
  qint64 Size = 8 + FVendorName.size();
  for (const auto &F : FTagList)
    if (const auto *C = dynamic_cast<const TPMKVorbisCommentField *>(F.get()); C && C->Exists())
      Size += C->Size();
  return qint32(std::min<qint64>(Size, std::numeric_limits<qint32>::max()));
}

bool TPMKAudioFileVorbisCommentTag::LoadFromStream(QIODevice &AStream, const QString &AFilename, qint64 AOffset,
                                                   TSeekOrigin ASeekOrigin) {
  // With soEnd, AOffset counts back from the end: 200 in a 1000-byte stream starts at 800.
  qint64 Start = AOffset;
  if (ASeekOrigin == TSeekOrigin::soEnd)
    Start = AStream.size() - AOffset;
  else if (ASeekOrigin == TSeekOrigin::soCurrent)
    Start = AStream.pos() + AOffset;
  return LoadFromStreamUpTo(AStream, AFilename, Start, AStream.size());
}

bool TPMKAudioFileVorbisCommentTag::LoadFromStreamUpTo(QIODevice &AStream, const QString &, qint64 AStart,
                                                       qint64 AEnd) {
  Reset();
  // The end is clamped to the stream; a start before 0, past the end or unreachable loads nothing.
  AEnd = std::min(AEnd, AStream.size());
  if (AStart < 0 || AStart > AEnd || !AStream.seek(AStart))
    return false;
  FOffsetInStream = qint32(std::min<qint64>(AStart, std::numeric_limits<qint32>::max()));
  auto Remaining = [&] { return AEnd - AStream.pos(); };
  auto ReadU32 = [&](quint32 &AValue) {
    if (Remaining() < 4)
      return false;
    const QByteArray B = AStream.read(4);
    if (B.size() < 4)
      return false;
    AValue = qFromLittleEndian<quint32>(B.constData());
    return true;
  };
  quint32 VendorLength = 0;
  // A vendor length past AEnd fails before the vendor is read, so a damaged length cannot cause a
  // large read.
  if (!ReadU32(VendorLength) || VendorLength > Remaining())
    return false;
  FVendorName = AStream.read(VendorLength);
  FVendorLength = quint32(FVendorName.size());
  quint32 Count = 0;
  if (FVendorName.size() != qsizetype(VendorLength) || !ReadU32(Count))
    return false;
  // A NUL in the vendor or more than MaxComments comments marks the file as damaged, not merely
  // untagged.
  if (FVendorName.contains('\0') || Count > MaxComments) {
    FIsErrorFile = true;
    return false;
  }
  FCommentCount = Count;
  bool ArtistMerged = false;
  for (quint32 N = 0; N < Count; ++N) {
    quint32 Length = 0;
    // A length past the end leaves nothing after it to read.
    if (!ReadU32(Length) || Length > Remaining())
      break;
    auto Comment = std::make_unique<TPMKVorbisCommentField>();
    Comment->SetFromText(AStream.read(Length));
    // Comments with no key (no "=" or nothing before it) are dropped.
    if (Comment->Key().isEmpty())
      continue;
    // Renaming before merging lets a legacy key and its current spelling join into one comment.
    Comment->SetData(TVorbisKeys::RenamedLegacyKey(Comment->Key()), Comment->Content());
    AddComment(std::move(Comment), ArtistMerged);
  }
  // The flag is set only by a repeated ARTIST, so Comment("ARTIST") exists here. Example: ARTIST=A
  // and ARTIST=B merge into "A;B" and give M2_MULTIPLE_ARTISTS "|A|,|B|".
  if (ArtistMerged && !Comment(QStringLiteral("M2_MULTIPLE_ARTISTS"))) {
    QStringList Enclosed;
    for (const QString &A : Comment(QStringLiteral("ARTIST"))->Content().split(QLatin1Char(';')))
      Enclosed.append(QLatin1Char('|') + A + QLatin1Char('|'));
    FTagList.push_back(
        std::make_unique<TPMKVorbisCommentField>(QByteArray("M2_MULTIPLE_ARTISTS"), Enclosed.join(QLatin1Char(','))));
  }
  if (const TPMKVorbisCommentField *Rating = Comment(QStringLiteral("RATING"));
      Rating && !Comment(QStringLiteral("M2_RATING"))) {
    // RATING=4 gives M2_RATING 204. A result under 1 sets M2_RATING empty, and SetContentByKey
    // then empties RATING too.
    const qint32 Value = TPMKTagText::StrToIntDef(Rating->Content(), 0) * 51;
    SetContentByKey(QStringLiteral("M2_RATING"), Value < 1 ? QString() : QString::number(Value));
  }
  BuildRatings();
  FEndPosition = AStream.pos();
  FExists = true;
  return true;
}

bool TPMKAudioFileVorbisCommentTag::LoadFromBytes(const QByteArray &AList) {
  // QBuffer needs a non-const byte array, so a local copy is read.
  QByteArray Copy = AList;
  QBuffer Buffer(&Copy);
  Buffer.open(QIODevice::ReadOnly);
  return LoadFromStreamUpTo(Buffer, QString(), 0, Copy.size());
}

void TPMKAudioFileVorbisCommentTag::AddComment(std::unique_ptr<TPMKVorbisCommentField> AComment, bool &AArtistMerged) {
  // A repeated key (ignoring case) is appended after ";" to the first comment with that key:
  // TITLE=x then TITLE=y leave one TITLE "x;y". Unmerged keys keep separate comments.
  if (!TVorbisKeys::IsUnmergedKey(AComment->Key()))
    for (auto &F : FTagList) {
      auto *Old = dynamic_cast<TPMKVorbisCommentField *>(F.get());
      if (!Old || Old->Key().compare(AComment->Key(), Qt::CaseInsensitive) != 0)
        continue;
      Old->SetValue(Old->Content() + QLatin1Char(';') + AComment->Content());
      if (Old->Key().compare("ARTIST", Qt::CaseInsensitive) == 0)
        AArtistMerged = true;
      return;
    }
  FTagList.push_back(std::move(AComment));
}

// Returns the first comment with that key, ignoring case; the cast skips pictures.
TPMKVorbisCommentField *TPMKAudioFileVorbisCommentTag::Comment(const QString &AKey) const {
  for (const auto &F : FTagList)
    if (auto *C = dynamic_cast<TPMKVorbisCommentField *>(F.get());
        C && QString::fromUtf8(C->Key()).compare(AKey, Qt::CaseInsensitive) == 0)
      return C;
  return nullptr;
}

void TPMKAudioFileVorbisCommentTag::BuildRatings() {
  TVorbisCommentTagIterator *It = VorbisIterator();
  // UpdateFieldLinks empties the ratings list, so repeated calls add no duplicates.
  It->UpdateFieldLinks();
  for (const auto &F : FTagList) {
    const auto *C = dynamic_cast<const TPMKVorbisCommentField *>(F.get());
    if (!C || C->Key() != "M2_RATING")
      continue;
    // Each entry is either e-mail=rating or a bare rating with an empty e-mail: "a@b=196;128"
    // gives (a@b, 196) and ("", 128). Empty entries are skipped.
    for (const QString &Entry : C->Content().split(QLatin1Char(';'))) {
      if (Entry.isEmpty())
        continue;
      TVorbisRating R;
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

QByteArray TPMKAudioFileVorbisCommentTag::SaveToBytes() {
  QByteArray Comments;
  quint32 Count = 0;
  // Count covers only the comments actually written; FCommentCount plays no part.
  for (const auto &F : FTagList)
    if (auto *C = dynamic_cast<TPMKVorbisCommentField *>(F.get()); C && C->Exists()) {
      C->SaveToStream(Comments);
      ++Count;
    }
  QByteArray Out;
  // Only the Ogg form has the packet header, and its vendor is always replaced by OggVendor.
  if (!FIsFLAC) {
    Out.append("\x03vorbis");
    FVendorName = OggVendor;
  }
  FVendorLength = quint32(FVendorName.size());
  AppendU32LE(Out, FVendorLength);
  Out.append(FVendorName);
  AppendU32LE(Out, Count);
  return Out + Comments;
}

void TPMKAudioFileVorbisCommentTag::SaveToStream(QIODevice &AStream) { AStream.write(SaveToBytes()); }

QString TPMKAudioFileVorbisCommentTag::GetContentByKey(const QString &AKey) const {
  // The search runs from the end, so the last comment with the key wins; Comment takes the first.
  // The two differ only for keys that repeat.
  for (auto It = FTagList.rbegin(); It != FTagList.rend(); ++It)
    if (const auto *C = dynamic_cast<const TPMKVorbisCommentField *>(It->get());
        C && QString::fromUtf8(C->Key()).compare(AKey, Qt::CaseInsensitive) == 0)
      return C->Content();
  return {};
}

void TPMKAudioFileVorbisCommentTag::SetContentByKey(const QString &AKey, const QString &AValue) {
  if (TPMKVorbisCommentField *C = Comment(AKey))
    C->SetValue(AValue);
  else
    FTagList.push_back(std::make_unique<TPMKVorbisCommentField>(AKey.toUtf8(), AValue));
  // Only M2_RATING is mirrored. For example, 204 gives RATING 4, and anything under 51 empties
  // RATING; the nested call recurses once.
  if (AKey.compare(QLatin1String("M2_RATING"), Qt::CaseInsensitive) != 0)
    return;
  const qint32 Stars = TPMKTagText::StrToIntDef(AValue, 0) / 51;
  if (Stars >= 1)
    SetContentByKey(QStringLiteral("RATING"), QString::number(Stars));
  else if (TPMKVorbisCommentField *Rating = Comment(QStringLiteral("RATING")))
    Rating->Clear();
  BuildRatings();
}

void TPMKAudioFileVorbisCommentTag::Clear() {
  for (auto &F : FTagList)
    if (auto *C = dynamic_cast<TPMKVorbisCommentField *>(F.get()))
      C->Clear();
}

void TPMKAudioFileVorbisCommentTag::ClearVorbisTag(bool) {
  // Replay gain stays whatever the caller asks: those comments belong to the audio.
  std::erase_if(FTagList, [](const std::unique_ptr<TPMKAbstractTagField> &F) {
    const auto *C = dynamic_cast<const TPMKVorbisCommentField *>(F.get());
    return C && C->KnowField() && !C->IsReplayGainField();
  });
  VorbisIterator()->UpdateFieldLinks();
}

bool TPMKAudioFileVorbisCommentTag::ContainsOggSegments() const {
  return std::any_of(FTagList.begin(), FTagList.end(), [](const std::unique_ptr<TPMKAbstractTagField> &F) {
    const auto *C = dynamic_cast<const TPMKVorbisCommentField *>(F.get());
    return C && C->ContainsOggS();
  });
}

void TPMKAudioFileVorbisCommentTag::LoadPictures(QIODevice &AStream, const QList<qint64> &AOffsets) {
  for (const qint64 Offset : AOffsets) {
    // Pictures are added in the order of AOffsets; a failed one is freed here.
    auto Picture = std::make_unique<TFLACPicture>();
    if (Picture->LoadFromStream(AStream, Offset))
      AddPicture(std::move(Picture));
  }
}

void TPMKAudioFileVorbisCommentTag::AddPictureFromAPIC(const TPMKID3v2AttachedPictureField &AAPIC) {
  auto Picture = std::make_unique<TFLACPicture>();
  Picture->AssignFromAPIC(AAPIC);
  AddPicture(std::move(Picture));
}

TFLACPicture *TPMKAudioFileVorbisCommentTag::AddPicture(std::unique_ptr<TFLACPicture> APicture) {
  // FTagList owns the picture; the iterator keeps only the raw pointer, which is valid until the
  // field is removed or the tag is reset.
  TFLACPicture *Raw = APicture.get();
  FTagList.push_back(std::move(APicture));
  VorbisIterator()->AddAPICFrame(Raw);
  return Raw;
}

QByteArray TPMKAudioFileVorbisCommentTag::SavePicturesToBytes() {
  QByteArray Out;
  for (int I = 0; I < VorbisIterator()->APICCount(); ++I)
    VorbisIterator()->APIC(I)->SaveToStream(Out);
  return Out;
}

void TPMKAudioFileVorbisCommentTag::SavePicturesToStream(QIODevice &AStream) { AStream.write(SavePicturesToBytes()); }
