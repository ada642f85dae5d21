/*
 * Registers the WAVE container: how its files are recognised and read, and how their "LIST"/"INFO"
 * tag is written or removed. Read loads the RIFF structure through TPMKWAVFile and then the INFO
 * items. Write and ClearOwnTag hold a file lock, read the current tag, and hand the rewrite to
 * TPMKWAVFile::SaveTag or DeleteTag behind a TPMKTagWriteGuard. The Writer slot and the
 * WAVEContainer row tie these functions into the generic container tables.
 */
#include "PMKAudioFileErrorUnit.h"
#include "PMKAudioFileRewriteUnit.h"
#include "PMKTagWriteGuardUnit.h"
#include "PMKContainerRowUnit.h"
#include "PMKWAVFileUnit.h"
#include "PMKWavFieldMapUnit.h"
#include "SWSafeFileUnit.h"

#include <QFile>
#include <QFileInfo>

namespace {

constexpr const char *Extensions[] = {"WAV", "WAVE"};

std::unique_ptr<TPMKAbstractFile> MakeFile() { return std::make_unique<TPMKWAVFile>(); }

// The INFO items of the last "LIST"/"INFO" chunk are the WAVE tag.
void ReadInfoList(QIODevice &AStream, const QString &AFilename, const TPMKWAVFile &AFile, TPMKWavTag &ATag) {
  ATag.Clear();
  // LISTPosition 0 is the value TPMKWAVFile keeps when it found no INFO list; a real list always
  // lies further in.
  if (!AFile.Exists() || AFile.LISTPosition == 0)
    return;
  ATag.SetLISTSize(AFile.LISTSize);
  ATag.LoadFromStream(AStream, AFilename, AFile.LISTPosition, TSeekOrigin::soBeginning);
  ATag.SetExists(true);
}

void Read(TPMKContainerRead &AContext) {
  AContext.File->LoadFromStream(AContext.Stream, AContext.Filename, 0);
  // Without ReadOwnTags the tag is still emptied, so nothing from an earlier file remains.
  if (AContext.ReadOwnTags)
    ReadInfoList(AContext.Stream, AContext.Filename, static_cast<TPMKWAVFile &>(*AContext.File), *AContext.Tags.WAV);
  else
    AContext.Tags.WAV->Clear();
}

// The file's tag as it stands; empty when the file has none.
void ReadOwnTag(const QString &AFilename, TPMKWavTag &ATag) {
  QFile F;
  QString Why;
  if (!TSWFileChecks::OpenForReading(F, AFilename, &Why))
    throw EPMKAudioFile(QStringLiteral("Error reading file (%1): %2").arg(AFilename, Why));
  TPMKWAVFile File;
  File.LoadFromStream(F, AFilename, 0);
  // A file that is not RIFF WAVE is refused before any tag is read or written.
  if (!File.Valid())
    throw EPMKAudioFile(QStringLiteral("Error writing WAV file: %1 is not a RIFF WAVE file").arg(AFilename));
  ReadInfoList(F, AFilename, File, ATag);
}

// The tag is rebuilt from the fields: of the file's own items only those the fields have no
// place for stay (all of them when the original fields are kept), and without a tag cache the
// fields themselves are empty.
void Write(const TPMKTagWriteRequest &ARequest) {
  const QString &Filename = ARequest.Filename;
  TSWFileLock Lock;
  QString Why;
  if (!Lock.Acquire(Filename, &Why))
    throw EPMKAudioFile(Why);
  TPMKWavTag Old;
  ReadOwnTag(Filename, Old);
  TPMKWavTag New;
  for (const auto &F : Old.TagList()) {
    const auto &Item = static_cast<const TPMKWAVCommentField &>(*F);
    // Items are copied by key and content into the new tag.
    if (ARequest.Options.CopyOriginalFields || Item.IsCopyNeeded())
      New.AddField(Item.Key(), Item.Content());
  }
  // Without an ID3v2 cache the fields are applied as empty values, so the mapped items end up
  // blank.
  const bool Cached = !ARequest.Caches.ID3v2.isEmpty() && QFileInfo::exists(ARequest.Caches.ID3v2);
  if (Cached && ARequest.Fields)
    TPMKWavFieldMap::Apply(ARequest.Fields->Common(), New, ARequest.Options.CopyOriginalFields);
  else
    TPMKWavFieldMap::Apply(TPMKCommonFieldValues(), New, ARequest.Options.CopyOriginalFields);

  bool Any = false;
  for (const auto &F : New.TagList())
    Any = Any || F->Exists();
  // The guard gets the size the file could reach: its current size, plus the new list chunk when
  // one is written.
  const TPMKTagWriteGuard Guard(Filename, ARequest.Options.OverrideReadOnly,
                                  QFileInfo(Filename).size() + (Any ? New.ListChunk().size() : 0));
  // A tag with no item left is no chunk at all rather than an empty list.
  if (Any)
    TPMKWAVFile::SaveTag(Filename, New, false);
  else if (Old.Exists())
    TPMKWAVFile::DeleteTag(Filename, false);
}

// The second argument is not used here.
void ClearOwnTag(const QString &AFilename, bool) {
  TSWFileLock Lock;
  QString Why;
  if (!Lock.Acquire(AFilename, &Why))
    throw EPMKAudioFile(Why);
  TPMKWavTag Old;
  ReadOwnTag(AFilename, Old);
  // A file with no INFO list is not rewritten at all.
  if (Old.Exists()) {
    const TPMKTagWriteGuard Guard(AFilename, false, QFileInfo(AFilename).size());
    TPMKWAVFile::DeleteTag(AFilename, false);
  }
}

const TPMKTagWriterSlot Writer{.TagName = "WAVE",
                               .Input = TPMKTagWriterInput::Fields,
                               .Write = &Write,
                               .ClearOwnTag = &ClearOwnTag,
                               .RefuseWhenInUse = false,
                               .FieldsFromCacheOnly = false,
                               .LoadWithoutID3v1 = false,
                               .DropID3v1 = false,
                               .DropAPEv2 = false,
                               .DropVorbisComments = true};

} // namespace

// A const at namespace scope has internal linkage in C++. This extern declaration gives the
// definition below external linkage, so other files can refer to it.
extern const TPMKContainerRow WAVEContainer;
const TPMKContainerRow WAVEContainer{
    .Type = TPMKAudioFileFileTypes::aftWAVE,
    .Name = "WAVE",
    .Extensions = Extensions,
    .FormatIndex = 12,
    .Probe = &TPMKWAVFile::Probe,
    .MakeFile = &MakeFile,
    .Read = &Read,
    .HoldsAudio = true,
    .ReadsOwnTags = true,
    .Carries = {},
    .OwnTag = &TContainedTags::WAV,
    .OwnTagAlwaysCleared = true,
    .ClearCuts = {},
    .StreamTag = &TContainedTags::WAV,
    .PresentTags = nullptr,
    .TextOrder = TPMKTagOrders::WAVE,
    .NumberOrder = TPMKTagOrders::WAVE,
    .DateOrder = TPMKTagOrders::WAVE,
    .Writer = &Writer,
    .WriterWhenAPEv2Asked = nullptr,
};
