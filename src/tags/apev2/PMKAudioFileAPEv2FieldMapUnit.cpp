/*
 * Writes the common field values into an APEv2 tag by a constant table of rows. Each row pairs a
 * common field with an item key, a conversion and write rules. Apply first empties the older M2_
 * items listed in EmptiedFirst. It then hands the table to TPMKFieldMapWriter::Apply together with
 * two callbacks on the tag: one tells whether a key holds text, the other sets an item. KeyOfField
 * and Rows expose the same table to other code.
 */
#include "PMKAudioFileAPEv2FieldMapUnit.h"

#include "PMKAudioFileAPEv2TagUnit.h"

#include <cstring>

namespace {

using C = TPMKFieldConversion;

// Row order matters: KeyOfField returns the first row of a field, so "BPM" yields the key "BPM",
// never "MM/BPM" or "WM/BPM". Some fields go under keys of another name, such as Biography under
// "Bibliography" and Studio under "Record Location", which is where the APEv2 property getter
// reads them.
constexpr TPMKFieldKeyRow Table[] = {
    {"Title", "Title"},
    {"Artist", "Artist"},
    {"Album", "Album"},
    {"Comment", "Comment"},
    {"Genre", "Genre"},
    {"Lyrics", "Lyrics"},
    {TPMKFieldSource::FeaturedArtist, "M2_FeaturedArtist", C::FeaturedArtist},
    {"SubTitle", "Subtitle"},
    {"AlbumArtist", "AlbumArtist"},
    {"Remix", "Remix"},
    {"ArtistSortOrder", "ArtistSortOrder"},
    {"AlbumSortOrder", "AlbumSortOrder"},
    {"TitleSortOrder", "TitleSortOrder"},
    {"AlbumArtistSortOrder", "AlbumArtistSort"},
    {"BandOrchestra", "BandOrchestra"},
    {"Biography", "Bibliography"},
    {"BPM", "BPM"},
    {"BPM", "MM/BPM", C::Text, frOnlyWhenPresent},
    {"BPM", "WM/BPM", C::Text, frOnlyWhenPresent},
    {"Composer", "Composer"},
    {"Conductor", "Conductor"},
    {"Copyright", "Copyright"},
    {"EncodedBy", "EncodedBy"},
    {"Lyricist", "Lyricist"},
    {"Mood", "Mood"},
    {"OriginalFilename", "OriginalFilename"},
    {"Preference", "Preference"},
    {"Publisher", "Publisher"},
    {"Situation", "Situation"},
    {"Studio", "Record Location"},
    {"Tempo", "Tempo"},
    {"OriginalTitle", "OriginalTitle"},
    {"OriginalArtist", "OriginalArtist"},
    {"OriginalLyricist", "OriginalLyricist"},
    {"ArtistURL", "ArtistURL"},
    {"AudioFileURL", "AudioFileURL"},
    {"CommercialURL", "CommercialURL"},
    {"RadioStationURL", "RadioStationURL"},
    {"PublisherURL", "PublisherURL"},
    {"Language", "Language"},
    {"PartOfSeries", "PartOfSeries"},
    {"Subtracks", "M2_Subtracks", C::Text, frOnlyWithCopyOriginal},
    {"AlbumSubtitle", "SetSubtitle"},
    {"AlbumID", "M2_AlbumGUID"},
    {"Media", "Media"},
    {"SoftwareSettings", "SoftwareSettings"},
    {"ContentGroupDescription", "ContentGroupDescription"},
    {"TIPL", "M2_TIPL"},
    {"TMCL", "M2_TMCL"},
    {"Owner", "FileOwner"},
    {"ProducedNotice", "ProducedNotice"},
    {"MultipleArtists", "M2_MultipleArtists"},
    {"CatalogNumber", "CatalogNumber"},
    {"InitialKey", "InitialKey"},
    {"PUID", "Musicip_Puid"},
    {"CustomTagField1", "Custom1"},
    {"CustomTagField2", "Custom2"},
    {"CustomTagField3", "Custom3"},
    {"CustomTagField4", "Custom4"},
    {"CustomTagField5", "Custom5"},
    {"CurrentTrack", "Track", C::TrackText, frNone, "TotalTrack"},
    {"CurrentCD", "CD", C::TrackText, frNone, "TotalCD"},
    {TPMKFieldSource::Popularimeters, "M2_Rating", C::Popularimeters},
    {"Obscure", "Obscure", C::Decimal},
    {"ReleaseType", "ReleaseType", C::Decimal},
    {"Quality", "Quality", C::Decimal},
    {"RecordingDate", "Year", C::DateText},
    {"ReleaseDate", "ReleaseYear", C::DateText},
    {"OriginalRecordingDate", "OriginalRecordingDate", C::DateText},
    {"AcoustID_ID", "Acoustid_Id", C::Text, frID3v2Only},
    {"MusicBrainzArtistID", "Musicbrainz_Artistid", C::Text, frID3v2Only},
    {"MusicBrainzAlbumID", "Musicbrainz_Albumid", C::Text, frID3v2Only},
    {"MusicBrainzRecordingID", "Musicbrainz_Trackid", C::Text, frID3v2Only},
};

// Every key here is the second key the APEv2 property getter reads for a field. An old value left
// under it would show through whenever the current key is empty, as an old "M2_Mood" would after
// Mood is cleared.
constexpr const char *EmptiedFirst[] = {
    "M2_Custom1",         "M2_Custom2",          "M2_Custom3",       "M2_Custom4",
    "M2_Custom5",         "M2_AlbumArtist",      "M2_AlbumArtistSO", "M2_AlbumSortOrder",
    "M2_ArtistSortOrder", "M2_ArtistURL",        "M2_AudioFileURL",  "M2_BandOrchestra",
    "M2_CatalogNumber",   "M2_CD",               "M2_CommercialURL", "M2_ContentGroupDescription",
    "M2_EncodedBy",       "M2_FileOwner",        "M2_Lyricist",      "M2_Lyrics",
    "M2_Media",           "M2_Mood",             "M2_Obscure",       "M2_OriginalFilename",
    "M2_OriginalArtist",  "M2_OriginalLyricist", "M2_OriginalRecordingDate",
    "M2_OriginalTitle",   "M2_PartOfSeries",     "M2_Preference",    "M2_ProducedNotice",
    "M2_PublisherURL",    "M2_Quality",          "M2_RadioStationURL", "M2_ReleaseType",
    "M2_ReleaseYear",     "M2_Remix",            "M2_SetSubtitle",   "M2_Situation",
    "M2_SoftwareSettings", "M2_Tempo",           "M2_TitleSortOrder"};

} // namespace

// Returns the same rows that Apply writes by.
TPMKFieldKeyTable TPMKAPEv2FieldMap::Rows() { return Table; }

// Exact, case-sensitive match on the field name; AField must be a valid C string.
QByteArray TPMKAPEv2FieldMap::KeyOfField(const char *AField) {
  for (const TPMKFieldKeyRow &R : Table)
    if (std::strcmp(R.Field, AField) == 0)
      return R.Key;
  return {};
}

std::span<const char *const> TPMKAPEv2FieldMap::KeysEmptiedFirst() { return EmptiedFirst; }

void TPMKAPEv2FieldMap::Apply(const TPMKCommonFieldValues &AValues, TPMKAPEv2Tag &ATag, bool ACopyOriginalFields) {
  auto Set = [&](const QByteArray &AKey, const QString &AValue) {
    // An empty value empties an item the tag has and adds none.
    if (!AValue.isEmpty() || ATag.FieldByKey(QString::fromLatin1(AKey)))
      ATag.SetContentByKey(QString::fromLatin1(AKey), AValue);
  };
  // Emptying goes through Set, so a legacy key the tag lacks is not added as an empty item.
  for (const char *Key : EmptiedFirst)
    Set(Key, QString());
  TPMKFieldMapWriter::Apply(
      Table, AValues, ACopyOriginalFields,
      [&](const QByteArray &AKey) { return !ATag.GetContentByKey(QString::fromLatin1(AKey)).isEmpty(); }, Set);
}
