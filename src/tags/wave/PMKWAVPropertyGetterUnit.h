/*
 * Each getter returns one common tag property by reading a four-character WAVE INFO identifier
 * through four private readers. Text gives the raw item text, Pair splits a "current/total" text,
 * Number parses a decimal with a fallback, and Date builds a date record. The items come from the
 * tag iterator passed to the inherited constructor, which TPMKWavTag creates over its own item
 * list. Reading is therefore a lookup in the items the tag loaded or set. TPMKWavFieldMap writes
 * most of these identifiers back when the tag is rebuilt.
 */
#pragma once

#include "PMKAudioFileAbstractTagTypesUnit.h"

// The common properties from WAVE "INFO" items: standard INFO identifiers and the library's own.
class TPMKWavPropertyGetter : public TPMKAudioFileAbstractPropertyGetter {
public:
  using TPMKAudioFileAbstractPropertyGetter::TPMKAudioFileAbstractPropertyGetter;

  QString GetArtist() override { return Text("IART"); }
  QString GetTitle() override { return Text("INAM"); }
  QString GetISRC() override { return Text("ISRC"); }
  QString GetAlbum() override { return Text("IPRD"); }
  QString GetComment() override { return Text("ICMT"); }
  QString GetGenre() override { return Text("IGNR"); }
  QString GetLyrics() override { return Text("LYRI"); }
  QString GetFeaturedArtist() override { return Text("FTAR"); }
  QString GetSubtitle() override { return Text("SUBT"); }
  QString GetAlbumArtist() override { return Text("IAAR"); }
  QString GetRemix() override { return Text("REMX"); }
  QString GetArtistSortOrder() override { return Text("ARTS"); }
  QString GetAlbumSortOrder() override { return Text("ALBS"); }
  QString GetTitleSortOrder() override { return Text("TITS"); }
  QString GetBandOrchestra() override { return Text("BAOR"); }
  QString GetBiography() override { return Text("BIOG"); }
  QString GetBPM() override { return Text("IBPM"); }
  QString GetComposer() override { return Text("IMUS"); }
  QString GetConductor() override { return Text("COND"); }
  QString GetCopyright() override { return Text("ICOP"); }
  QString GetEncodedBy() override { return Text("ITCH"); }
  QString GetLyricist() override { return Text("IWRI"); }
  QString GetMood() override { return Text("MOOD"); }
  QString GetOriginalFilename() override { return Text("ORFN"); }
  QString GetPreference() override { return Text("PREF"); }
  QString GetPublisher() override { return Text("ICMS"); }
  QString GetSituation() override { return Text("SITU"); }
  QString GetStudio() override { return Text("ISTD"); }
  QString GetTempo() override { return Text("TMPO"); }
  QString GetOriginalTitle() override { return Text("ORTI"); }
  QString GetOriginalArtist() override { return Text("ORAR"); }
  QString GetArtistURL() override { return Text("WART"); }
  QString GetAudioFileURL() override { return Text("WAFL"); }
  QString GetOriginalLyricist() override { return Text("OLYR"); }
  QString GetLanguage() override { return Text("ILNG"); }
  QString GetPartOfSeries() override { return Text("PAOS"); }
  QString GetSubtracks() override { return Text("SBTR"); }
  // These two have no inline body, unlike the disc pair below; the field map writes the current
  // track under both TRKN and ITRK.
  qint32 GetCurrentTrack() override;
  qint32 GetTotalTrack() override;
  // Each of the two disc getters parses DISC on its own, so a text of "2/3" yields 2 here and 3 in
  // GetTotalCD.
  qint32 GetCurrentCD() override { return Pair("DISC").Current; }
  qint32 GetTotalCD() override { return Pair("DISC").Total; }
  // The second argument is the fallback. Rating and obscure use -1, while release type and quality
  // below use 0.
  qint32 GetRating() override { return Number("IRTD", -1); }
  qint32 GetObscure() override { return Number("OBSC", -1); }
  qint32 GetReleaseType() override { return Number("RELT", 0); }
  qint32 GetQuality() override { return Number("QUAL", 0); }
  QString GetAlbumSubtitle() override { return Text("ALSU"); }
  QString GetAlbumID() override { return Text("ALBI"); }
  QString GetMedia() override { return Text("IMED"); }
  QString GetSoftwareSettings() override { return Text("ISFT"); }
  QString GetAlbumArtistSortOrder() override { return Text("AARS"); }
  QString GetCustomTagField1() override { return Text("MCF1"); }
  QString GetCustomTagField2() override { return Text("MCF2"); }
  QString GetCustomTagField3() override { return Text("MCF3"); }
  QString GetCustomTagField4() override { return Text("MCF4"); }
  QString GetCustomTagField5() override { return Text("MCF5"); }
  QString GetInitialKey() override { return Text("TKEY"); }
  QString GetContentGroupDescription() override { return Text("CGDE"); }
  QString GetCommercialURL() override { return Text("WCOM"); }
  QString GetRadioStationURL() override { return Text("WRST"); }
  QString GetPublisherURL() override { return Text("WPUB"); }
  // TIPL and TMCL have no inline body; the field map writes them back under the identifiers "TIPL"
  // and "TMCL".
  QString GetTIPL() override;
  QString GetTMCL() override;
  QString GetOwner() override { return Text("OWNE"); }
  QString GetProducedNotice() override { return Text("IPRO"); }
  QString GetCatalogNumber() override { return Text("CATN"); }
  QString GetMultipleArtists() override { return Text("MART"); }
  // Each date property comes from one identifier turned into a date record by Date, declared
  // below.
  TPMKAudioFileDateRecord GetOriginalRecordingDate() override { return Date("ORGY"); }
  TPMKAudioFileDateRecord GetRecordingDate() override { return Date("RECY"); }
  TPMKAudioFileDateRecord GetTaggingTime() override { return Date("TDTG"); }
  TPMKAudioFileDateRecord GetReleaseDate() override { return Date("ICRD"); }
  QString GetPUID() override { return Text("PUID"); }
  // These identifiers-based IDs have no INFO item here, so each of these six getters returns an
  // empty string whatever the file holds.
  QString GetMusicBrainzArtistID() override { return {}; }
  QString GetMusicBrainzAlbumID() override { return {}; }
  QString GetMusicBrainzRecordingID() override { return {}; }
  QString GetAcoustIDFingerprint() override { return {}; }
  QString GetAcoustID() override { return {}; }
  QString GetAccurateRipId() override { return {}; }

private:
  // The text of the first item with this identifier (ignoring case); empty without one.
  QString Text(const char *AKey) const;
  // Current and total of a "3/12" text; -1 and -1 without the item.
  TPMKAudioFileTrackRecord Pair(const char *AKey) const;
  // AAbsent is the value a caller chooses for an item it does not find or cannot read as a number.
  qint32 Number(const char *AKey, qint32 AAbsent) const;
  TPMKAudioFileDateRecord Date(const char *AKey) const;
};
