/*
 * Writes the audio file's common field values into a Vorbis comment tag. TextFields maps each text
 * field to one or more comment keys, and EmptiedKeys lists older spellings. Apply first blanks the
 * old keys, then writes the text fields by the table, then the track, disc, rating, numeric, date
 * and identifier comments, and last, when asked, pictures. Every write goes through
 * SetContentByKey, so it updates the first comment with that key or appends a new one.
 */
#include "PMKAudioFileVorbisFieldMapUnit.h"

#include "PMKAudioFileVorbisCommentTagUnit.h"

const std::vector<TVorbisTextFieldKeys> &TVorbisFieldMap::TextFields() {
  // The table is built once, on first use. A field with two keys gets the same value under both,
  // as AlbumArtist does. SetContentByKey ignores case, so the lower-case PUID key still finds a
  // comment read as MUSICIP_PUID.
  static const std::vector<TVorbisTextFieldKeys> List = {
      {"Title", {"TITLE"}},
      {"Artist", {"ARTIST"}},
      {"Album", {"ALBUM"}},
      {"Comment", {"COMMENT"}},
      {"Genre", {"GENRE"}},
      {"Lyrics", {"LYRICS"}},
      {"SubTitle", {"PART"}},
      {"AlbumArtist", {"ALBUM ARTIST", "ALBUMARTIST"}},
      {"Remix", {"VERSION"}},
      {"ArtistSortOrder", {"ARTISTSORT"}},
      {"AlbumSortOrder", {"ALBUMSORTORDER"}},
      {"TitleSortOrder", {"TITLESORTORDER"}},
      {"AlbumArtistSortOrder", {"ALBUMARTISTSORT"}},
      {"BandOrchestra", {"ENSEMBLE"}},
      {"Biography", {"BIOGRAPHY"}},
      {"BPM", {"BPM"}},
      {"Composer", {"COMPOSER"}},
      {"Conductor", {"CONDUCTOR"}},
      {"Copyright", {"COPYRIGHT"}},
      {"EncodedBy", {"ENCODED-BY", "ENCODED BY"}},
      {"Lyricist", {"LYRICIST"}},
      {"Mood", {"MOOD"}},
      {"OriginalFilename", {"ORIGINALFILENAME"}},
      {"Preference", {"PREFERENCE"}},
      {"Publisher", {"PUBLISHER", "ORGANIZATION"}},
      {"Situation", {"SITUATION"}},
      {"Studio", {"LOCATION"}},
      {"Tempo", {"TEMPO"}},
      {"OriginalTitle", {"ORIGINALTITLE"}},
      {"OriginalArtist", {"ORIGINALARTIST"}},
      {"OriginalLyricist", {"ORIGINALLYRICIST"}},
      {"ArtistURL", {"AUTHORURL"}},
      {"AudioFileURL", {"AUDIOFILEURL"}},
      {"CommercialURL", {"COMMERCIALURL"}},
      {"RadioStationURL", {"RADIOSTATIONURL"}},
      {"PublisherURL", {"PUBLISHERURL"}},
      {"Language", {"LANGUAGE"}},
      {"PartOfSeries", {"PART_OF_SERIES"}},
      {"Subtracks", {"M2_SUBTRACKS"}},
      {"AlbumSubtitle", {"ALBUMSUBTITLE"}},
      {"AlbumID", {"M2_ALBUM_GUID"}},
      {"Media", {"SOURCEMEDIA"}},
      {"SoftwareSettings", {"ENCODING"}},
      {"ContentGroupDescription", {"CONTENTGROUPDESCRIPTION"}},
      {"TIPL", {"INVOLVEDPEOPLES"}},
      {"TMCL", {"MUSICIANCREDITS"}},
      {"Owner", {"FILEOWNER"}},
      {"ProducedNotice", {"PRODUCEDNOTICE"}},
      {"MultipleArtists", {"M2_MULTIPLE_ARTISTS"}},
      {"CatalogNumber", {"LABELNO"}},
      {"ISRC", {"ISRC"}},
      {"InitialKey", {"INITIALKEY"}},
      {"PUID", {"musicip_puid"}},
      {"CustomTagField1", {"CUSTOM_1"}},
      {"CustomTagField2", {"CUSTOM_2"}},
      {"CustomTagField3", {"CUSTOM_3"}},
      {"CustomTagField4", {"CUSTOM_4"}},
      {"CustomTagField5", {"CUSTOM_5"}},
  };
  return List;
}

const std::vector<const char *> &TVorbisFieldMap::EmptiedKeys() {
  // These keys are only ever emptied, never created: Apply touches them only when the tag already
  // holds them.
  static const std::vector<const char *> List = {
      "M2_RELEASE_TYPE", "M2_OBSCURE", "M2_CUSTOM_1", "M2_CUSTOM_2", "M2_CUSTOM_3", "M2_CUSTOM_4", "M2_CUSTOM_5",
      "M2_TAGGING_TIME", "M2_QUALITY", "M2_PART_OF_SERIES", "ARTISTSORTORDER", "ALBUMARTISTSORTORDER"};
  return List;
}

void TVorbisFieldMap::Apply(const TVorbisCommonFields &AFields, TPMKAudioFileVorbisCommentTag &ATag,
                            bool ACopyOriginalFields, bool AWithPictures) {
  auto Set = [&](const char *AKey, const QString &AValue) { ATag.SetContentByKey(QLatin1String(AKey), AValue); };
  // Positive numbers as decimal text; anything else leaves the comment empty, so it is not written.
  auto Positive = [](qint32 AValue) { return AValue > 0 ? QString::number(AValue) : QString(); };

  for (const char *Key : EmptiedKeys())
    if (ATag.FieldByKey(QLatin1String(Key)))
      Set(Key, QString());
  for (const TVorbisTextFieldKeys &Row : TextFields()) {
    // qstrcmp compares the C strings by content, not by address.
    if (!ACopyOriginalFields && qstrcmp(Row.Field, "Subtracks") == 0)
      continue;
    // QHash::value gives an empty string for an absent field, which empties the comment.
    const QString Value = AFields.Texts.value(QLatin1String(Row.Field));
    for (const char *Key : Row.Keys)
      Set(Key, Value);
  }
  Set("M2_FEAT_ARTIST", TPMKAudioFileHelper::CompactFeaturedArtistString(AFields.FeaturedArtist));
  Set("TRACKNUMBER", TPMKAudioFileHelper::TrackItemToString(AFields.Track));
  // TRACKTOTAL is updated only where the file already uses it, while DISCTOTAL is always written.
  if (ATag.FieldByKey(QStringLiteral("TRACKTOTAL")))
    Set("TRACKTOTAL", Positive(AFields.Track.Total));
  Set("DISCNUMBER", TPMKAudioFileHelper::TrackItemToString(AFields.CD));
  Set("DISCTOTAL", Positive(AFields.CD.Total));
  // SetContentByKey also turns this into RATING; a lone number such as 204 gives RATING 4.
  Set("M2_RATING", AFields.PopularimeterList);
  // Obscure, release type and quality of 0 or below leave their comments empty.
  Set("OBSCURE", Positive(AFields.Obscure));
  Set("RELEASE_TYPE", Positive(AFields.ReleaseType));
  Set("QUALITY", Positive(AFields.Quality));
  Set("DATE", TPMKAudioFileHelper::GetDateTimeStringForSave(AFields.RecordingDate));
  Set("RELEASEYEAR", TPMKAudioFileHelper::GetDateTimeStringForSave(AFields.ReleaseDate));
  Set("ORIGYEAR", TPMKAudioFileHelper::GetDateTimeStringForSave(AFields.OriginalRecordingDate));
  Set("ACOUSTID_FINGERPRINT", AFields.AcoustIDFingerprint);
  Set("MUSICBRAINZ_ARTISTID", AFields.MusicBrainzArtistID);
  Set("MUSICBRAINZ_ALBUMID", AFields.MusicBrainzAlbumID);
  Set("MUSICBRAINZ_TRACKID", AFields.MusicBrainzRecordingID);
  // Pictures are appended after any the tag already holds; null entries are skipped.
  if (AWithPictures)
    for (const TPMKID3v2AttachedPictureField *P : AFields.Pictures)
      if (P)
        ATag.AddPictureFromAPIC(*P);
}
