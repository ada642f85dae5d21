#pragma once

#include "PMKAudioFileAbstractTagTypesUnit.h"
#include "PMKAudioFileFieldTableUnit.h"
#include "PMKAudioFileHelperUnit.h"
#include "PMKTagFieldMapUnit.h"
#include "SWSafeFileUnit.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

class TPMKID3v2AttachedPictureField;

// The tag blocks around the audio of an MPEG file (and of the other containers that carry
// their tags the same way), each as whole bytes; an empty block means no tag of that kind.
struct TPMKMPEGTagBlocks {
  QByteArray ID3v2;
  QByteArray APEv2;
  QByteArray Lyrics3v2;
  QByteArray ID3v1;
  bool operator==(const TPMKMPEGTagBlocks &) const = default;
};

// Where the tags around the audio lay when a file was read, and which file that was: a writer
// that cuts the file by these positions first checks that it is still that file.
struct TPMKTagLayout {
  qint64 AudioStart = 0; // the leading ID3v2 tag's size; 0 without one
  qint64 AudioEnd = 0;   // where the first trailing tag starts, or the file's size
  bool HasID3v2 = false;
  bool HasID3v1 = false;
  qint64 Lyrics3v2Start = -1; // -1: no Lyrics3v2 tag
  qint64 APEv2Start = -1;     // -1: no APEv2 tag
  TSWFileIdentity Identity;   // not valid: no file was read
};

// The tag cache files a write takes its tags from (empty: none of that kind).
struct TPMKTagCaches {
  QString ID3v2;
  QString ID3v1;
  QString Lyrics3v2;
  QString APEv2;
};

struct TPMKTagWriteOptions {
  // Clear a read-only attribute for the write and restore it afterwards.
  bool OverrideReadOnly = false;
  // Keep every field of the file's own tag that the new fields do not overwrite; otherwise only
  // the fields the format marks as copy needed stay.
  bool CopyOriginalFields = false;
  // Where a writer may put files of its own while it works.
  QString TempFolder;
};

// Every field a converting writer writes, as the field getters resolve them from the tag cache
// over the file's own tags.
struct TPMKTagFieldValues {
  // Text and custom fields that hold something, by their names in the field table ("Title",
  // "AlbumArtist", "CustomTagField1").
  QHash<QString, QString> Texts;
#define SW_PMK_VALUE_NUMBER(Name, Getter, Absent) qint32 Name = Absent;
  SW_PMK_NUMBER_FIELDS(SW_PMK_VALUE_NUMBER)
#undef SW_PMK_VALUE_NUMBER
#define SW_PMK_VALUE_DATE(Name, Getter, Key) TPMKAudioFileDateRecord Name;
  SW_PMK_DATE_FIELDS(SW_PMK_VALUE_DATE)
#undef SW_PMK_VALUE_DATE
  TPMKFeaturedArtistRecord FeaturedArtist;
  // The popularimeter frames in order: e-mail and rating.
  std::vector<std::pair<QString, qint32>> Popularimeters;
  // Read from the ID3v2 tag alone.
  QString AcoustID;
  QString AcoustIDFingerprint;
  QString MusicBrainzArtistID;
  QString MusicBrainzAlbumID;
  QString MusicBrainzRecordingID;
  // Every ID3v2 picture; borrowed, valid while the writer runs.
  std::vector<const TPMKID3v2AttachedPictureField *> Pictures;

  QString Text(const char *AName) const { return Texts.value(QLatin1String(AName)); }
  // The values as the tag formats' key tables take them (the identifiers of other services
  // from the ID3v2 tag alone).
  TPMKCommonFieldValues Common() const;
};

// What a container's writer is handed: the tags it writes, as values, and how to write them.
struct TPMKTagWriteRequest {
  QString Filename;
  // Writers of the tags around the audio: every block to write, byte for byte, and where the
  // audio lies in the file they replace.
  TPMKMPEGTagBlocks Blocks;
  TPMKTagLayout Layout;
  // Converting writers: the fields to write; null for writers of blocks.
  const TPMKTagFieldValues *Fields = nullptr;
  // The cache files the tags came from, for writers that place a cached block as it is.
  TPMKTagCaches Caches;
  TPMKTagWriteOptions Options;
};

// The fields a user names for one file: anything not named stays as the file holds it.
struct TPMKTagEdit {
  std::optional<QString> Title, Artist, Album, Genre, Comment;
  std::optional<qint32> Year, Track;
  // Every tag of the file goes; the named fields then make up the only tag.
  bool Clear = false;
  bool NamesAField() const { return Title || Artist || Album || Genre || Comment || Year || Track; }
};

// What the audio file object prepares for a writer.
enum class TPMKTagWriterInput : quint8 {
  // The tag blocks around the audio: the loaded file's blocks with the cached ones put in.
  Blocks,
  // The fields: the file is loaded, the tags it is not to keep are dropped, the ID3v2 cache is
  // loaded over it, and every field is read by the field getters.
  Fields
};

// A container's tag writer. Writers take values only: they never see the audio file object.
struct TPMKTagWriterSlot {
  // What "Writing %1 tags is not supported yet" names.
  const char *TagName;
  TPMKTagWriterInput Input;
  // Writes the request into its file; throws EPMKAudioFile when the file was not written. Null
  // while the writer does not exist.
  void (*Write)(const TPMKTagWriteRequest &ARequest);
  // Removes the container's own tag from a file; null while that is not possible.
  void (*ClearOwnTag)(const QString &AFilename, bool APreserveReplayGain);
  // Nothing is written while another program has the file open.
  bool RefuseWhenInUse;
  // Fields input: the file itself is not loaded, only the ID3v2 cache.
  bool FieldsFromCacheOnly;
  // Fields input: the file is loaded without its ID3v1 tag.
  bool LoadWithoutID3v1;
  // Fields input: the tags dropped before the cache is loaded, unless the original fields are
  // kept (ID3v2, ID3v1, Lyrics3v2, APEv2 and VorbisComments count).
  bool DropID3v1, DropAPEv2, DropVorbisComments;
  // Changes only the named fields in the file's own tag, every other item as it was; returns
  // notes for the user and throws EPMKAudioFile when the file was not written. Null: a field
  // edit goes through Write as a whole tag.
  QStringList (*EditFields)(const QString &AFilename, const TPMKTagEdit &AEdit) = nullptr;
};
