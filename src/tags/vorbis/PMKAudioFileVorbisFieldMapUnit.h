#pragma once

#include "PMKAudioFileAbstractTagTypesUnit.h"
#include "PMKAudioFileHelperUnit.h"

#include <QHash>

#include <vector>

class TPMKAudioFileVorbisCommentTag;
class TPMKID3v2AttachedPictureField;

// The common fields a Vorbis comment tag is written from, as the audio file object resolves
// them. Texts are keyed by the audio file object's field names (Title, AlbumArtist,
// CustomTagField1, ...); an absent name is an empty value.
struct TVorbisCommonFields {
  QHash<QString, QString> Texts;
  TPMKAudioFileTrackRecord Track;
  TPMKAudioFileTrackRecord CD;
  qint32 Obscure = 0;
  qint32 ReleaseType = 0;
  qint32 Quality = 0;
  TPMKAudioFileDateRecord RecordingDate;
  TPMKAudioFileDateRecord ReleaseDate;
  TPMKAudioFileDateRecord OriginalRecordingDate;
  TPMKFeaturedArtistRecord FeaturedArtist;
  // Every popularimeter of the ID3v2 tag as e-mail=rating, joined by ";".
  QString PopularimeterList;
  // Read from the ID3v2 tag alone.
  QString AcoustIDFingerprint;
  QString MusicBrainzArtistID;
  QString MusicBrainzAlbumID;
  QString MusicBrainzRecordingID;
  // Written as PICTURE blocks; Ogg Vorbis takes none.
  std::vector<const TPMKID3v2AttachedPictureField *> Pictures;
};

// Which comment keys each text field is written under.
struct TVorbisTextFieldKeys {
  const char *Field;
  std::vector<const char *> Keys;
};

class TVorbisFieldMap {
public:
  TVorbisFieldMap() = delete;

  static const std::vector<TVorbisTextFieldKeys> &TextFields();
  // Keys emptied before the fields are written: the library's older spellings.
  static const std::vector<const char *> &EmptiedKeys();
  // Writes the fields into ATag by the table. Sub-tracks go only with ACopyOriginalFields;
  // TRACKTOTAL only when ATag already holds it; pictures only with AWithPictures (FLAC).
  static void Apply(const TVorbisCommonFields &AFields, TPMKAudioFileVorbisCommentTag &ATag, bool ACopyOriginalFields,
                    bool AWithPictures);
};
