/*
 * Implements loading and tag bookkeeping for TPMKAudioFile. Load picks the container row by file
 * name and resets per-load state. It then reads the leading ID3v2 tag, lets the row's file class
 * and reader parse the container, and scans the trailing ID3v1, Lyrics3v2 and APEv2 tags from the
 * end inward, each search shifted by the sizes already found. The positions it records feed
 * AudioStartPosition, AudioEndPosition, GetTags and the byte-for-byte block rewrite behind
 * RewriteWithoutTags and ClearTags. TPMKTagSet owns one tag object per format, created in its
 * constructor and reused across loads.
 */
#include "PMKAudioFileUnit.h"

#include "PMKAudioFileASFTagUnit.h"
#include "PMKAudioFileFLACFileUnit.h"
#include "PMKAudioFileMPEGFileUnit.h"
#include "PMKContainerRegistryUnit.h"
#include "SWSafeFileUnit.h"

#include <QFile>
#include <QFileInfo>

// Every member is allocated here, so the FTags accesses in this file make no null checks.
TPMKTagSet::TPMKTagSet()
    : ID3v1(std::make_unique<TPMKID3v1Tag>()), ID3v2(std::make_unique<TPMKAudioFileID3v2TagClass>()),
      APEv2(std::make_unique<TPMKAPEv2Tag>()), Lyrics3(std::make_unique<TPMKLyrics3v2Tag>()),
      Vorbis(std::make_unique<TPMKAudioFileVorbisCommentTag>()), ASF(std::make_unique<TPMKAudioFileASFTag>()),
      M4A(std::make_unique<TM4ATag>()), WAV(std::make_unique<TPMKWavTag>()) {}

TPMKTagSet::~TPMKTagSet() = default;

// ID3v2ThenAPEv2 names an order of two tags rather than one tag, so it gets nullptr.
TPMKAbstractTagClass *TPMKTagSet::Tag(TPMKTagSource ASource) const {
  switch (ASource) {
  case TPMKTagSource::ID3v2:
    return ID3v2.get();
  case TPMKTagSource::APEv2:
    return APEv2.get();
  case TPMKTagSource::Lyrics3:
    return Lyrics3.get();
  case TPMKTagSource::ID3v1:
    return ID3v1.get();
  case TPMKTagSource::Vorbis:
    return Vorbis.get();
  case TPMKTagSource::M4A:
    return M4A.get();
  case TPMKTagSource::ASF:
    return ASF.get();
  case TPMKTagSource::WAVE:
    return WAV.get();
  case TPMKTagSource::ID3v2ThenAPEv2:
    break;
  }
  return nullptr;
}

// FActiveRow starts at the unknown row, so the Supports functions and GetTags can be called before
// any load. Compatible mode is always switched on; ID3v2.4 saving only with ASaveTrueID3v24.
TPMKAudioFile::TPMKAudioFile(bool AGiveAPE2Priority, bool AFastScanID3v2, bool ASaveTrueID3v24)
    : FActiveRow(&TPMKContainerRegistry::Unknown()), FGiveAPE2Priority(AGiveAPE2Priority),
      FFastScanID3v2(AFastScanID3v2), FSaveTrueID3v24(ASaveTrueID3v24),
      FUnknownFile(std::make_unique<TPMKAudioFileUnknownFile>()) {
  TID3v2TagModes Modes = FTags.ID3v2->ID3v2TagModes();
  Modes.Include(TID3v2TagMode::tmCompatible);
  if (ASaveTrueID3v24)
    Modes.Include(TID3v2TagMode::tmSaveID3v24);
  FTags.ID3v2->SetID3v2TagModes(Modes);
}

TPMKAudioFile::~TPMKAudioFile() = default;

TPMKAudioFileFileTypes TPMKAudioFile::FileTypeFromName(const QString &AFilename) {
  return TPMKContainerRegistry::ForFilename(AFilename).Type;
}

bool TPMKAudioFile::SupportsID3v1() const { return FActiveRow->Carries.ID3v1; }
bool TPMKAudioFile::SupportsID3v2() const { return FActiveRow->Carries.ID3v2; }
bool TPMKAudioFile::SupportsAPEv2() const { return FActiveRow->Carries.APEv2; }
bool TPMKAudioFile::SupportsLyrics3v2() const { return FActiveRow->Carries.Lyrics3v2; }

bool TPMKAudioFile::LoadFromFile(const QString &AFilename, bool ASkipID3v1) {
  return Load(AFilename, ASkipID3v1, false);
}

bool TPMKAudioFile::LoadFilePropertiesFromFile(const QString &AFilename) { return Load(AFilename, false, true); }

bool TPMKAudioFile::Load(const QString &AFilename, bool ASkipID3v1, bool APropertiesOnly) {
  // A pipe or a device is refused before it is opened: either would block or never end. Why an
  // open failed is asked only then, so that a load looks the name up once.
  TSWReadFile Stream;
  const bool Opened = TSWFileChecks::OpenForReading(Stream, AFilename, nullptr);
  // A missing file throws, and an existing file that is not readable throws with
  // CheckReadableFile's reason. Otherwise the state is reset and the load returns false.
  if (!Opened) {
    if (!QFileInfo::exists(AFilename))
      throw EPMKAudioFile(QStringLiteral("File not found (%1)").arg(AFilename));
    if (QString NotAFile; !TSWFileChecks::CheckReadableFile(AFilename, &NotAFile))
      throw EPMKAudioFile(NotAFile);
  }
  // The reset comes before the open result is checked, so even a false return switches the row and
  // the name to AFilename.
  FActiveFilename = AFilename;
  FActiveRow = &TPMKContainerRegistry::ForFilename(AFilename);
  FActiveFileType = FActiveRow->Type;
  FFile.reset();
  FUnknownFile->SetExists(false);
  FTags.Vorbis->SetExists(false);
  FTags.M4A->SetExists(false);
  FTags.WAV->SetExists(false);
  FTags.ASF->SetExists(false);
  FLoadedAudioStart = 0;
  // A properties-only load keeps an error flag set by an earlier full load.
  if (!APropertiesOnly)
    FErrorWMA = false;
  if (!Opened)
    return false;
  // Layout passes this identity to the block writer, which compares the file against it.
  FLoadedIdentity = TSWFileIdentity::Of(Stream);

  const TPMKContainerRow &Row = *FActiveRow;
  if (SupportsID3v2()) {
    // A properties-only load always decodes ID3v2 fast, whatever FFastScanID3v2 says.
    FTags.ID3v2->SetFastDecoding(APropertiesOnly ? true : FFastScanID3v2);
    FTags.ID3v2->LoadFromStream(Stream, AFilename, 0, TSeekOrigin::soBeginning);
  } else {
    // Clearing keeps a tag from a previous load from showing on a container that carries no ID3v2.
    FTags.ID3v2->Clear();
  }
  if (Row.MakeFile)
    FFile = Row.MakeFile();
  if (Row.Read) {
    // ReadOwnTags is false on a properties-only load, so the container's own tag is not parsed
    // then.
    TPMKContainerRead Context{.Stream = Stream,
                              .Filename = AFilename,
                              .Tags = FTags,
                              .File = FFile.get(),
                              .PropertiesOnly = APropertiesOnly,
                              .FastScanID3v2 = FFastScanID3v2,
                              .ReadOwnTags = Row.ReadsOwnTags && !APropertiesOnly};
    Row.Read(Context);
    if (Context.Failed)
      FErrorWMA = true;
  }
  // When no file class found a stream, the unknown-file class reads it from the start, so
  // ActiveFileClass has an object to return.
  if (Row.HoldsAudio && (!FFile || !FFile->Exists())) {
    Stream.seek(0);
    FUnknownFile->LoadFromStream(Stream, AFilename, 0);
  }

  qint64 Trailing = 0;
  if (SupportsID3v1() && !ASkipID3v1) {
    FTags.ID3v1->LoadFromStream(Stream, AFilename, 0, TSeekOrigin::soEnd);
    // An ID3v1 tag is 128 bytes, so the Lyrics3v2 search starts 128 bytes before the end. With a
    // 500-byte Lyrics3v2 tag as well, the APEv2 search starts 628 bytes before the end.
    Trailing = FTags.ID3v1->Exists() ? 128 : 0;
  }
  // A tag at the end cannot begin inside the leading ID3v2 tag: such a claim is damage, and
  // believing it would give the audio away as tag bytes when the tags are written again.
  FLoadedAudioStart = FTags.ID3v2->Exists() ? FTags.ID3v2->Size() : 0;
  // Read only after FLoadedAudioStart is set, since AudioStartPosition returns that value.
  const qint64 Lead = AudioStartPosition();
  if (SupportsLyrics3v2()) {
    FTags.Lyrics3->LoadFromStream(Stream, AFilename, Trailing, TSeekOrigin::soEnd);
    if (FTags.Lyrics3->Exists() && FTags.Lyrics3->OffsetInStream() < Lead)
      FTags.Lyrics3->Clear();
    if (FTags.Lyrics3->Exists())
      Trailing += FTags.Lyrics3->Size();
  }
  if (SupportsAPEv2()) {
    FTags.APEv2->LoadFromStream(Stream, AFilename, Trailing, TSeekOrigin::soEnd);
    if (FTags.APEv2->Exists() && FTags.APEv2->OffsetInStream() < Lead)
      FTags.APEv2->Reset();
  }
  // Runs last, so the row's hook sees every trailing tag that was found.
  if (Row.AfterTagsAround && FFile && FFile->Exists())
    Row.AfterTagsAround(*FFile, FTags);
  return true;
}

// A file that exists but cannot be opened leaves the reset state, in which the start is 0.
void TPMKAudioFile::GetAudioStartAndEndPositionFromFile(const QString &AFilename, qint64 &AStartPos,
                                                        qint64 &AEndPos) {
  TPMKAudioFile F(false, true, false);
  F.LoadFromFile(AFilename, false);
  AStartPos = F.AudioStartPosition();
  AEndPos = F.AudioEndPosition();
}

TPMKAbstractFile *TPMKAudioFile::ActiveFileClass() const {
  // Falls back to the unknown-file object, so callers always get an object.
  return FFile && FFile->Exists() ? FFile.get() : FUnknownFile.get();
}

const TPMKAudioFileMPEGFile *TPMKAudioFile::MPEGObject() const {
  if (const auto *M = dynamic_cast<const TPMKAudioFileMPEGFile *>(FFile.get()))
    return M;
  // Callers ask before they know what was loaded: an MPEG file class that found nothing.
  static const TPMKAudioFileMPEGFile None;
  return &None;
}

qint64 TPMKAudioFile::FLACOffset() const {
  const auto *F = dynamic_cast<const TPMKAudioFileFLACFile *>(FFile.get());
  return F ? F->VorbisCommentOffset() : -1;
}

quint32 TPMKAudioFile::AudioStartPosition() const { return quint32(FLoadedAudioStart); }

quint32 TPMKAudioFile::AudioEndPosition() const {
  // The end starts at the ID3v1 offset, or at the file size when there is none; the earlier of
  // APEv2 and Lyrics3v2 replaces it. Example: ID3v1 at 9872, Lyrics3v2 at 9372 and APEv2 at 9000
  // give 9000.
  quint32 End = FTags.ID3v1->Exists() ? quint32(FTags.ID3v1->OffsetInStream()) : ActiveFileClass()->FileSize();
  const bool Ape = FTags.APEv2->Exists();
  const bool Lyrics = FTags.Lyrics3->Exists();
  if (Ape && Lyrics)
    End = quint32(qMin(FTags.APEv2->OffsetInStream(), FTags.Lyrics3->OffsetInStream()));
  else if (Ape)
    End = quint32(FTags.APEv2->OffsetInStream());
  else if (Lyrics)
    End = quint32(FTags.Lyrics3->OffsetInStream());
  return End;
}

TContainedTags TPMKAudioFile::GetTags() const {
  TContainedTags R;
  R.ID3v2 = FTags.ID3v2->Exists();
  R.ID3v1 = FTags.ID3v1->Exists();
  R.APEv2 = FTags.APEv2->Exists();
  R.Lyrics3v2 = FTags.Lyrics3->Exists();
  // Only a container whose own tag they are shows Vorbis comments.
  R.VorbisComments = FActiveRow->OwnTag == &TContainedTags::VorbisComments && FTags.Vorbis->Exists();
  // StreamTag names the flag that is set when the row's file class found its stream.
  if (FActiveRow->StreamTag && FFile && FFile->Exists())
    R.*FActiveRow->StreamTag = true;
  return R;
}

quint8 TPMKAudioFile::PresentTags() const {
  if (FActiveRow->PresentTags)
    return FActiveRow->PresentTags(FTags);
  // The bits are 1 for ID3v1, 2 for ID3v2, 4 for Lyrics3v2 and 8 for APEv2, so ID3v2 with APEv2
  // gives 10. A row's own PresentTags takes precedence.
  return quint8((FTags.ID3v1->Exists() ? 1 : 0) | (FTags.ID3v2->Exists() ? 2 : 0) | (FTags.Lyrics3->Exists() ? 4 : 0) |
                (FTags.APEv2->Exists() ? 8 : 0));
}

std::vector<const TPMKAbstractTagClass *> TPMKAudioFile::PresentTagObjects() const {
  const TContainedTags Tags = GetTags();
  std::vector<const TPMKAbstractTagClass *> R;
  // Fixed order: ID3v2, ID3v1, APEv2, Lyrics3v2, Vorbis, ASF, M4A, WAVE. ASF, M4A and WAVE are
  // asked directly because GetTags does not report them.
  for (const auto &[Present, Tag] : {std::pair<bool, const TPMKAbstractTagClass *>{Tags.ID3v2, FTags.ID3v2.get()},
                                     {Tags.ID3v1, FTags.ID3v1.get()},
                                     {Tags.APEv2, FTags.APEv2.get()},
                                     {Tags.Lyrics3v2, FTags.Lyrics3.get()},
                                     {Tags.VorbisComments, FTags.Vorbis.get()},
                                     {FTags.ASF->Exists(), FTags.ASF.get()},
                                     {FTags.M4A->Exists(), FTags.M4A.get()},
                                     {FTags.WAV->Exists(), FTags.WAV.get()}})
    if (Present)
      R.push_back(Tag);
  return R;
}

bool TPMKAudioFile::IsProtectedFile() const {
  return FActiveRow->OwnTag == &TContainedTags::WMA && FTags.ASF->IsProtected();
}

bool TPMKAudioFile::SaveInCompatibleMode() const {
  return FTags.ID3v2->ID3v2TagModes().Contains(TID3v2TagMode::tmCompatible);
}

void TPMKAudioFile::SetSaveInCompatibleMode(bool AValue) {
  TID3v2TagModes M = FTags.ID3v2->ID3v2TagModes();
  // The conditional is evaluated only for its side effect on M.
  AValue ? M.Include(TID3v2TagMode::tmCompatible) : M.Exclude(TID3v2TagMode::tmCompatible);
  FTags.ID3v2->SetID3v2TagModes(M);
}

bool TPMKAudioFile::NoAutoConversionID3v2() const {
  return FTags.ID3v2->ID3v2TagModes().Contains(TID3v2TagMode::tmNoFrameConversion);
}

void TPMKAudioFile::SetNoAutoConversionID3v2(bool AValue) {
  // Assigning turns the mode on; false leaves it as it is.
  if (!AValue)
    return;
  TID3v2TagModes M = FTags.ID3v2->ID3v2TagModes();
  M.Include(TID3v2TagMode::tmNoFrameConversion);
  FTags.ID3v2->SetID3v2TagModes(M);
}

void TPMKAudioFile::InvalidateTags(bool AID3v1, bool ALyrics3, bool AApe2, bool AVorbis, bool AID3v2) {
  if (AID3v1)
    FTags.ID3v1->Clear();
  if (ALyrics3)
    FTags.Lyrics3->Clear();
  if (AApe2)
    FTags.APEv2->Clear();
  if (AVorbis)
    FTags.Vorbis->Clear();
  if (AID3v2)
    FTags.ID3v2->Clear();
}

void TPMKAudioFile::SaveID3v2Cache(QIODevice &AStream) { FTags.ID3v2->SaveToStream(AStream); }
void TPMKAudioFile::SaveID3v1Cache(QIODevice &AStream) { FTags.ID3v1->SaveToStream(AStream); }
void TPMKAudioFile::SaveAPE2Cache(QIODevice &AStream) { FTags.APEv2->SaveToStream(AStream); }
void TPMKAudioFile::SaveLyrics3v2Cache(QIODevice &AStream) { FTags.Lyrics3->SaveToStream(AStream); }

void TPMKAudioFile::SaveCacheFile(const QString &AFilename, TPMKAbstractTagClass &ATag) {
  QFile F(AFilename);
  if (!F.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw EPMKAudioFile(QStringLiteral("Error writing file (%1)").arg(AFilename));
  ATag.SaveToStream(F);
}

void TPMKAudioFile::SaveID3v2CacheAsFile(const QString &AFilename, bool AForce) {
  // With AForce the cache file stays even when it holds only a bare header.
  SaveCacheFile(AFilename, *FTags.ID3v2);
  // A tag without frames writes a bare header or nothing at all: no cache then.
  if (!AForce && (QFileInfo(AFilename).size() <= 10 || FTags.ID3v2->EmptyTagWritten()))
    QFile::remove(AFilename);
}

void TPMKAudioFile::SaveID3v1CacheAsFile(const QString &AFilename, bool, bool) {
  SaveCacheFile(AFilename, *FTags.ID3v1);
}
void TPMKAudioFile::SaveAPE2CacheAsFile(const QString &AFilename) { SaveCacheFile(AFilename, *FTags.APEv2); }
void TPMKAudioFile::SaveLyrics3v2CacheAsFile(const QString &AFilename) { SaveCacheFile(AFilename, *FTags.Lyrics3); }

// Needs a loaded file: the blocks are read from FActiveFilename and written back to it under the
// same layout.
void TPMKAudioFile::RewriteWithoutTags(bool AID3v2, bool AID3v1, bool ALyrics3, bool AApe2) {
  // The blocks that stay are copied as the file holds them, not written again from the tag
  // objects, so nothing in them changes.
  TPMKMPEGTagBlocks Blocks = ReadMPEGTagBlocks();
  if (AID3v2)
    Blocks.ID3v2.clear();
  if (AID3v1)
    Blocks.ID3v1.clear();
  if (ALyrics3)
    Blocks.Lyrics3v2.clear();
  if (AApe2)
    Blocks.APEv2.clear();
  WriteMPEGTagBlocks(FActiveFilename, Blocks);
}

void TPMKAudioFile::ClearTags(const QString &AFilename, const TContainedTags &ATags, bool APreserveReplayGain) {
  const TPMKContainerRow &Row = TPMKContainerRegistry::ForFilename(AFilename);
  // With OwnTagAlwaysCleared this path is taken even when ATags does not name the own tag, and the
  // tags around the audio are then left alone.
  if (Row.OwnTag && (ATags.*Row.OwnTag || Row.OwnTagAlwaysCleared)) {
    // Removing a container's own tag belongs to its writer; without one nothing is removed.
    if (Row.Writer && Row.Writer->ClearOwnTag)
      Row.Writer->ClearOwnTag(AFilename, APreserveReplayGain);
    return;
  }
  // ClearCuts limits the request to the tags this row allows to be cut.
  const bool ID3v2 = ATags.ID3v2 && Row.ClearCuts.ID3v2;
  const bool ID3v1 = ATags.ID3v1 && Row.ClearCuts.ID3v1;
  const bool Lyrics3 = ATags.Lyrics3v2 && Row.ClearCuts.Lyrics3v2;
  const bool APEv2 = ATags.APEv2 && Row.ClearCuts.APEv2;
  if (!ID3v2 && !ID3v1 && !Lyrics3 && !APEv2)
    return;
  // A fresh object, whose load supplies the layout and identity that RewriteWithoutTags needs;
  // this object's state plays no part.
  TPMKAudioFile Temp;
  Temp.LoadFromFile(AFilename, false);
  Temp.RewriteWithoutTags(ID3v2, ID3v1, Lyrics3, APEv2);
}
