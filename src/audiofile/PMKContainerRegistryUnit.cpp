/*
 * Answers which container row a file belongs to: by extension, by type or by content. The
 * container rows are defined in their own folders. This file defines only the two cache rows and
 * the fallback row for unknown names. ForFilename and ForType walk Rows in order and return the
 * first match, falling back to UnknownRow rather than null. ForContent instead returns null when
 * no probe matches; it steps over a leading ID3v2 tag before reading up to ProbeSize bytes for the
 * probes.
 */
#include "PMKContainerRegistryUnit.h"

#include "SWSafeFileUnit.h"

#include <QFile>
#include <QFileInfo>

// The rows, each defined in its container's folder.
extern const TPMKContainerRow MPEGContainer, FLACContainer, M4AContainer, MusepackContainer, OggVorbisContainer,
    WMAContainer, MonkeysAudioContainer, WAVEContainer, WavPackContainer, AACContainer;

namespace {

// The program's own cache files: one tag block each, no stream.
constexpr const char *ID3v2CacheExtensions[] = {"ID32"};
constexpr const char *Lyrics3CacheExtensions[] = {"L3"};

// A cache of an ID3v2 tag stands in for a file's other tags when it is written elsewhere: its
// fields come first, then those the file's own tags still hold.
constexpr TPMKTagSource ID3v2CacheText[] = {TPMKTagSource::ID3v2ThenAPEv2, TPMKTagSource::Lyrics3, TPMKTagSource::ID3v1,
                                            TPMKTagSource::Vorbis, TPMKTagSource::M4A};
constexpr TPMKTagSource ID3v2CacheNumbers[] = {TPMKTagSource::ID3v2, TPMKTagSource::APEv2, TPMKTagSource::M4A,
                                               TPMKTagSource::Vorbis, TPMKTagSource::ASF};
constexpr TPMKTagSource ID3v2CacheDates[] = {TPMKTagSource::ID3v2,  TPMKTagSource::APEv2, TPMKTagSource::ASF,
                                             TPMKTagSource::Vorbis, TPMKTagSource::M4A,   TPMKTagSource::WAVE};
// A Lyrics3v2 cache supplies text fields only from itself, while numbers and dates follow the
// ID3v2/APEv2 pair.
constexpr TPMKTagSource Lyrics3Text[] = {TPMKTagSource::Lyrics3};

// Probe is null, so ForContent never picks a cache row; cache files are found only by extension or
// by type.
const TPMKContainerRow ID3v2CacheRow{
    .Type = TPMKAudioFileFileTypes::aftID3v2Cache,
    .Name = "ID3v2 cache",
    .Extensions = ID3v2CacheExtensions,
    .FormatIndex = -1,
    .Probe = nullptr,
    .MakeFile = nullptr,
    .Read = nullptr,
    .HoldsAudio = false,
    .ReadsOwnTags = false,
    .Carries = {.ID3v2 = true},
    .OwnTag = nullptr,
    .OwnTagAlwaysCleared = false,
    .ClearCuts = {},
    .StreamTag = nullptr,
    .PresentTags = nullptr,
    .TextOrder = ID3v2CacheText,
    .NumberOrder = ID3v2CacheNumbers,
    .DateOrder = ID3v2CacheDates,
    .Writer = nullptr,
    .WriterWhenAPEv2Asked = nullptr,
};

const TPMKContainerRow Lyrics3CacheRow{
    .Type = TPMKAudioFileFileTypes::aftLyrics3Cache,
    .Name = "Lyrics3v2 cache",
    .Extensions = Lyrics3CacheExtensions,
    .FormatIndex = -1,
    .Probe = nullptr,
    .MakeFile = nullptr,
    .Read = nullptr,
    .HoldsAudio = false,
    .ReadsOwnTags = false,
    .Carries = {.Lyrics3v2 = true},
    .OwnTag = nullptr,
    .OwnTagAlwaysCleared = false,
    .ClearCuts = {},
    .StreamTag = nullptr,
    .PresentTags = nullptr,
    .TextOrder = Lyrics3Text,
    .NumberOrder = TPMKTagOrders::ID3v2ThenAPEv2,
    .DateOrder = TPMKTagOrders::ID3v2ThenAPEv2,
    .Writer = nullptr,
    .WriterWhenAPEv2Asked = nullptr,
};

// Kept out of Rows, so no extension or probe ever selects it; it is only the fallback that
// ForFilename, ForType and Unknown() return.
const TPMKContainerRow UnknownRow{
    .Type = TPMKAudioFileFileTypes::aftUnknown,
    .Name = "unknown",
    .Extensions = {},
    .FormatIndex = -1,
    .Probe = nullptr,
    .MakeFile = nullptr,
    .Read = nullptr,
    .HoldsAudio = true,
    .ReadsOwnTags = false,
    .Carries = {},
    .OwnTag = nullptr,
    .OwnTagAlwaysCleared = false,
    .ClearCuts = {},
    .StreamTag = nullptr,
    .PresentTags = nullptr,
    .TextOrder = {},
    .NumberOrder = TPMKTagOrders::ID3v2ThenAPEv2,
    .DateOrder = TPMKTagOrders::ID3v2ThenAPEv2,
    .Writer = nullptr,
    .WriterWhenAPEv2Asked = nullptr,
};

// Order matters: every lookup returns the first row that matches, so an extension or probe claimed
// by two rows goes to the earlier one.
const TPMKContainerRow *const Rows[] = {&MPEGContainer,      &FLACContainer, &M4AContainer,          &MusepackContainer,
                                        &OggVorbisContainer, &WMAContainer,  &MonkeysAudioContainer, &WAVEContainer,
                                        &WavPackContainer,   &AACContainer,  &ID3v2CacheRow,         &Lyrics3CacheRow};

// Enough for two frames of any container the probes know.
constexpr qint64 ProbeSize = 8192;

} // namespace

std::span<const TPMKContainerRow *const> TPMKContainerRegistry::Rows() { return ::Rows; }

const TPMKContainerRow &TPMKContainerRegistry::Unknown() { return UnknownRow; }

// Only the name part is searched, so a full stop in a folder name is ignored: "dir.v2/track"
// yields empty, "a.tar.mp3" yields "MP3" and "song." yields empty.
QString TPMKContainerRegistry::ExtensionOf(const QString &AFilename) {
  const QString Name = QFileInfo(AFilename).fileName();
  const qsizetype Dot = Name.lastIndexOf(QLatin1Char('.'));
  return Dot < 0 ? QString() : Name.mid(Dot + 1).toUpper();
}

const TPMKContainerRow &TPMKContainerRegistry::ForFilename(const QString &AFilename) {
  const QString Extension = ExtensionOf(AFilename);
  // A name without an extension goes straight to UnknownRow without searching.
  if (!Extension.isEmpty())
    for (const TPMKContainerRow *Row : ::Rows)
      if (Row->HasExtension(Extension))
        return *Row;
  return UnknownRow;
}

// A linear search in Rows order; a type carried by no listed row yields UnknownRow.
const TPMKContainerRow &TPMKContainerRegistry::ForType(TPMKAudioFileFileTypes AType) {
  for (const TPMKContainerRow *Row : ::Rows)
    if (Row->Type == AType)
      return *Row;
  return UnknownRow;
}

const TPMKContainerRow *TPMKContainerRegistry::ForContent(QIODevice &AStream) {
  qint64 Lead = 0;
  // A failed seek and a missing tag both reset Lead to 0, discarding whatever ID3v2TagExists left
  // in it, so probing starts at the first byte.
  if (!AStream.seek(0) || !TPMKAudioFileID3v2TagClass().ID3v2TagExists(AStream, Lead))
    Lead = 0;
  // Lead is the tag's size: a 4096-byte tag puts the probe window at bytes 4096 to 12287.
  if (!AStream.seek(Lead))
    return nullptr;
  // Near the end of the stream read returns fewer bytes, so a probe may receive a Head shorter
  // than ProbeSize.
  const QByteArray Head = AStream.read(ProbeSize);
  for (const TPMKContainerRow *Row : ::Rows)
    if (Row->Probe && Row->Probe(Head))
      return Row;
  return nullptr;
}

const TPMKContainerRow *TPMKContainerRegistry::ForContent(const QString &AFilename) {
  QFile F;
  // A file that cannot be opened gives null, the same answer as unrecognised content.
  if (!TSWFileChecks::OpenForReading(F, AFilename, nullptr))
    return nullptr;
  return ForContent(F);
}
