/*
 * Maps each common property to one APEv2 item key, or to a current key followed by an older M2_
 * key that is read only when the first is empty. The getter keeps the tag's APEv2 iterator both as
 * the base class's iterator and with its own type, so it can reach ratings as well as items.
 * Number, date and track values are parsed from the item text, and missing items give empty text
 * or 0.
 */
#pragma once

#include "PMKAudioFileAPE2TypesUnit.h"

// The common properties from APE items, among them the keys with the prefix M2_.
class TPMKAudioFileAPEv2PropertyGetter : public TPMKAudioFileAbstractPropertyGetter {
public:
  // AIterator is passed on to the base class and also kept as TAPEv2TagIterator for FindRating and
  // the rating list.
  explicit TPMKAudioFileAPEv2PropertyGetter(TAPEv2TagIterator *AIterator)
      : TPMKAudioFileAbstractPropertyGetter(AIterator), FAPEv2Iterator(AIterator) {}

  QString GetArtist() override { return Key("Artist"); }
  QString GetTitle() override { return Key("Title"); }
  // Read only from M2_ISRC; an item keyed "ISRC" is not consulted.
  QString GetISRC() override { return Key("M2_ISRC"); }
  QString GetAlbum() override { return Key("Album"); }
  QString GetComment() override { return Key("Comment"); }
  QString GetGenre() override { return Key("Genre"); }
  // In each Keys pair the current key comes first. The M2_ key is one that
  // TPMKAPEv2FieldMap::Apply empties before it writes, so after a rebuild only the first key
  // carries the value.
  QString GetLyrics() override { return Keys("Lyrics", "M2_Lyrics"); }
  QString GetFeaturedArtist() override { return Key("M2_FeaturedArtist"); }
  QString GetSubtitle() override { return Key("Subtitle"); }
  QString GetAlbumArtist() override { return Keys("AlbumArtist", "M2_AlbumArtist"); }
  QString GetRemix() override { return Keys("Remix", "M2_Remix"); }
  QString GetArtistSortOrder() override { return Keys("ArtistSortOrder", "M2_ArtistSortOrder"); }
  QString GetAlbumSortOrder() override { return Keys("AlbumSortOrder", "M2_AlbumSortOrder"); }
  QString GetTitleSortOrder() override { return Keys("TitleSortOrder", "M2_TitleSortOrder"); }
  QString GetBandOrchestra() override { return Keys("BandOrchestra", "M2_BandOrchestra"); }
  // The common Biography is stored under the APE key "Bibliography".
  QString GetBiography() override { return Key("Bibliography"); }
  QString GetBPM() override;
  QString GetComposer() override { return Key("Composer"); }
  QString GetConductor() override { return Key("Conductor"); }
  QString GetCopyright() override { return Key("Copyright"); }
  QString GetEncodedBy() override { return Keys("EncodedBy", "M2_EncodedBy"); }
  QString GetLyricist() override { return Keys("Lyricist", "M2_Lyricist"); }
  QString GetMood() override { return Keys("Mood", "M2_Mood"); }
  QString GetOriginalFilename() override { return Keys("OriginalFilename", "M2_OriginalFilename"); }
  QString GetPreference() override { return Keys("Preference", "M2_Preference"); }
  QString GetPublisher() override { return Key("Publisher"); }
  QString GetSituation() override { return Keys("Situation", "M2_Situation"); }
  // Studio is kept in "Record Location", as in the field map row.
  QString GetStudio() override { return Key("Record Location"); }
  QString GetTempo() override { return Keys("Tempo", "M2_Tempo"); }
  QString GetOriginalTitle() override { return Keys("OriginalTitle", "M2_OriginalTitle"); }
  QString GetOriginalArtist() override { return Keys("OriginalArtist", "M2_OriginalArtist"); }
  QString GetArtistURL() override { return Keys("ArtistURL", "M2_ArtistURL"); }
  QString GetAudioFileURL() override { return Keys("AudioFileURL", "M2_AudioFileURL"); }
  QString GetOriginalLyricist() override { return Keys("OriginalLyricist", "M2_OriginalLyricist"); }
  QString GetLanguage() override { return Key("Language"); }
  QString GetPartOfSeries() override { return Keys("PartOfSeries", "M2_PartOfSeries"); }
  QString GetSubtracks() override;
  qint32 GetCurrentTrack() override;
  qint32 GetTotalTrack() override;
  qint32 GetCurrentCD() override;
  qint32 GetTotalCD() override;
  qint32 GetRating() override;
  // IntKeys treats 0 as absent, so a zero under the current key does not hide a non-zero M2_
  // value.
  qint32 GetObscure() override { return IntKeys("Obscure", "M2_Obscure"); }
  qint32 GetReleaseType() override { return IntKeys("ReleaseType", "M2_ReleaseType"); }
  qint32 GetQuality() override { return IntKeys("Quality", "M2_Quality"); }
  QString GetAlbumSubtitle() override { return Keys("SetSubtitle", "M2_SetSubtitle"); }
  // Only M2_AlbumGUID is read; the field map writes AlbumID under the same key.
  QString GetAlbumID() override { return Key("M2_AlbumGUID"); }
  QString GetMedia() override { return Keys("Media", "M2_Media"); }
  QString GetSoftwareSettings() override { return Keys("SoftwareSettings", "M2_SoftwareSettings"); }
  // The album artist sort order uses the current key "AlbumArtistSort" and the older
  // "M2_AlbumArtistSO".
  QString GetAlbumArtistSortOrder() override { return Keys("AlbumArtistSort", "M2_AlbumArtistSO"); }
  QString GetCustomTagField1() override { return Keys("Custom1", "M2_Custom1"); }
  QString GetCustomTagField2() override { return Keys("Custom2", "M2_Custom2"); }
  QString GetCustomTagField3() override { return Keys("Custom3", "M2_Custom3"); }
  QString GetCustomTagField4() override { return Keys("Custom4", "M2_Custom4"); }
  QString GetCustomTagField5() override { return Keys("Custom5", "M2_Custom5"); }
  QString GetInitialKey() override { return Key("InitialKey"); }
  QString GetContentGroupDescription() override { return Keys("ContentGroupDescription", "M2_ContentGroupDescription"); }
  QString GetCommercialURL() override { return Keys("CommercialURL", "M2_CommercialURL"); }
  QString GetRadioStationURL() override { return Keys("RadioStationURL", "M2_RadioStationURL"); }
  QString GetPublisherURL() override { return Keys("PublisherURL", "M2_PublisherURL"); }
  QString GetTIPL() override;
  QString GetTMCL() override;
  QString GetOwner() override { return Keys("FileOwner", "M2_FileOwner"); }
  QString GetProducedNotice() override { return Keys("ProducedNotice", "M2_ProducedNotice"); }
  QString GetCatalogNumber() override { return Keys("CatalogNumber", "M2_CatalogNumber"); }
  QString GetMultipleArtists() override { return Key("M2_MultipleArtists"); }
  TPMKAudioFileDateRecord GetOriginalRecordingDate() override {
    return Date(Keys("OriginalRecordingDate", "M2_OriginalRecordingDate"));
  }
  // The field map writes this date under "Year"; "Record Date" is read only when Year is empty.
  TPMKAudioFileDateRecord GetRecordingDate() override { return Date(Keys("Year", "Record Date")); }
  // M2_TaggingTime has no fallback key.
  TPMKAudioFileDateRecord GetTaggingTime() override { return Date(Key("M2_TaggingTime")); }
  TPMKAudioFileDateRecord GetReleaseDate() override { return Date(Keys("ReleaseYear", "M2_ReleaseYear")); }
  // These identifier keys are the ones the field map rows for PUID and the MusicBrainz IDs write.
  QString GetPUID() override { return Key("Musicip_Puid"); }
  QString GetMusicBrainzArtistID() override { return Key("Musicbrainz_Artistid"); }
  QString GetMusicBrainzAlbumID() override { return Key("Musicbrainz_Albumid"); }
  QString GetMusicBrainzRecordingID() override { return Key("Musicbrainz_Trackid"); }
  // The fingerprint and the AccurateRip disc ID have no row in the field map and are not in
  // KnownKeys, so IsCopyNeeded marks their items to be carried over on a rebuild.
  QString GetAcoustIDFingerprint() override { return Key("Acoustid_Fingerprint"); }
  QString GetAcoustID() override { return Key("Acoustid_Id"); }
  QString GetAccurateRipId() override { return Key("AccurateRipDiscID"); }

private:
  // The value of the first item with this key (ignoring case); empty without items.
  QString Key(const char *AKey) const;
  // The first key's value, or the second's when the first is empty.
  QString Keys(const char *AFirst, const char *ASecond) const;
  // The first key's integer unless it is 0 or unparsable, then the second key's; 0 when neither
  // holds a number.
  qint32 IntKeys(const char *AFirst, const char *ASecond) const;
  // Parses date text through TPMKAudioFileHelper::GetDateItem.
  static TPMKAudioFileDateRecord Date(const QString &AText);

  // The same object as the base class's iterator, kept with its APEv2 type.
  TAPEv2TagIterator *FAPEv2Iterator;
};
