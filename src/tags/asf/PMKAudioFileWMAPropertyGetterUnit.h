/*
 * Answers the abstract property getter's questions for an ASF tag by mapping each property to one
 * attribute name and reading that attribute through the iterator it was given. Most getters pass a
 * fixed name to Text. Track and disc numbers go through Pair, a few M2 values through
 * TextAsInteger, and dates turn the attribute text into a date record with the static Date. The
 * iterator pointer is the class's only state, so every getter looks its attribute up afresh and
 * nothing is kept between calls.
 */
#pragma once

#include "PMKAudioFileAbstractTagTypesUnit.h"

#include <QStringList>

// A forward declaration is enough because the class only stores and passes a pointer to the
// iterator.
class TWMATagIterator;

// The common properties from ASF attributes, among them the names with the prefix "M2/".
class TPMKAudioFileWMAPropertyGetter : public TPMKAudioFileAbstractPropertyGetter {
public:
  // The iterator is kept as given in FWMAIterator and used by every lookup helper, so it has to
  // outlive this getter.
  explicit TPMKAudioFileWMAPropertyGetter(TWMATagIterator *AIterator);

  QString GetArtist() override;
  QString GetTitle() override { return Text("Title"); }
  QString GetISRC() override { return Text("WM/ISRC"); }
  QString GetAlbum() override { return Text("WM/AlbumTitle"); }
  QString GetComment() override { return Text("Description"); }
  QString GetGenre() override { return Text("WM/Genre"); }
  QString GetLyrics() override { return Text("WM/Lyrics"); }
  QString GetFeaturedArtist() override { return Text("M2/FeaturedArtist"); }
  QString GetSubtitle() override { return Text("WM/SubTitle"); }
  QString GetAlbumArtist() override;
  // The remix property is stored under "WM/ModifiedBy" and the lyricist below under "WM/Writer",
  // so attribute names do not follow property names.
  QString GetRemix() override { return Text("WM/ModifiedBy"); }
  QString GetArtistSortOrder() override { return Text("WM/ArtistSortOrder"); }
  QString GetAlbumSortOrder() override { return Text("WM/AlbumSortOrder"); }
  QString GetTitleSortOrder() override { return Text("WM/TitleSortOrder"); }
  QString GetBandOrchestra() override { return Text("M2/BandOrchestra"); }
  QString GetBiography() override { return Text("M2/Biography"); }
  QString GetBPM() override;
  QString GetComposer() override { return Text("WM/Composer"); }
  QString GetConductor() override { return Text("WM/Conductor"); }
  QString GetCopyright() override { return Text("Copyright"); }
  QString GetEncodedBy() override { return Text("WM/EncodedBy"); }
  QString GetLyricist() override { return Text("WM/Writer"); }
  QString GetMood() override { return Text("WM/Mood"); }
  QString GetOriginalFilename() override { return Text("WM/OriginalFilename"); }
  QString GetPreference() override { return Text("M2/Preference"); }
  QString GetPublisher() override { return Text("WM/Publisher"); }
  QString GetSituation() override { return Text("M2/Situation"); }
  QString GetStudio() override { return Text("M2/Studio"); }
  QString GetTempo() override { return Text("M2/Tempo"); }
  // The original title is read from the original album title attribute.
  QString GetOriginalTitle() override { return Text("WM/OriginalAlbumTitle"); }
  QString GetOriginalArtist() override { return Text("WM/OriginalArtist"); }
  QString GetArtistURL() override { return Text("WM/AuthorURL"); }
  QString GetAudioFileURL() override { return Text("WM/AudioFileURL"); }
  QString GetOriginalLyricist() override { return Text("WM/OriginalLyricist"); }
  QString GetLanguage() override { return Text("WM/Language"); }
  QString GetPartOfSeries() override { return Text("M2/PartOfSeries"); }
  QString GetSubtracks() override { return Text("M2/Subtracks"); }
  // Both track getters read the same attribute and each parses it again; they differ only in which
  // half of the pair they return.
  qint32 GetCurrentTrack() override { return Pair("WM/TrackNumber").Current; }
  qint32 GetTotalTrack() override { return Pair("WM/TrackNumber").Total; }
  // Disc numbers use the same split: a "WM/PartOfSet" of "2/3" gives current CD 2 and total CD 3.
  qint32 GetCurrentCD() override { return Pair("WM/PartOfSet").Current; }
  qint32 GetTotalCD() override { return Pair("WM/PartOfSet").Total; }
  qint32 GetRating() override;
  // These M2 values go through TextAsInteger rather than Number, which only reads value fields.
  qint32 GetObscure() override { return TextAsInteger("M2/Obscure"); }
  qint32 GetReleaseType() override { return TextAsInteger("M2/ReleaseType"); }
  qint32 GetQuality() override { return TextAsInteger("M2/Quality"); }
  QString GetAlbumSubtitle() override { return Text("WM/SetSubTitle"); }
  QString GetAlbumID() override { return Text("M2/AlbumGUID"); }
  QString GetMedia() override { return Text("WM/Media"); }
  QString GetSoftwareSettings() override { return Text("WM/EncodingSettings"); }
  // The attribute name "M2/AlbumArtistSo" is used exactly as written; Text ignores only letter
  // case.
  QString GetAlbumArtistSortOrder() override { return Text("M2/AlbumArtistSo"); }
  QString GetCustomTagField1() override { return Text("M2/Custom1"); }
  QString GetCustomTagField2() override { return Text("M2/Custom2"); }
  QString GetCustomTagField3() override { return Text("M2/Custom3"); }
  QString GetCustomTagField4() override { return Text("M2/Custom4"); }
  QString GetCustomTagField5() override { return Text("M2/Custom5"); }
  QString GetInitialKey() override { return Text("WM/InitialKey"); }
  QString GetContentGroupDescription() override { return Text("WM/ContentGroupDescription"); }
  QString GetCommercialURL() override { return Text("CopyrightURL"); }
  QString GetRadioStationURL() override { return Text("M2/RadioStationURL"); }
  QString GetPublisherURL() override { return Text("M2/PublisherURL"); }
  QString GetTIPL() override;
  QString GetTMCL() override;
  QString GetOwner() override { return Text("M2/FileOwner"); }
  QString GetProducedNotice() override { return Text("M2/ProducedNotice"); }
  QString GetCatalogNumber() override { return Text("M2/Catalog"); }
  QString GetMultipleArtists() override;
  // Each date getter fetches the text first, so an absent attribute hands Date whatever Text
  // returns for it.
  TPMKAudioFileDateRecord GetOriginalRecordingDate() override { return Date(Text("WM/OriginalReleaseYear")); }
  TPMKAudioFileDateRecord GetRecordingDate() override { return Date(Text("M2/RecordingYear")); }
  TPMKAudioFileDateRecord GetTaggingTime() override { return Date(Text("M2/TaggingTime")); }
  TPMKAudioFileDateRecord GetReleaseDate() override;
  QString GetPUID() override { return Text("MusicIP/PUID"); }
  // These names contain a space, as in "Artist Id", and must match the stored attribute apart from
  // letter case.
  QString GetMusicBrainzArtistID() override { return Text("MusicBrainz/Artist Id"); }
  QString GetMusicBrainzAlbumID() override { return Text("MusicBrainz/Album Id"); }
  QString GetMusicBrainzRecordingID() override { return Text("MusicBrainz/Track Id"); }
  QString GetAcoustIDFingerprint() override { return Text("Acoustid/Fingerprint"); }
  QString GetAcoustID() override { return Text("Acoustid/Id"); }
  QString GetAccurateRipId() override { return Text("AccurateRipDiscID"); }

private:
  // The content of the first field of that name (ignoring case) when it is a text field.
  QString Text(const char *AName) const;
  // The value of the first field of that name when it is a value field; -1 otherwise.
  qint32 Number(const char *AName) const;
  // A text or a number split into current and total ("7/12").
  TPMKAudioFileTrackRecord Pair(const char *AName) const;
  // Every field of that name in list order.
  QStringList All(const char *AName) const;
  qint32 TextAsInteger(const char *AName) const;
  // Static because it works only on text that was already fetched and needs no iterator.
  static TPMKAudioFileDateRecord Date(const QString &AText);

  // This class never deletes it; it is the single source for every lookup helper.
  TWMATagIterator *FWMAIterator;
};
