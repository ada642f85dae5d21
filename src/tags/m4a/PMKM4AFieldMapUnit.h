#pragma once

#include "PMKAudioFileAbstractTagTypesUnit.h"

#include <QHash>

#include <vector>

class TM4ATag;
class TPMKID3v2AttachedPictureField;

// The values of the common fields that go into an M4A tag, as the tag writer reads them from
// the audio file object. Text fields are keyed by the field names of M4AFieldMap().
struct TM4ACommonFields {
  QHash<QByteArray, QString> Text;
  QString BPM; // decimal text; "tmpo" gets 0 when it is no number
  TPMKAudioFileTrackRecord Track;
  TPMKAudioFileTrackRecord CD;
  qint32 Rating = 0;
  qint32 Obscure = 0;
  qint32 ReleaseType = 0;
  qint32 Quality = 0;
  TPMKAudioFileDateRecord RecordingDate;
  TPMKAudioFileDateRecord ReleaseDate;
  TPMKAudioFileDateRecord OriginalRecordingDate;
  // Read from the ID3v2 tag alone.
  QString AcoustIDFingerprint;
  QString MusicBrainzArtistID;
  QString MusicBrainzAlbumID;
  QString MusicBrainzRecordingID;
  // The popularimeter frames in order: e-mail and rating.
  std::vector<std::pair<QString, qint32>> Popularimeters;
  // Borrowed; every ID3v2 picture.
  std::vector<const TPMKID3v2AttachedPictureField *> Pictures;
};

// One text field and the item key it is written under ("©" is the byte A9).
struct TM4ATextFieldMapping {
  const char *Field;
  const char *Key;
};

// The text fields in writing order: Title, Artist, Album, Comment, Genre, Lyrics, FeaturedArtist
// (the featured artist record as command, "|" and artist, empty without an artist), SubTitle,
// AlbumArtist, ..., CustomTagField1 to CustomTagField5. "Subtracks" is written only when the
// original fields are copied.
const std::vector<TM4ATextFieldMapping> &M4AFieldMap();

// Appends to ATag an item for every field of AFields by the mapping: the text fields, "tmpo",
// "trkn", "disk", "rati", the popularimeter list "m2ra", "obsc", "rtyp" (and "cpil" for the
// release types 5, 6 and 8), "qual", the dates, the four free-form identifiers (replacing an
// older item of the same name), and one "covr" item holding every picture. Call
// ATag.PrepareForSave() first so that no older item hides the new ones.
void ConvertFieldsToM4ATag(const TM4ACommonFields &AFields, TM4ATag &ATag, bool ACopyOriginalFields);
