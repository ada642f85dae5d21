#pragma once

// The text fields of the audio file object: how each is read and where its setter writes it.
// X(Name, getter operation, Lyrics3v2 key, ID3v1 key, restriction, frame kind, frame key)
//   restriction: 0 none, 1 no WAVE candidate, 2 no WAVE or M4A candidate.
//   frame kind: Text, URL, TXXX, COMM, USLT, Lines (CR LF stored as NUL), MusicBrainz, Comment (the
//   program's TXXX frame and the standard comment frame).
#define SW_PMK_TEXT_FIELDS(X)                                                                            \
  X(Title, GetTitle, "ETT", "Title", 0, Text, "TIT2")                                                     \
  X(Artist, GetArtist, "EAR", "Artist", 0, Text, "TPE1")                                                  \
  X(Album, GetAlbum, "EAL", "Album", 0, Text, "TALB")                                                     \
  X(Comment, GetComment, "INF", "Comment", 0, Comment, "Comment")                                         \
  X(Genre, GetGenre, nullptr, "Genre", 0, Text, "TCON")                                                   \
  X(Lyrics, GetLyrics, "LYR", nullptr, 0, USLT, "USLT")                                                   \
  X(SubTitle, GetSubtitle, nullptr, nullptr, 0, Text, "TIT3")                                             \
  X(AlbumArtist, GetAlbumArtist, nullptr, nullptr, 0, TXXX, "AlbumArtist")                                \
  X(MultipleArtists, GetMultipleArtists, nullptr, nullptr, 0, TXXX, "#Morvat Multiple Artists")           \
  X(Remix, GetRemix, nullptr, nullptr, 0, Text, "TPE4")                                                   \
  X(ISRC, GetISRC, nullptr, nullptr, 0, Text, "TSRC")                                                     \
  X(PUID, GetPUID, nullptr, nullptr, 0, TXXX, "MusicIP PUID")                                             \
  X(AlbumArtistSortOrder, GetAlbumArtistSortOrder, nullptr, nullptr, 0, TXXX, "#Morvat Album Artist Sort Order") \
  X(AlbumSortOrder, GetAlbumSortOrder, nullptr, nullptr, 0, Text, "TSOA")                                 \
  X(ArtistSortOrder, GetArtistSortOrder, nullptr, nullptr, 0, Text, "TSOP")                               \
  X(TitleSortOrder, GetTitleSortOrder, nullptr, nullptr, 0, Text, "TSOT")                                 \
  X(BandOrchestra, GetBandOrchestra, nullptr, nullptr, 0, Text, "TPE2")                                   \
  X(Biography, GetBiography, nullptr, nullptr, 0, COMM, "MusicMatch_Bio")                                 \
  X(BPM, GetBPM, nullptr, nullptr, 0, Text, "TBPM")                                                       \
  X(Composer, GetComposer, nullptr, nullptr, 0, Text, "TCOM")                                             \
  X(Conductor, GetConductor, nullptr, nullptr, 0, Text, "TPE3")                                           \
  X(Copyright, GetCopyright, nullptr, nullptr, 0, Text, "TCOP")                                           \
  X(EncodedBy, GetEncodedBy, nullptr, nullptr, 0, Text, "TENC")                                           \
  X(Lyricist, GetLyricist, nullptr, nullptr, 0, Text, "TEXT")                                             \
  X(Mood, GetMood, nullptr, nullptr, 0, Text, "TMOO")                                                     \
  X(OriginalFilename, GetOriginalFilename, nullptr, nullptr, 0, Text, "TOFN")                             \
  X(Preference, GetPreference, nullptr, nullptr, 0, TXXX, "PREFERENCE")                                   \
  X(Publisher, GetPublisher, nullptr, nullptr, 0, Text, "TPUB")                                           \
  X(Situation, GetSituation, nullptr, nullptr, 0, TXXX, "SITUATION")                                      \
  X(Studio, GetStudio, nullptr, nullptr, 0, Text, "TSTU")                                                 \
  X(Tempo, GetTempo, nullptr, nullptr, 0, TXXX, "TEMPO")                                                  \
  X(Media, GetMedia, nullptr, nullptr, 0, Text, "TMED")                                                   \
  X(SoftwareSettings, GetSoftwareSettings, nullptr, nullptr, 0, Text, "TSSE")                             \
  X(OriginalTitle, GetOriginalTitle, nullptr, nullptr, 0, Text, "TOAL")                                   \
  X(OriginalArtist, GetOriginalArtist, nullptr, nullptr, 0, Text, "TOPE")                                 \
  X(OriginalLyricist, GetOriginalLyricist, nullptr, nullptr, 0, Text, "TOLY")                             \
  X(ArtistURL, GetArtistURL, nullptr, nullptr, 0, URL, "WOAR")                                            \
  X(AudioFileURL, GetAudioFileURL, nullptr, nullptr, 0, URL, "WOAF")                                      \
  X(CommercialURL, GetCommercialURL, nullptr, nullptr, 0, URL, "WCOM")                                    \
  X(RadioStationURL, GetRadioStationURL, nullptr, nullptr, 0, URL, "WORS")                                \
  X(PublisherURL, GetPublisherURL, nullptr, nullptr, 0, URL, "WPUB")                                      \
  X(AlbumSubtitle, GetAlbumSubtitle, nullptr, nullptr, 0, Text, "TSST")                                   \
  X(Language, GetLanguage, nullptr, nullptr, 0, Text, "TLAN")                                             \
  X(PartOfSeries, GetPartOfSeries, nullptr, nullptr, 0, TXXX, "PartOfSeries")                             \
  X(Subtracks, GetSubtracks, nullptr, nullptr, 0, TXXX, "#Morvat2 MixTag")                                \
  X(InitialKey, GetInitialKey, nullptr, nullptr, 0, Text, "TKEY")                                         \
  X(ContentGroupDescription, GetContentGroupDescription, nullptr, nullptr, 0, Text, "TIT1")               \
  X(Owner, GetOwner, nullptr, nullptr, 0, Text, "TOWN")                                                   \
  X(ProducedNotice, GetProducedNotice, nullptr, nullptr, 0, Text, "TPRO")                                 \
  X(CatalogNumber, GetCatalogNumber, nullptr, nullptr, 0, COMM, "Catalog Number")                         \
  X(TIPL, GetTIPL, nullptr, nullptr, 0, Lines, "TIPL")                                                    \
  X(TMCL, GetTMCL, nullptr, nullptr, 0, Lines, "TMCL")                                                    \
  X(MusicBrainzRecordingID, GetMusicBrainzRecordingID, nullptr, nullptr, 1, MusicBrainz, "MusicBrainz Recording Id") \
  X(MusicBrainzAlbumID, GetMusicBrainzAlbumID, nullptr, nullptr, 1, TXXX, "MusicBrainz Album Id")         \
  X(MusicBrainzArtistID, GetMusicBrainzArtistID, nullptr, nullptr, 1, TXXX, "MusicBrainz Artist Id")      \
  X(AcoustID_ID, GetAcoustID, nullptr, nullptr, 1, TXXX, "Acoustid Id")                                   \
  X(AcoustID_Fingerprint, GetAcoustIDFingerprint, nullptr, nullptr, 1, TXXX, "Acoustid Fingerprint")      \
  X(AccurateRipId, GetAccurateRipId, nullptr, nullptr, 2, TXXX, "AccurateRipDiscID")                      \
  X(FeaturedArtistText, GetFeaturedArtist, nullptr, nullptr, 0, TXXX, "#Morvat Featured Artist")          \
  X(AlbumID, GetAlbumID, nullptr, nullptr, 0, TXXX, "#Morvat AlbumID")

// Integer fields: X(Name, getter operation, absent value)
#define SW_PMK_NUMBER_FIELDS(X)                                                                          \
  X(CurrentTrack, GetCurrentTrack, -1)                                                                    \
  X(TotalTrack, GetTotalTrack, -1)                                                                        \
  X(CurrentCD, GetCurrentCD, -1)                                                                          \
  X(TotalCD, GetTotalCD, -1)                                                                              \
  X(Rating, GetRating, 0)                                                                                 \
  X(Obscure, GetObscure, 0)                                                                               \
  X(Quality, GetQuality, 0)                                                                               \
  X(ReleaseType, GetReleaseType, 0)

// Date fields: X(Name, getter operation, text frame)
#define SW_PMK_DATE_FIELDS(X)                                                                            \
  X(RecordingDate, GetRecordingDate, "TDRC")                                                              \
  X(ReleaseDate, GetReleaseDate, "TDRL")                                                                  \
  X(OriginalRecordingDate, GetOriginalRecordingDate, "TDOR")                                              \
  X(TaggingTime, GetTaggingTime, "TDTG")

// Custom fields are text read by the number rule: X(Name, getter operation, number)
#define SW_PMK_CUSTOM_FIELDS(X)                                                                          \
  X(CustomTagField1, GetCustomTagField1, 1)                                                               \
  X(CustomTagField2, GetCustomTagField2, 2)                                                               \
  X(CustomTagField3, GetCustomTagField3, 3)                                                               \
  X(CustomTagField4, GetCustomTagField4, 4)                                                               \
  X(CustomTagField5, GetCustomTagField5, 5)
