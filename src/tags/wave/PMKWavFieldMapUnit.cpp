/*
 * Pairs each common field with the INFO identifier it is written under, optionally with a
 * conversion, a flag and a companion field. Rows exposes the table, and KeyOfField searches it for
 * one field. Apply hands it to the shared writer together with two callbacks bound to one
 * TPMKWavTag: one tests for existing text and one stores a value. Row order matters, because the
 * first row for a field is the one KeyOfField reports.
 */
#include "PMKWavFieldMapUnit.h"

#include "PMKWavTagUnit.h"

#include <cstring>

namespace {

using C = TPMKFieldConversion;

// CurrentTrack has two rows. TRKN carries a "track/total" text with TotalTrack as the companion,
// and ITRK carries a plain decimal only when positive. SBTR is written only when original fields
// are copied.
constexpr TPMKFieldKeyRow Table[] = {
    {"Title", "INAM"},
    {"Artist", "IART"},
    {"Album", "IPRD"},
    {"Comment", "ICMT"},
    {"Genre", "IGNR"},
    {"Lyrics", "LYRI"},
    {TPMKFieldSource::FeaturedArtist, "FTAR", C::FeaturedArtist},
    {"SubTitle", "SUBT"},
    {"AlbumArtist", "IAAR"},
    {"Remix", "REMX"},
    {"ArtistSortOrder", "ARTS"},
    {"AlbumSortOrder", "ALBS"},
    {"TitleSortOrder", "TITS"},
    {"AlbumArtistSortOrder", "AARS"},
    {"BandOrchestra", "BAOR"},
    {"Biography", "BIOG"},
    {"BPM", "IBPM"},
    {"Composer", "IMUS"},
    {"Conductor", "COND"},
    {"Copyright", "ICOP"},
    {"EncodedBy", "ITCH"},
    {"Lyricist", "IWRI"},
    {"Mood", "MOOD"},
    {"OriginalFilename", "ORFN"},
    {"Preference", "PREF"},
    {"Publisher", "ICMS"},
    {"Situation", "SITU"},
    {"Studio", "ISTD"},
    {"Tempo", "TMPO"},
    {"OriginalTitle", "ORTI"},
    {"OriginalArtist", "ORAR"},
    {"OriginalLyricist", "OLYR"},
    {"ArtistURL", "WART"},
    {"AudioFileURL", "WAFL"},
    {"CommercialURL", "WCOM"},
    {"RadioStationURL", "WRST"},
    {"PublisherURL", "WPUB"},
    {"Language", "ILNG"},
    {"PartOfSeries", "PAOS"},
    {"Subtracks", "SBTR", C::Text, frOnlyWithCopyOriginal},
    {"AlbumSubtitle", "ALSU"},
    {"AlbumID", "ALBI"},
    {"Media", "IMED"},
    {"SoftwareSettings", "ISFT"},
    {"ContentGroupDescription", "CGDE"},
    {"TIPL", "TIPL"},
    {"TMCL", "TMCL"},
    {"Owner", "OWNE"},
    {"ProducedNotice", "IPRO"},
    {"MultipleArtists", "MART"},
    {"CatalogNumber", "CATN"},
    {"ISRC", "ISRC"},
    {"InitialKey", "TKEY"},
    {"PUID", "PUID"},
    {"CustomTagField1", "MCF1"},
    {"CustomTagField2", "MCF2"},
    {"CustomTagField3", "MCF3"},
    {"CustomTagField4", "MCF4"},
    {"CustomTagField5", "MCF5"},
    {"CurrentTrack", "TRKN", C::TrackText, frNone, "TotalTrack"},
    {"CurrentTrack", "ITRK", C::DecimalWhenPositive},
    {"CurrentCD", "DISC", C::TrackText, frNone, "TotalCD"},
    {"Rating", "IRTD", C::Decimal},
    {"Obscure", "OBSC", C::Decimal},
    {"ReleaseType", "RELT", C::Decimal},
    {"Quality", "QUAL", C::Decimal},
    {"RecordingDate", "RECY", C::DateText},
    {"ReleaseDate", "ICRD", C::DateText},
    {"OriginalRecordingDate", "ORGY", C::DateText},
};

} // namespace

// The table is handed out as a whole, so the writer sees the rows in this order.
TPMKFieldKeyTable TPMKWavFieldMap::Rows() { return Table; }

// This is an exact, case-sensitive comparison of the field names, and AField must not be null
// because strcmp reads it. For example, "CurrentTrack" returns "TRKN" from the first matching row,
// while "TotalTrack" has no row of its own and gives an empty array.
QByteArray TPMKWavFieldMap::KeyOfField(const char *AField) {
  for (const TPMKFieldKeyRow &R : Table)
    if (std::strcmp(R.Field, AField) == 0)
      return R.Key;
  return {};
}

void TPMKWavFieldMap::Apply(const TPMKCommonFieldValues &AValues, TPMKWavTag &ATag, bool ACopyOriginalFields) {
  // The first callback tells the writer whether ATag already has non-empty text under a key. The
  // second stores a value through SetContentByKey, which replaces the first matching item or
  // appends one.
  TPMKFieldMapWriter::Apply(
      Table, AValues, ACopyOriginalFields,
      [&](const QByteArray &AKey) { return !ATag.GetContentByKey(QString::fromLatin1(AKey)).isEmpty(); },
      [&](const QByteArray &AKey, const QString &AValue) {
        // An empty value empties an item the tag has and adds none.
        if (!AValue.isEmpty() || ATag.FieldByKey(QString::fromLatin1(AKey)))
          ATag.SetContentByKey(QString::fromLatin1(AKey), AValue);
      });
}
