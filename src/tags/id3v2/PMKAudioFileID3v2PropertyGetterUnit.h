/*
 * Declares the ID3v2 property getter. Each override names the frame, user text description or
 * comment description that holds its property, and Chain sets the fallback order wherever several
 * places are read. Most string properties are one-line lookups here; those that need parsing or
 * translation are implemented out of line. Every lookup goes through the iterator passed to the
 * constructor.
 */
#pragma once

#include "PMKAudioFileAbstractTagTypesUnit.h"

class TID3v2TagIterator;

// The common properties from an ID3v2 tag: which frame, user text or comment holds each one.
class TPMKAudioFileID3v2PropertyGetter : public TPMKAudioFileAbstractPropertyGetter {
public:
  // The iterator goes to the base class and is also kept here for ID3v2 lookups, so it must stay
  // valid while the getter is used.
  explicit TPMKAudioFileID3v2PropertyGetter(TID3v2TagIterator *AIterator);

  // The owner that marks MusicBrainz recording identifiers in UFID frames.
  static constexpr const char *MusicBrainzOwner = "http://musicbrainz.org";

  QString GetArtist() override { return Frame("TPE1"); }
  QString GetTitle() override { return Frame("TIT2"); }
  QString GetISRC() override { return Frame("TSRC"); }
  QString GetAlbum() override { return Frame("TALB"); }
  // The program's own frames first, then the standard comment frame other programs show.
  QString GetComment() override { return Chain({Txxx("Comment"), Txxx("#Morvat Comment"), Comm("")}); }
  QString GetGenre() override;
  QString GetLyrics() override;
  QString GetFeaturedArtist() override { return Txxx("#Morvat Featured Artist"); }
  QString GetSubtitle() override { return Frame("TIT3"); }
  // Three user text descriptions are read in order, and the first non-empty one wins.
  QString GetAlbumArtist() override {
    return Chain({Txxx("AlbumArtist"), Txxx("Album Artist"), Txxx("#Morvat2 AlbumArtist")});
  }
  QString GetRemix() override { return Frame("TPE4"); }
  QString GetArtistSortOrder() override { return Frame("TSOP"); }
  QString GetAlbumSortOrder() override { return Frame("TSOA"); }
  QString GetTitleSortOrder() override { return Frame("TSOT"); }
  QString GetBandOrchestra() override { return Frame("TPE2"); }
  QString GetBiography() override { return Comm("MusicMatch_Bio"); }
  QString GetBPM() override { return Frame("TBPM"); }
  QString GetComposer() override { return Frame("TCOM"); }
  QString GetConductor() override { return Frame("TPE3"); }
  QString GetCopyright() override { return Frame("TCOP"); }
  QString GetEncodedBy() override { return Frame("TENC"); }
  QString GetLyricist() override { return Frame("TEXT"); }
  // The standard mood frame is read before the comment.
  QString GetMood() override { return Chain({Frame("TMOO"), Comm("MusicMatch_Mood")}); }
  QString GetOriginalFilename() override { return Frame("TOFN"); }
  // A user text frame with this description wins even when empty; only its absence falls back to
  // the comment.
  QString GetPreference() override { return TxxxElseComm("PREFERENCE", "MusicMatch_Preference"); }
  QString GetPublisher() override { return Frame("TPUB"); }
  QString GetSituation() override { return TxxxElseComm("SITUATION", "MusicMatch_Situation"); }
  QString GetStudio() override { return Frame("TSTU"); }
  QString GetTempo() override { return TxxxElseComm("TEMPO", "MusicMatch_Tempo"); }
  QString GetOriginalTitle() override { return Frame("TOAL"); }
  QString GetOriginalArtist() override { return Frame("TOPE"); }
  QString GetArtistURL() override { return Url("WOAR"); }
  QString GetAudioFileURL() override { return Url("WOAF"); }
  QString GetOriginalLyricist() override { return Frame("TOLY"); }
  QString GetLanguage() override { return Frame("TLAN"); }
  QString GetPartOfSeries() override { return Chain({Txxx("PartOfSeries"), Txxx("#Morvat2 PartOfSeries")}); }
  QString GetSubtracks() override { return Txxx("#Morvat2 MixTag"); }
  // Track and disc numbers are split out of TRCK and TPOS.
  qint32 GetCurrentTrack() override;
  qint32 GetTotalTrack() override;
  qint32 GetCurrentCD() override;
  qint32 GetTotalCD() override;
  // The raw rating of the first popularimeter, or 0 when there is none.
  qint32 GetRating() override;
  qint32 GetObscure() override;
  qint32 GetReleaseType() override;
  // A comment text mapped to 1 to 5, or 0.
  qint32 GetQuality() override;
  QString GetAlbumSubtitle() override { return Frame("TSST"); }
  QString GetAlbumID() override { return Txxx("#Morvat AlbumID"); }
  QString GetMedia() override { return Frame("TMED"); }
  QString GetSoftwareSettings() override { return Frame("TSSE"); }
  // The user text frame is read before TSO2.
  QString GetAlbumArtistSortOrder() override { return Chain({Txxx("#Morvat Album Artist Sort Order"), Frame("TSO2")}); }
  // Each reads a user text frame first, then a comment, for numbers 1 to 5.
  QString GetCustomTagField1() override { return Custom(1); }
  QString GetCustomTagField2() override { return Custom(2); }
  QString GetCustomTagField3() override { return Custom(3); }
  QString GetCustomTagField4() override { return Custom(4); }
  QString GetCustomTagField5() override { return Custom(5); }
  QString GetInitialKey() override { return Frame("TKEY"); }
  QString GetContentGroupDescription() override { return Frame("TIT1"); }
  QString GetCommercialURL() override { return Url("WCOM"); }
  QString GetRadioStationURL() override { return Url("WORS"); }
  QString GetPublisherURL() override { return Url("WPUB"); }
  // These list frames pass through LineList, one piece per line.
  QString GetTIPL() override { return LineList(Frame("TIPL")); }
  QString GetTMCL() override { return LineList(Frame("TMCL")); }
  QString GetOwner() override { return Frame("TOWN"); }
  QString GetProducedNotice() override { return Frame("TPRO"); }
  // The same description makes IsNative false for that comment.
  QString GetCatalogNumber() override { return Comm("Catalog Number"); }
  QString GetMultipleArtists() override { return Txxx("#Morvat Multiple Artists"); }
  TPMKAudioFileDateRecord GetOriginalRecordingDate() override;
  TPMKAudioFileDateRecord GetRecordingDate() override;
  TPMKAudioFileDateRecord GetTaggingTime() override;
  TPMKAudioFileDateRecord GetReleaseDate() override;
  QString GetPUID() override { return Txxx("MusicIP PUID"); }
  QString GetMusicBrainzArtistID() override { return Txxx("MusicBrainz Artist Id"); }
  QString GetMusicBrainzAlbumID() override { return Txxx("MusicBrainz Album Id"); }
  QString GetMusicBrainzRecordingID() override;
  QString GetAcoustIDFingerprint() override { return Txxx("Acoustid Fingerprint"); }
  QString GetAcoustID() override { return Txxx("Acoustid Id"); }
  QString GetAccurateRipId() override { return Txxx("AccurateRipDiscID"); }

  // "(17)(18)" becomes "Rock, Techno"; a text not starting with "(" stays as it is.
  static QString TranslateGenre(const QString &AText);
  // Returns the text unchanged.
  static QString TranslateMedia(const QString &AText) { return AText; }
  // NUL-separated pieces become lines.
  static QString LineList(const QString &AText);

private:
  // Content of the text or user text frame with this key, or empty.
  QString Frame(const char *AKey) const;
  // URL of the web frame with this key, or empty.
  QString Url(const char *AKey) const;
  // Content of the user text frame found by description, or empty.
  QString Txxx(const char *ADescription) const;
  // Content of the comment found by description, or empty.
  QString Comm(const char *ADescription) const;
  QString TxxxElseComm(const char *ADescription, const char *ACommDescription) const;
  QString Custom(int ANumber) const;
  // The first non-empty string of the list, or empty when all are empty.
  static QString Chain(std::initializer_list<QString> ASources);

  // The same pointer the base class receives.
  TID3v2TagIterator *FID3v2Iterator;
};
