/*
 * Maps each common property of the abstract property getter to the M4A item that holds it, by item
 * key, and returns the value through a small set of private lookups. Most text properties read one
 * key. A few read a second key when the first is empty. Track and disc numbers each read one pair
 * item, and the MusicBrainz and AcoustID values read free-form items by description. The iterator
 * is held twice: once through the base class, and once as FM4AIterator for the M4A-only lookups.
 */
#pragma once

#include "PMKM4ATagIteratorUnit.h"

// The common properties from the items of an M4A tag.
class TPMKAudioFileM4APropertyGetter : public TPMKAudioFileAbstractPropertyGetter {
public:
  // Every private lookup dereferences FM4AIterator, so AIterator must be non-null and stay valid
  // while the getter is used.
  explicit TPMKAudioFileM4APropertyGetter(TM4ATagIterator *AIterator)
      : TPMKAudioFileAbstractPropertyGetter(AIterator), FM4AIterator(AIterator) {}

  QString GetArtist() override { return Text("\xA9" "ART"); }
  QString GetTitle() override { return Text("\xA9" "nam"); }
  QString GetISRC() override { return Text("ISRC"); }
  QString GetAlbum() override { return Text("\xA9" "alb"); }
  QString GetComment() override { return Text("\xA9" "cmt"); }
  QString GetGenre() override { return Text("\xA9" "gen"); }
  QString GetLyrics() override { return Text("\xA9" "lyr"); }
  QString GetFeaturedArtist() override { return Text("feat"); }
  QString GetSubtitle() override { return Text("tit3"); }
  // The second key is read only when the first is missing or empty: an empty aART with alba set to
  // "X" gives "X".
  QString GetAlbumArtist() override { return Texts("aART", "alba"); }
  QString GetRemix() override { return Text("remx"); }
  QString GetArtistSortOrder() override { return Texts("soar", "arso"); }
  QString GetAlbumSortOrder() override { return Texts("soal", "also"); }
  QString GetTitleSortOrder() override { return Texts("sonm", "tiso"); }
  QString GetBandOrchestra() override { return Text("orch"); }
  QString GetBiography() override { return Text("biog"); }
  QString GetBPM() override;
  QString GetComposer() override { return Text("\xA9" "wrt"); }
  QString GetConductor() override { return Text("cond"); }
  QString GetCopyright() override { return Text("\xA9" "cpy"); }
  QString GetEncodedBy() override { return Text("\xA9" "enc"); }
  QString GetLyricist() override { return Text("lyrt"); }
  QString GetMood() override { return Text("mood"); }
  QString GetOriginalFilename() override { return Text("orfn"); }
  QString GetPreference() override { return Text("pref"); }
  QString GetPublisher() override { return Text("labl"); }
  QString GetSituation() override { return Text("situ"); }
  QString GetStudio() override { return Text("stud"); }
  QString GetTempo() override { return Text("temp"); }
  QString GetOriginalTitle() override { return Text("otit"); }
  QString GetOriginalArtist() override { return Text("\xA9" "ope"); }
  QString GetArtistURL() override { return Text("aurl"); }
  QString GetAudioFileURL() override { return Text("surl"); }
  QString GetOriginalLyricist() override { return Text("olyr"); }
  QString GetLanguage() override { return Text("mlng"); }
  QString GetPartOfSeries() override { return Text("pose"); }
  QString GetSubtracks() override { return Text("sutr"); }
  // Each of these getters does its own lookup, so the current and total values of trkn come from
  // two separate reads of the same item.
  qint32 GetCurrentTrack() override { return Pair("trkn").Current; }
  qint32 GetTotalTrack() override { return Pair("trkn").Total; }
  qint32 GetCurrentCD() override { return Pair("disk").Current; }
  qint32 GetTotalCD() override { return Pair("disk").Total; }
  qint32 GetRating() override;
  qint32 GetObscure() override { return Integer("obsc"); }
  qint32 GetReleaseType() override;
  // An absent or wrong-kind qual item gives -1 from Integer, which is raised to 0 here; GetObscure
  // has no such clamp and returns -1 in that case.
  qint32 GetQuality() override { return std::max(Integer("qual"), 0); }
  QString GetAlbumSubtitle() override { return Text("astt"); }
  QString GetAlbumID() override { return Text("agui"); }
  QString GetMedia() override { return Text("tmed"); }
  QString GetSoftwareSettings() override { return Text("\xA9" "too"); }
  QString GetAlbumArtistSortOrder() override { return Text("soaa"); }
  QString GetCustomTagField1() override { return Text("mcf1"); }
  QString GetCustomTagField2() override { return Text("mcf2"); }
  QString GetCustomTagField3() override { return Text("mcf3"); }
  QString GetCustomTagField4() override { return Text("mcf4"); }
  QString GetCustomTagField5() override { return Text("mcf5"); }
  QString GetInitialKey() override { return Text("tkey"); }
  QString GetContentGroupDescription() override { return Text("\xA9" "grp"); }
  QString GetCommercialURL() override { return Text("curl"); }
  QString GetRadioStationURL() override { return Text("rurl"); }
  QString GetPublisherURL() override { return Text("purl"); }
  QString GetTIPL() override;
  QString GetTMCL() override;
  QString GetOwner() override { return Text("owne"); }
  QString GetProducedNotice() override { return Text("pron"); }
  QString GetCatalogNumber() override { return Text("cat#"); }
  QString GetMultipleArtists() override { return Text("muar"); }
  TPMKAudioFileDateRecord GetOriginalRecordingDate() override { return Date("oyer"); }
  TPMKAudioFileDateRecord GetRecordingDate() override { return Date("\xA9" "day"); }
  // No item is read for the tagging time; the result is always an empty record.
  TPMKAudioFileDateRecord GetTaggingTime() override { return {}; }
  TPMKAudioFileDateRecord GetReleaseDate() override { return Date("rely"); }
  QString GetPUID() override { return Text("puid"); }
  // These four descriptions match the ones ConvertFieldsToM4ATag writes. "Acoustid Id" is read but
  // never written by that function.
  QString GetMusicBrainzArtistID() override { return Custom("MusicBrainz Artist Id"); }
  QString GetMusicBrainzAlbumID() override { return Custom("MusicBrainz Album Id"); }
  QString GetMusicBrainzRecordingID() override { return Custom("MusicBrainz Track Id"); }
  QString GetAcoustIDFingerprint() override { return Custom("Acoustid Fingerprint"); }
  QString GetAcoustID() override { return Custom("Acoustid Id"); }
  // No item is read; the result is always empty.
  QString GetAccurateRipId() override { return {}; }

private:
  // The first item of the key (ignoring case); its empty value when it is absent or of another kind.
  QString Text(const char *AKey) const;
  QString Texts(const char *AFirst, const char *ASecond) const;
  // -1 when the tag is empty, or the item is absent or not a 16-bit integer item.
  qint32 Integer(const char *AKey) const;
  // False when the tag is empty, or the item is absent or not a boolean item.
  bool Flag(const char *AKey) const;
  // A default record unless a track-number item is found, in which case its Current and Total are
  // returned.
  TPMKAudioFileTrackRecord Pair(const char *AKey) const;
  // The value of the first free-form item named exactly AName.
  QString Custom(const char *AName) const;
  // The text of the item, parsed by TPMKAudioFileHelper::GetDateItem.
  TPMKAudioFileDateRecord Date(const char *AKey) const;

  // The same object the base class holds, typed so that the M4A-only lookups can be reached.
  TM4ATagIterator *FM4AIterator;
};
