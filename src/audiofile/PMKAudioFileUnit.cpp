#include "PMKAudioFileUnit.h"

#include "PMKAudioFileRewriteUnit.h"
#include "PMKClassHelperUnit.h"
#include "SWSafeFileUnit.h"

#include <QFile>
#include <QFileInfo>

TPMKAudioFile::TPMKAudioFile(bool AGiveAPE2Priority, bool AFastScanID3v2, bool ASaveTrueID3v24)
    : FGiveAPE2Priority(AGiveAPE2Priority), FFastScanID3v2(AFastScanID3v2), FSaveTrueID3v24(ASaveTrueID3v24),
      FFLACFile(std::make_unique<TPMKAudioFileFLACFile>()), FMPEGFile(std::make_unique<TPMKAudioFileMPEGFile>()),
      FMPCFile(std::make_unique<TPMKAudioFileMPCFile>()), FOGGFile(std::make_unique<TPMKAudioFileOGGVorbisFile>()),
      FWMAFile(std::make_unique<TPMKAudioFileWMAFile>()), FM4AFile(std::make_unique<TM4AFile>()),
      FMonkeyFile(std::make_unique<TPMKAudioFileMonkeyFile>()),
      FWavePackFile(std::make_unique<TPMKAudioFileWavePackFile>()),
      FUnknownFile(std::make_unique<TPMKAudioFileUnknownFile>()), FWAVFile(std::make_unique<TPMKWAVFile>()),
      FAACFile(std::make_unique<TPMKAACFile>()), FID3v1Tag(std::make_unique<TPMKID3v1Tag>()),
      FID3v2Tag(std::make_unique<TPMKAudioFileID3v2TagClass>()), FAPEv2Tag(std::make_unique<TPMKAPEv2Tag>()),
      FLyrics3Tag(std::make_unique<TPMKLyrics3v2Tag>()), FVorbisTag(std::make_unique<TPMKAudioFileVorbisCommentTag>()),
      FASFTag(std::make_unique<TPMKAudioFileASFTag>()), FM4ATag(std::make_unique<TM4ATag>()),
      FWAVTag(std::make_unique<TPMKWavTag>()) {
  TID3v2TagModes Modes = FID3v2Tag->ID3v2TagModes();
  Modes.Include(TID3v2TagMode::tmCompatible);
  if (ASaveTrueID3v24)
    Modes.Include(TID3v2TagMode::tmSaveID3v24);
  FID3v2Tag->SetID3v2TagModes(Modes);
}

TPMKAudioFile::~TPMKAudioFile() = default;

TPMKAudioFileFileTypes TPMKAudioFile::FileTypeFromName(const QString &AFilename) {
  using T = TPMKAudioFileFileTypes;
  const QString Ext = QFileInfo(AFilename).fileName().contains(QLatin1Char('.'))
                          ? QFileInfo(AFilename).fileName().section(QLatin1Char('.'), -1).toUpper()
                          : QString();
  static const std::pair<const char *, TPMKAudioFileFileTypes> Table[] = {
      {"MP3", T::aftMPEG},      {"MP2", T::aftMPEG},        {"MPC", T::aftMPEGPlus}, {"MP+", T::aftMPEGPlus},
      {"WMA", T::aftWMA},       {"APE", T::aftMonkey},      {"FLAC", T::aftFLAC},    {"FLA", T::aftFLAC},
      {"OGG", T::aftOGG},       {"ID32", T::aftID3v2Cache}, {"L3", T::aftLyrics3Cache}, {"M4B", T::aftM4A},
      {"MP4", T::aftM4A},       {"M4A", T::aftM4A},         {"M4P", T::aftM4A},      {"AAC", T::aftAAC},
      {"WAV", T::aftWAVE},      {"WAVE", T::aftWAVE},       {"WV", T::aftWavePack},  {"WVC", T::aftWavePack}};
  for (const auto &[E, Type] : Table)
    if (Ext == QLatin1String(E))
      return Type;
  return T::aftUnknown;
}

bool TPMKAudioFile::SupportsID3v2(TPMKAudioFileFileTypes A) const {
  return A == TPMKAudioFileFileTypes::aftMPEG || A == TPMKAudioFileFileTypes::aftID3v2Cache;
}
bool TPMKAudioFile::SupportsID3v1(TPMKAudioFileFileTypes A) const {
  using T = TPMKAudioFileFileTypes;
  return A == T::aftMPEG || A == T::aftFLAC || A == T::aftMPEGPlus || A == T::aftMonkey || A == T::aftAAC ||
         A == T::aftWavePack;
}
bool TPMKAudioFile::SupportsAPEv2(TPMKAudioFileFileTypes A) const {
  using T = TPMKAudioFileFileTypes;
  return A == T::aftMPEG || A == T::aftMPEGPlus || A == T::aftMonkey || A == T::aftAAC || A == T::aftWavePack;
}
bool TPMKAudioFile::SupportsLyrics3v2(TPMKAudioFileFileTypes A) const {
  return A == TPMKAudioFileFileTypes::aftMPEG || A == TPMKAudioFileFileTypes::aftLyrics3Cache;
}
bool TPMKAudioFile::SupportsID3v1() const { return SupportsID3v1(FActiveFileType); }
bool TPMKAudioFile::SupportsID3v2() const { return SupportsID3v2(FActiveFileType); }
bool TPMKAudioFile::SupportsAPEv2() const { return SupportsAPEv2(FActiveFileType); }
bool TPMKAudioFile::SupportsLyrics3v2() const { return SupportsLyrics3v2(FActiveFileType); }

bool TPMKAudioFile::LoadFromFile(const QString &AFilename, bool ASkipID3v1) {
  return Load(AFilename, ASkipID3v1, false);
}

bool TPMKAudioFile::LoadFilePropertiesFromFile(const QString &AFilename) { return Load(AFilename, false, true); }

bool TPMKAudioFile::Load(const QString &AFilename, bool ASkipID3v1, bool APropertiesOnly) {
  using T = TPMKAudioFileFileTypes;
  if (!QFileInfo::exists(AFilename))
    throw EPMKAudioFile(QStringLiteral("File not found (%1)").arg(AFilename));
  FActiveFilename = AFilename;
  FActiveFileType = FileTypeFromName(AFilename);
  for (TPMKAbstractFile *F : {static_cast<TPMKAbstractFile *>(FFLACFile.get()), static_cast<TPMKAbstractFile *>(FMPEGFile.get()),
                              static_cast<TPMKAbstractFile *>(FMPCFile.get()), static_cast<TPMKAbstractFile *>(FOGGFile.get()),
                              static_cast<TPMKAbstractFile *>(FWMAFile.get()), static_cast<TPMKAbstractFile *>(FM4AFile.get()),
                              static_cast<TPMKAbstractFile *>(FMonkeyFile.get()),
                              static_cast<TPMKAbstractFile *>(FWavePackFile.get()),
                              static_cast<TPMKAbstractFile *>(FUnknownFile.get()), static_cast<TPMKAbstractFile *>(FWAVFile.get()),
                              static_cast<TPMKAbstractFile *>(FAACFile.get())})
    F->SetExists(false);
  FVorbisTag->SetExists(false);
  FM4ATag->SetExists(false);
  FWAVTag->SetExists(false);
  if (!APropertiesOnly)
    FErrorWMA = false;

  // A pipe or a device is refused before it is opened: either would block or never end.
  QString NotAFile;
  if (!TSWFileChecks::CheckReadableFile(AFilename, &NotAFile))
    throw EPMKAudioFile(NotAFile);
  QFile Stream;
  if (!TSWFileChecks::OpenForReading(Stream, AFilename, nullptr))
    return false;
  FLoadedIdentity = TSWFileIdentity::Of(Stream);

  if (SupportsID3v2()) {
    FID3v2Tag->SetFastDecoding(APropertiesOnly ? true : FFastScanID3v2);
    FID3v2Tag->LoadFromStream(Stream, AFilename, 0, TSeekOrigin::soBeginning);
  } else {
    FID3v2Tag->Clear();
  }
  TPMKAbstractFile *Branch = nullptr;
  // Positions the stream behind a leading ID3v2 tag; AMark records the tag as existing.
  auto SkipLeadingID3v2 = [&](bool AMark) -> qint64 {
    Stream.seek(0);
    qint64 Size = 0;
    if (FID3v2Tag->LoadHeaderOnly(Stream))
      Size = FID3v2Tag->Size();
    if (!AMark)
      FID3v2Tag->Clear();
    Stream.seek(Size);
    return Size;
  };
  switch (FActiveFileType) {
  case T::aftMPEG:
    Branch = FMPEGFile.get();
    FMPEGFile->LoadFromStream(Stream, AFilename, FID3v2Tag->Size());
    break;
  case T::aftOGG:
    Branch = FOGGFile.get();
    FOGGFile->LoadFromStream(Stream, AFilename, SkipLeadingID3v2(false));
    break;
  case T::aftFLAC:
    Branch = FFLACFile.get();
    FFLACFile->LoadFromStream(Stream, AFilename, SkipLeadingID3v2(true));
    break;
  case T::aftMPEGPlus: {
    Branch = FMPCFile.get();
    const qint64 Offset = APropertiesOnly ? 0 : SkipLeadingID3v2(false);
    FMPCFile->LoadFromStream(Stream, AFilename, Offset);
    FID3v2Tag->Clear(); // Musepack files never expose ID3v2 fields
    break;
  }
  case T::aftWMA:
    Branch = FWMAFile.get();
    FWMAFile->LoadFromStream(Stream, AFilename, 0);
    break;
  case T::aftMonkey:
  case T::aftWavePack: {
    FID3v2Tag->SetFastDecoding(FFastScanID3v2);
    FID3v2Tag->LoadFromStream(Stream, AFilename, 0, TSeekOrigin::soBeginning);
    TPMKAbstractFile *F = FActiveFileType == T::aftMonkey ? static_cast<TPMKAbstractFile *>(FMonkeyFile.get())
                                                          : static_cast<TPMKAbstractFile *>(FWavePackFile.get());
    Branch = F;
    F->LoadFromStream(Stream, AFilename, FID3v2Tag->Size());
    break;
  }
  case T::aftAAC:
    Branch = FAACFile.get();
    FAACFile->LoadFromStream(Stream, AFilename, 0);
    break;
  case T::aftM4A:
    Branch = FM4AFile.get();
    FM4AFile->LoadFromStream(Stream, AFilename, 0);
    break;
  case T::aftWAVE:
    Branch = FWAVFile.get();
    FWAVFile->LoadFromStream(Stream, AFilename, 0);
    FWAVTag->Clear();
    break;
  case T::aftUnknown:
    FUnknownFile->LoadFromStream(Stream, AFilename, 0);
    break;
  default:
    break;
  }
  if (Branch && !Branch->Exists()) {
    Stream.seek(0);
    FUnknownFile->LoadFromStream(Stream, AFilename, 0);
  }

  qint64 Trailing = 0;
  if (SupportsID3v1() && !ASkipID3v1) {
    FID3v1Tag->LoadFromStream(Stream, AFilename, 0, TSeekOrigin::soEnd);
    Trailing = FID3v1Tag->Exists() ? 128 : 0;
  }
  // A tag at the end cannot begin inside the leading ID3v2 tag: such a claim is damage, and
  // believing it would give the audio away as tag bytes when the tags are written again.
  const qint64 Lead = AudioStartPosition();
  if (SupportsLyrics3v2()) {
    FLyrics3Tag->LoadFromStream(Stream, AFilename, Trailing, TSeekOrigin::soEnd);
    if (FLyrics3Tag->Exists() && FLyrics3Tag->OffsetInStream() < Lead)
      FLyrics3Tag->Clear();
    if (FLyrics3Tag->Exists())
      Trailing += FLyrics3Tag->Size();
  }
  if (SupportsAPEv2()) {
    FAPEv2Tag->LoadFromStream(Stream, AFilename, Trailing, TSeekOrigin::soEnd);
    if (FAPEv2Tag->Exists() && FAPEv2Tag->OffsetInStream() < Lead)
      FAPEv2Tag->Reset();
  }
  return true;
}

void TPMKAudioFile::GetAudioStartAndEndPositionFromFile(const QString &AFilename, qint64 &AStartPos,
                                                        qint64 &AEndPos) {
  TPMKAudioFile F(false, true, false);
  F.LoadFromFile(AFilename, false);
  AStartPos = F.AudioStartPosition();
  AEndPos = F.AudioEndPosition();
}

TPMKAbstractFile *TPMKAudioFile::ActiveFileClass() const {
  for (TPMKAbstractFile *F : {static_cast<TPMKAbstractFile *>(FMonkeyFile.get()),
                              static_cast<TPMKAbstractFile *>(FWavePackFile.get()), static_cast<TPMKAbstractFile *>(FM4AFile.get()),
                              static_cast<TPMKAbstractFile *>(FWAVFile.get()), static_cast<TPMKAbstractFile *>(FFLACFile.get()),
                              static_cast<TPMKAbstractFile *>(FOGGFile.get()), static_cast<TPMKAbstractFile *>(FMPCFile.get()),
                              static_cast<TPMKAbstractFile *>(FMPEGFile.get()), static_cast<TPMKAbstractFile *>(FWMAFile.get()),
                              static_cast<TPMKAbstractFile *>(FAACFile.get())})
    if (F->Exists())
      return F;
  return FUnknownFile.get();
}

quint32 TPMKAudioFile::AudioStartPosition() const {
  return FID3v2Tag->Exists() ? quint32(FID3v2Tag->Size()) : 0;
}

quint32 TPMKAudioFile::AudioEndPosition() const {
  quint32 End = FID3v1Tag->Exists() ? quint32(FID3v1Tag->OffsetInStream()) : ActiveFileClass()->FileSize();
  const bool Ape = FAPEv2Tag->Exists();
  const bool Lyrics = FLyrics3Tag->Exists();
  if (Ape && Lyrics)
    End = quint32(qMin(FAPEv2Tag->OffsetInStream(), FLyrics3Tag->OffsetInStream()));
  else if (Ape)
    End = quint32(FAPEv2Tag->OffsetInStream());
  else if (Lyrics)
    End = quint32(FLyrics3Tag->OffsetInStream());
  return End;
}

TContainedTags TPMKAudioFile::GetTags() const {
  TContainedTags R;
  R.ID3v2 = FID3v2Tag->Exists();
  R.ID3v1 = FID3v1Tag->Exists();
  R.APEv2 = FAPEv2Tag->Exists();
  R.Lyrics3v2 = FLyrics3Tag->Exists();
  R.VorbisComments = (FActiveFileType == TPMKAudioFileFileTypes::aftOGG ||
                      FActiveFileType == TPMKAudioFileFileTypes::aftFLAC) &&
                     FVorbisTag->Exists();
  R.WMA = FWMAFile->Exists();
  R.M4A = FM4AFile->Exists();
  R.WAV = FWAVFile->Exists();
  return R;
}

quint8 TPMKAudioFile::PresentTags() const {
  using T = TPMKAudioFileFileTypes;
  switch (FActiveFileType) {
  case T::aftOGG:
  case T::aftFLAC:
    return quint8((FVorbisTag->TagIterator()->Count() > 0 ? 1 : 0) | (FID3v1Tag->Exists() ? 2 : 0));
  case T::aftWMA:
    return 0;
  case T::aftM4A:
    return FM4ATag->IsEmpty() ? 0 : 1;
  default:
    return quint8((FID3v1Tag->Exists() ? 1 : 0) | (FID3v2Tag->Exists() ? 2 : 0) | (FLyrics3Tag->Exists() ? 4 : 0) |
                  (FAPEv2Tag->Exists() ? 8 : 0));
  }
}

bool TPMKAudioFile::SaveInCompatibleMode() const {
  return FID3v2Tag->ID3v2TagModes().Contains(TID3v2TagMode::tmCompatible);
}

void TPMKAudioFile::SetSaveInCompatibleMode(bool AValue) {
  TID3v2TagModes M = FID3v2Tag->ID3v2TagModes();
  AValue ? M.Include(TID3v2TagMode::tmCompatible) : M.Exclude(TID3v2TagMode::tmCompatible);
  FID3v2Tag->SetID3v2TagModes(M);
}

bool TPMKAudioFile::NoAutoConversionID3v2() const {
  return FID3v2Tag->ID3v2TagModes().Contains(TID3v2TagMode::tmNoFrameConversion);
}

void TPMKAudioFile::SetNoAutoConversionID3v2(bool AValue) {
  // Assigning turns the mode on; false leaves it as it is.
  if (!AValue)
    return;
  TID3v2TagModes M = FID3v2Tag->ID3v2TagModes();
  M.Include(TID3v2TagMode::tmNoFrameConversion);
  FID3v2Tag->SetID3v2TagModes(M);
}

void TPMKAudioFile::InvalidateTags(bool AID3v1, bool ALyrics3, bool AApe2, bool AVorbis, bool AID3v2) {
  if (AID3v1)
    FID3v1Tag->Clear();
  if (ALyrics3)
    FLyrics3Tag->Clear();
  if (AApe2)
    FAPEv2Tag->Clear();
  if (AVorbis)
    FVorbisTag->Clear();
  if (AID3v2)
    FID3v2Tag->Clear();
}

void TPMKAudioFile::SaveID3v2Cache(QIODevice &AStream) { FID3v2Tag->SaveToStream(AStream); }
void TPMKAudioFile::SaveID3v1Cache(QIODevice &AStream) { FID3v1Tag->SaveToStream(AStream); }
void TPMKAudioFile::SaveAPE2Cache(QIODevice &AStream) { FAPEv2Tag->SaveToStream(AStream); }
void TPMKAudioFile::SaveLyrics3v2Cache(QIODevice &AStream) { FLyrics3Tag->SaveToStream(AStream); }

void TPMKAudioFile::SaveCacheFile(const QString &AFilename, TPMKAbstractTagClass &ATag) {
  QFile F(AFilename);
  if (!F.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw EPMKAudioFile(QStringLiteral("Error writing file (%1)").arg(AFilename));
  ATag.SaveToStream(F);
}

void TPMKAudioFile::SaveID3v2CacheAsFile(const QString &AFilename, bool AForce) {
  SaveCacheFile(AFilename, *FID3v2Tag);
  // A tag without frames writes a bare header or nothing at all: no cache then.
  if (!AForce && (QFileInfo(AFilename).size() <= 10 || FID3v2Tag->EmptyTagWritten()))
    QFile::remove(AFilename);
}

void TPMKAudioFile::SaveID3v1CacheAsFile(const QString &AFilename, bool, bool) { SaveCacheFile(AFilename, *FID3v1Tag); }
void TPMKAudioFile::SaveAPE2CacheAsFile(const QString &AFilename) { SaveCacheFile(AFilename, *FAPEv2Tag); }
void TPMKAudioFile::SaveLyrics3v2CacheAsFile(const QString &AFilename) { SaveCacheFile(AFilename, *FLyrics3Tag); }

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

void TPMKAudioFile::ClearTags(const QString &AFilename, bool AID3v2, bool AID3v1, bool ALyrics3, bool AApe2,
                              bool AVorbis, bool, bool, bool, bool) {
  using T = TPMKAudioFileFileTypes;
  const T Type = FileTypeFromName(AFilename);
  switch (Type) {
  case T::aftMPEG:
  case T::aftMPEGPlus:
  case T::aftMonkey:
  case T::aftAAC:
  case T::aftWavePack: {
    TPMKAudioFile Temp;
    Temp.LoadFromFile(AFilename, false);
    Temp.RewriteWithoutTags(AID3v2, AID3v1, ALyrics3, AApe2);
    break;
  }
  case T::aftOGG:
  case T::aftFLAC: {
    TPMKAudioFile Temp;
    Temp.LoadFromFile(AFilename, false);
    // Removing Vorbis comments belongs to the FLAC and Ogg writers.
    if (!AVorbis && (AID3v2 || AID3v1))
      Temp.RewriteWithoutTags(AID3v2, AID3v1, false, false);
    break;
  }
  default:
    break;
  }
}
