#pragma once

#include "PMKAudioFileAPEv2TagUnit.h"
#include "PMKAudioFileAbstractTypesUnit.h"
#include "PMKAudioFileID3v1TagUnit.h"
#include "PMKAudioFileID3v2TagUnit.h"
#include "PMKAudioFileLyrics3v2TagUnit.h"
#include "PMKAudioFileVorbisCommentTagUnit.h"
#include "PMKM4ATagUnit.h"
#include "PMKTagWriteRequestUnit.h"
#include "PMKWavTagUnit.h"

#include <QByteArrayView>
#include <QString>

#include <memory>
#include <span>

class QIODevice;
// The ASF attributes are read through the WMA container's attribute manager, so their library
// sits above the containers' base: the set holds the tag by declaration only.
class TPMKAudioFileASFTag;

// The container kinds; the ordinals are stored, so new kinds go at the end.
enum class TPMKAudioFileFileTypes : quint8 {
  aftUnknown,
  aftMPEG,
  aftOGG,
  aftFLAC,
  aftMPEGPlus,
  aftWMA,
  aftMonkey,
  aftAAC,
  aftID3v2Cache,
  aftM4A,
  aftCDA,
  aftLyrics3Cache,
  aftCustomMedia,
  aftWAVE,
  aftWavePack
};

// How a container carries chapters: not at all, as frames of its ID3v2 tag, or as MPEG-4 atoms
// (a chapter list and a chapter track).
enum class TPMKChapterForm : quint8 { None, ID3v2Frames, MP4Atoms };

// Which tags a file holds, or which a container may hold (one flag per tag format; WMA, M4A
// and WAV also stand for the container's stream being there).
struct TContainedTags {
  bool ID3v2 = false;
  bool ID3v1 = false;
  bool VorbisComments = false;
  bool APEv2 = false;
  bool Lyrics3v2 = false;
  bool WMA = false;
  bool M4A = false;
  bool WAV = false;
};

// A tag format as the field getters consult it. ID3v2ThenAPEv2 is the pair in the order the
// audio file object's APEv2-priority switch chooses.
enum class TPMKTagSource : quint8 { ID3v2, APEv2, Lyrics3, ID3v1, Vorbis, M4A, ASF, WAVE, ID3v2ThenAPEv2 };

// One tag object per tag format, as the audio file object owns them. A load reuses them: tags
// of formats the new container does not carry keep their fields. Made, destroyed and searched
// by the audio file object's library, which knows every tag class.
struct TPMKTagSet {
  TPMKTagSet();
  ~TPMKTagSet();
  TPMKTagSet(const TPMKTagSet &) = delete;
  TPMKTagSet &operator=(const TPMKTagSet &) = delete;

  std::unique_ptr<TPMKID3v1Tag> ID3v1;
  std::unique_ptr<TPMKAudioFileID3v2TagClass> ID3v2;
  std::unique_ptr<TPMKAPEv2Tag> APEv2;
  std::unique_ptr<TPMKLyrics3v2Tag> Lyrics3;
  std::unique_ptr<TPMKAudioFileVorbisCommentTag> Vorbis;
  std::unique_ptr<TPMKAudioFileASFTag> ASF;
  std::unique_ptr<TM4ATag> M4A;
  std::unique_ptr<TPMKWavTag> WAV;

  // The tag object of a source; null for ID3v2ThenAPEv2.
  TPMKAbstractTagClass *Tag(TPMKTagSource ASource) const;
  // The presence bits of a container whose own tag is Vorbis comments: bit 0 a comment,
  // bit 1 an ID3v1 tag.
  static quint8 VorbisPresence(const TPMKTagSet &ATags);
};

// What a container's reading step works on: the open file, the tag objects and the file class
// its row made. The ID3v2 tag of a container that carries one has been read already.
struct TPMKContainerRead {
  QIODevice &Stream;
  const QString &Filename;
  TPMKTagSet &Tags;
  TPMKAbstractFile *File; // the row's file class; null when the container is not read yet
  bool PropertiesOnly;    // only the stream properties and the tags around the audio
  bool FastScanID3v2;
  bool ReadOwnTags;    // the row reads its own tag format, and this is no properties-only load
  bool Failed = false; // set by a step that could not read its container (reported as ErrorWMA)

  // Positions the stream behind a leading ID3v2 tag and returns its size; AMark keeps the tag's
  // header as an existing (but empty) ID3v2 tag, otherwise the tag object is cleared.
  qint64 SkipLeadingID3v2(bool AMark);
  // Reads a leading ID3v2 tag whole, for containers that do not carry one but are found with it.
  void ReadLeadingID3v2();
};

// One container: everything the program knows of it in one place. Rows live in the container's
// folder; TPMKContainerRegistry lists them.
struct TPMKContainerRow {
  TPMKAudioFileFileTypes Type;
  // What messages call it: "this .mp3 file is a FLAC file".
  const char *Name;
  // File name extensions in upper case without the full stop, in the order the type filter
  // shows them.
  std::span<const char *const> Extensions;
  // The type filter's text: the "Formats" text of this number, 0 for the fixed text "AAC", -1
  // when the filter does not offer the container.
  int FormatIndex;
  // True when the first bytes of a stream, behind any leading ID3v2 tag, are this container;
  // null when nothing identifies it.
  bool (*Probe)(QByteArrayView AHead);
  // The file class that reads the stream properties; null while the container is not read yet
  // (its files are then taken by the unknown-file class).
  std::unique_ptr<TPMKAbstractFile> (*MakeFile)();
  // Reads the stream into the file class and the container's own tags; null: nothing to read.
  void (*Read)(TPMKContainerRead &AContext);
  // False for the cache files, which hold one tag block and no stream: not even the
  // unknown-file class reads them.
  bool HoldsAudio;
  // The container's own tag format is read while loading. Off until the field access and the
  // command line show that format.
  bool ReadsOwnTags;
  // The tags it may carry: ID3v2, ID3v1, APEv2 and Lyrics3v2 are looked for around the audio.
  TContainedTags Carries;
  // Its own tag format (VorbisComments, WMA, M4A or WAV); null when it has none.
  bool TContainedTags::*OwnTag;
  // Clearing tags removes the own tag whatever was asked for.
  bool OwnTagAlwaysCleared;
  // The tags around the audio that clearing tags cuts off when they are asked for (ID3v2,
  // ID3v1, APEv2, Lyrics3v2) and the own tag is not.
  TContainedTags ClearCuts;
  // The flag of GetTags that the file class's recognising the stream sets; null: none.
  bool TContainedTags::*StreamTag;
  // PresentTags; null: bit 0 ID3v1, bit 1 ID3v2, bit 2 Lyrics3v2, bit 3 APEv2.
  quint8 (*PresentTags)(const TPMKTagSet &ATags);
  // The tag formats in the order the field getters consult them: text fields, number and
  // custom fields, date fields.
  std::span<const TPMKTagSource> TextOrder;
  std::span<const TPMKTagSource> NumberOrder;
  std::span<const TPMKTagSource> DateOrder;
  // The tag writer; null when tags are never written into such a file.
  const TPMKTagWriterSlot *Writer;
  // The writer used instead when the option to tag MP3 files with APEv2 and ID3v1 is on.
  const TPMKTagWriterSlot *WriterWhenAPEv2Asked;
  // Runs once the tags around the audio are read, on a file class that found its stream (the
  // bitrates that count the audio alone); null: nothing to do.
  void (*AfterTagsAround)(TPMKAbstractFile &AFile, const TPMKTagSet &ATags) = nullptr;
  TPMKChapterForm Chapters = TPMKChapterForm::None;

  // Upper-case extension without the full stop, e.g. "MP3".
  bool HasExtension(const QString &AExtension) const;
  // "*.MP3;*.MP2": the row's patterns for the type filter.
  QString Patterns() const;
};

// Tag sets the rows share.
namespace TPMKTagCarriers {
inline constexpr TContainedTags APEv2AndID3v1 = {.ID3v1 = true, .APEv2 = true};
inline constexpr TContainedTags AroundTheAudio = {.ID3v2 = true, .ID3v1 = true, .APEv2 = true, .Lyrics3v2 = true};
} // namespace TPMKTagCarriers

// Orders the rows share.
namespace TPMKTagOrders {
inline constexpr TPMKTagSource ID3v2ThenAPEv2[] = {TPMKTagSource::ID3v2ThenAPEv2};
// The tags around the audio of an MPEG file: ID3v2 and APEv2, then Lyrics3v2 and ID3v1.
inline constexpr TPMKTagSource AroundTheAudio[] = {TPMKTagSource::ID3v2ThenAPEv2, TPMKTagSource::Lyrics3,
                                                   TPMKTagSource::ID3v1};
inline constexpr TPMKTagSource Vorbis[] = {TPMKTagSource::Vorbis};
inline constexpr TPMKTagSource M4A[] = {TPMKTagSource::M4A};
inline constexpr TPMKTagSource ASF[] = {TPMKTagSource::ASF};
inline constexpr TPMKTagSource WAVE[] = {TPMKTagSource::WAVE};
} // namespace TPMKTagOrders
