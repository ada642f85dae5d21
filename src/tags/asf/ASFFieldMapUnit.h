#pragma once

#include "PMKAudioFileAbstractTagTypesUnit.h"
#include "PMKAudioFileHelperUnit.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <span>
#include <vector>

class TPMKID3v2AttachedPictureField;
class TWMAManagerManaged;

// The text fields of the common model and the ASF attribute each is written under:
// X(field name as the audio file object's field tables name it, attribute, keep). With keep, an
// empty value leaves an existing attribute as it is (identifiers read from the ID3v2 tag alone).
#define SW_ASF_TEXT_ATTRIBUTES(X)                                                                        \
  X(Title, "Title", false)                                                                                \
  X(Artist, "Author", false)                                                                              \
  X(Album, "WM/AlbumTitle", false)                                                                        \
  X(Comment, "Description", false)                                                                        \
  X(Genre, "WM/Genre", false)                                                                             \
  X(Lyrics, "WM/Lyrics", false)                                                                           \
  X(SubTitle, "WM/SubTitle", false)                                                                       \
  X(AlbumArtist, "WM/AlbumArtist", false)                                                                 \
  X(Remix, "WM/ModifiedBy", false)                                                                        \
  X(ArtistSortOrder, "WM/ArtistSortOrder", false)                                                         \
  X(AlbumSortOrder, "WM/AlbumSortOrder", false)                                                           \
  X(TitleSortOrder, "WM/TitleSortOrder", false)                                                           \
  X(AlbumArtistSortOrder, "M2/AlbumArtistSo", false)                                                      \
  X(BandOrchestra, "M2/BandOrchestra", false)                                                             \
  X(Biography, "M2/Biography", false)                                                                     \
  X(BPM, "WM/BeatsPerMinute", false)                                                                      \
  X(Composer, "WM/Composer", false)                                                                       \
  X(Conductor, "WM/Conductor", false)                                                                     \
  X(Copyright, "Copyright", false)                                                                        \
  X(EncodedBy, "WM/EncodedBy", false)                                                                     \
  X(Lyricist, "WM/Writer", false)                                                                         \
  X(Mood, "WM/Mood", false)                                                                               \
  X(OriginalFilename, "WM/OriginalFilename", false)                                                       \
  X(Preference, "M2/Preference", false)                                                                   \
  X(Publisher, "WM/Publisher", false)                                                                     \
  X(Situation, "M2/Situation", false)                                                                     \
  X(Studio, "M2/Studio", false)                                                                           \
  X(Tempo, "M2/Tempo", false)                                                                             \
  X(OriginalTitle, "WM/OriginalAlbumTitle", false)                                                        \
  X(OriginalArtist, "WM/OriginalArtist", false)                                                           \
  X(OriginalLyricist, "WM/OriginalLyricist", false)                                                       \
  X(ArtistURL, "WM/AuthorURL", false)                                                                     \
  X(AudioFileURL, "WM/AudioFileURL", false)                                                               \
  X(CommercialURL, "CopyrightURL", false)                                                                 \
  X(RadioStationURL, "M2/RadioStationURL", false)                                                         \
  X(PublisherURL, "M2/PublisherURL", false)                                                               \
  X(Language, "WM/Language", false)                                                                       \
  X(PartOfSeries, "M2/PartOfSeries", false)                                                               \
  X(Subtracks, "M2/Subtracks", false)                                                                     \
  X(AlbumSubtitle, "WM/SetSubTitle", false)                                                               \
  X(AlbumID, "M2/AlbumGUID", false)                                                                       \
  X(Media, "WM/Media", false)                                                                             \
  X(SoftwareSettings, "WM/EncodingSettings", false)                                                       \
  X(ContentGroupDescription, "WM/ContentGroupDescription", false)                                         \
  X(TIPL, "M2/IPL", false)                                                                                \
  X(TMCL, "M2/MCL", false)                                                                                \
  X(Owner, "M2/FileOwner", false)                                                                         \
  X(ProducedNotice, "M2/ProducedNotice", false)                                                           \
  X(MultipleArtists, "M2/MultipleArtists", false)                                                         \
  X(CatalogNumber, "M2/Catalog", false)                                                                   \
  X(ISRC, "WM/ISRC", false)                                                                               \
  X(InitialKey, "WM/InitialKey", false)                                                                   \
  X(PUID, "MusicIP/PUID", true)                                                                           \
  X(CustomTagField1, "M2/Custom1", false)                                                                 \
  X(CustomTagField2, "M2/Custom2", false)                                                                 \
  X(CustomTagField3, "M2/Custom3", false)                                                                 \
  X(CustomTagField4, "M2/Custom4", false)                                                                 \
  X(CustomTagField5, "M2/Custom5", false)                                                                 \
  X(AcoustID_Fingerprint, "Acoustid/Fingerprint", true)                                                   \
  X(MusicBrainzArtistID, "MusicBrainz/Artist Id", true)                                                   \
  X(MusicBrainzAlbumID, "MusicBrainz/Album Id", true)                                                     \
  X(MusicBrainzRecordingID, "MusicBrainz/Track Id", true)

struct TASFAttributeRow {
  const char *Field;
  const char *Attribute;
  bool Keep;
};

// What the WMA writer takes from the common model, as values.
struct TASFFieldValues {
  // Text fields by their name in SW_ASF_TEXT_ATTRIBUTES; a field not given counts as empty.
  std::map<QByteArray, QString> Texts;
  TPMKFeaturedArtistRecord FeaturedArtist;
  TPMKAudioFileTrackRecord Track;
  TPMKAudioFileTrackRecord CD;
  qint32 Rating = 0;
  qint32 Obscure = 0;
  qint32 ReleaseType = 0;
  qint32 Quality = 0;
  TPMKAudioFileDateRecord RecordingDate;
  TPMKAudioFileDateRecord ReleaseDate;
  TPMKAudioFileDateRecord OriginalRecordingDate;
  std::vector<const TPMKID3v2AttachedPictureField *> Pictures; // borrowed
};

// The mapping between the common fields and the ASF attributes in the writing direction (the
// reading direction is the property getter).
class TASFFieldMap {
public:
  TASFFieldMap() = delete;

  static std::span<const TASFAttributeRow> TextRows();
  // The attribute a text field is written under; empty for a field without one.
  static QString AttributeOfField(QByteArrayView AField);
  // Updates the manager's attributes from AValues as the WMA writer does before it applies the
  // changes: every mapped attribute updated (added when missing), rating, obscure, release type
  // and quality written when not 0 and removed when 0, "M2/ReleaseYear", "MM/BPM" and "WM/BPM"
  // updated only when the file has them, the pictures replaced.
  static void ApplyToManager(const TASFFieldValues &AValues, TWMAManagerManaged &AManager);
};
