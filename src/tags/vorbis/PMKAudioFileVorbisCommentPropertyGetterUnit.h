/*
 * Declares the Vorbis comment property getter, whose overrides are mostly one-line calls of Text
 * with an entry name from the static table, with numeric ones going through Number and dates
 * through Date. It keeps a typed pointer to the Vorbis iterator next to the one the base class
 * holds, so lookups can reach comment items and the rating list. Entries and ContentListsXML are
 * static and need no instance or loaded comments.
 */
#pragma once

#include "PMKAudioFileVorbisCommentTagTypesUnit.h"


// The common properties from Vorbis comments. Each property is answered from an ordered list of
// keys: the first key whose comment (looked up ignoring case) has content wins.
class TPMKAudioFileVorbisCommentPropertyGetter : public TPMKAudioFileAbstractPropertyGetter {
public:
  // The same iterator goes to the base and to FVorbisIterator; it must be non-null and outlive the
  // getter, since Key and GetRating dereference it on each call without a check.
  explicit TPMKAudioFileVorbisCommentPropertyGetter(TVorbisCommentTagIterator *AIterator)
      : TPMKAudioFileAbstractPropertyGetter(AIterator), FVorbisIterator(AIterator) {}

  // The properties with the keys they are read from, in the order of the XML list.
  struct TEntry {
    // Compared with strcmp by Text, so getters must spell it exactly, case and spaces included, as
    // in "Album Artist".
    const char *Name;
    // Tried in order by First; for Album Artist, "ALBUM ARTIST" beats "ALBUMARTIST" when both have
    // content.
    std::vector<const char *> Keys;
  };
  static const std::vector<TEntry> &Entries();
  // The key lists as XML: one entry per property, one field per key.
  static QString ContentListsXML();
  // Fills the out parameter with the same text ContentListsXML returns; the loaded comments play
  // no part.
  void GetContentLists(QString &AResult) const { AResult = ContentListsXML(); }

  // Each of these getters is a single Text lookup; renaming an entry in Entries without changing
  // the string here makes the getter return empty.
  QString GetArtist() override { return Text("Artist"); }
  QString GetTitle() override { return Text("Title"); }
  QString GetISRC() override { return Text("ISRC"); }
  QString GetAlbum() override { return Text("Album"); }
  QString GetComment() override { return Text("Comment"); }
  QString GetGenre() override { return Text("Genre"); }
  QString GetLyrics() override { return Text("Lyrics"); }
  // M2_FEAT_ARTIST has no entry in the table, so it is read directly and does not appear in
  // ContentListsXML.
  QString GetFeaturedArtist() override { return First({"M2_FEAT_ARTIST"}); }
  QString GetSubtitle() override { return Text("Subtitle"); }
  QString GetAlbumArtist() override { return Text("Album Artist"); }
  QString GetRemix() override { return Text("Remix"); }
  QString GetArtistSortOrder() override { return Text("Artist Sort Order"); }
  QString GetAlbumSortOrder() override { return Text("Album Sort Order"); }
  QString GetTitleSortOrder() override { return Text("Title Sort Order"); }
  QString GetBandOrchestra() override { return Text("Band/orchestra"); }
  QString GetBiography() override { return Text("Biography"); }
  QString GetBPM() override { return Text("BPM"); }
  QString GetComposer() override { return Text("Composer"); }
  QString GetConductor() override { return Text("Conductor"); }
  QString GetCopyright() override { return Text("Copyright"); }
  QString GetEncodedBy() override { return Text("Encoded By"); }
  QString GetLyricist() override { return Text("Lyricist"); }
  QString GetMood() override { return Text("Mood"); }
  QString GetOriginalFilename() override { return Text("Original Filename"); }
  QString GetPreference() override { return Text("Preference"); }
  QString GetPublisher() override { return Text("Publisher"); }
  QString GetSituation() override { return Text("Situation"); }
  QString GetStudio() override { return Text("Studio"); }
  QString GetTempo() override { return Text("Tempo"); }
  QString GetOriginalTitle() override { return Text("Original Title"); }
  QString GetOriginalArtist() override { return Text("Original Artist"); }
  QString GetArtistURL() override { return Text("Artist URL"); }
  QString GetAudioFileURL() override { return Text("Audio File URL"); }
  QString GetOriginalLyricist() override { return Text("Original Lyricist"); }
  QString GetLanguage() override { return Text("Language"); }
  QString GetPartOfSeries() override { return Text("Part Of Series"); }
  QString GetSubtracks() override { return Text("Subtracks"); }
  qint32 GetCurrentTrack() override;
  qint32 GetTotalTrack() override;
  qint32 GetCurrentCD() override;
  qint32 GetTotalCD() override;
  qint32 GetRating() override;
  qint32 GetObscure() override;
  // Release Type and Quality default to 0 when absent, while GetObscure uses -1.
  qint32 GetReleaseType() override { return Number("Release Type", 0); }
  qint32 GetQuality() override { return Number("Quality", 0); }
  QString GetAlbumSubtitle() override { return Text("Album Subtitle"); }
  QString GetAlbumID() override { return Text("Album ID"); }
  QString GetMedia() override { return Text("Media"); }
  QString GetSoftwareSettings() override { return Text("Software Settings"); }
  QString GetAlbumArtistSortOrder() override { return Text("Album Artist Sort Order"); }
  QString GetCustomTagField1() override { return Text("Custom 1"); }
  QString GetCustomTagField2() override { return Text("Custom 2"); }
  QString GetCustomTagField3() override { return Text("Custom 3"); }
  QString GetCustomTagField4() override { return Text("Custom 4"); }
  QString GetCustomTagField5() override { return Text("Custom 5"); }
  QString GetInitialKey() override { return Text("Initial Key"); }
  QString GetContentGroupDescription() override { return Text("Content Group Description"); }
  QString GetCommercialURL() override { return Text("Commercial URL"); }
  QString GetRadioStationURL() override { return Text("Radio Station URL"); }
  QString GetPublisherURL() override { return Text("Publisher URL"); }
  QString GetTIPL() override;
  QString GetTMCL() override;
  QString GetOwner() override { return Text("Owner"); }
  QString GetProducedNotice() override { return Text("Produced Notice"); }
  QString GetCatalogNumber() override { return Text("Catalog Number"); }
  QString GetMultipleArtists() override { return Text("Multiple Artists"); }
  // Dates are parsed by GetDateItem from the first non-empty key of the entry; Recording Year
  // reads DATE only.
  TPMKAudioFileDateRecord GetOriginalRecordingDate() override { return Date("Original Recording Year"); }
  TPMKAudioFileDateRecord GetRecordingDate() override { return Date("Recording Year"); }
  TPMKAudioFileDateRecord GetTaggingTime() override { return Date("Tagging Time"); }
  TPMKAudioFileDateRecord GetReleaseDate() override { return Date("Release Year"); }
  QString GetPUID() override { return Text("PUID"); }
  QString GetMusicBrainzArtistID() override { return Text("MusicBrainz Artists"); }
  QString GetMusicBrainzAlbumID() override { return Text("MusicBrainz Albums"); }
  QString GetMusicBrainzRecordingID() override { return Text("MusicBrainz Recording"); }
  QString GetAcoustIDFingerprint() override { return Text("AcoustID Fingerprint"); }
  QString GetAcoustID() override { return Text("AcoustID ID"); }
  QString GetAccurateRipId() override { return Text("AccurateRip Id"); }

private:
  // The content of the first comment with this key ignoring case; empty without one.
  QString Key(const char *AKey) const;
  // The first non-empty content among AKeys in their given order; empty when every key is empty or
  // absent.
  QString First(const std::vector<const char *> &AKeys) const;
  // The first content among the keys of the named entry.
  QString Text(const char *AEntry) const;
  // Parses the entry's text as an integer, giving AAbsent to StrToIntDef as its default.
  qint32 Number(const char *AEntry, qint32 AAbsent) const;
  TPMKAudioFileDateRecord Date(const char *AEntry) const;

  // The same object the base holds, kept with its Vorbis type so Count, Item, RatingCount and
  // Rating need no cast.
  TVorbisCommentTagIterator *FVorbisIterator;
};
