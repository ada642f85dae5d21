/*
 * Holds the table from common text field names to M4A item keys and writes a whole set of common
 * field values into an M4A tag with it. ConvertFieldsToM4ATag first writes every text row in table
 * order, then the integer, track, rating, date, free-form identifier and picture items. It ends by
 * rebuilding the tag iterator's picture and rating lists so that they reflect the items just
 * written. The table is built once, on the first call, and the same vector is returned to every
 * caller.
 */
#include "PMKM4AFieldMapUnit.h"

#include "PMKAudioFileHelperUnit.h"
#include "PMKM4ATagUnit.h"
#include "PMKTagTextUnit.h"

#include <QStringList>

// A function-local static, so the rows are built on the first call only and later calls return the
// same vector.
const std::vector<TM4ATextFieldMapping> &M4AFieldMap() {
  static const std::vector<TM4ATextFieldMapping> Rows = {
      {"Title", "\xA9" "nam"},
      {"Artist", "\xA9" "ART"},
      {"Album", "\xA9" "alb"},
      {"Comment", "\xA9" "cmt"},
      {"Genre", "\xA9" "gen"},
      {"Lyrics", "\xA9" "lyr"},
      {"FeaturedArtist", "feat"},
      {"SubTitle", "tit3"},
      {"AlbumArtist", "aART"},
      {"Remix", "remx"},
      {"ArtistSortOrder", "soar"},
      {"AlbumSortOrder", "soal"},
      {"TitleSortOrder", "sonm"},
      {"AlbumArtistSortOrder", "soaa"},
      {"BandOrchestra", "orch"},
      {"Biography", "biog"},
      {"Composer", "\xA9" "wrt"},
      {"Conductor", "cond"},
      {"Copyright", "\xA9" "cpy"},
      {"EncodedBy", "\xA9" "enc"},
      {"Lyricist", "lyrt"},
      {"Mood", "mood"},
      {"OriginalFilename", "orfn"},
      {"Preference", "pref"},
      {"Publisher", "labl"},
      {"Situation", "situ"},
      {"Studio", "stud"},
      {"Tempo", "temp"},
      {"OriginalTitle", "otit"},
      {"OriginalArtist", "\xA9" "ope"},
      {"OriginalLyricist", "olyr"},
      {"ArtistURL", "aurl"},
      {"AudioFileURL", "surl"},
      {"CommercialURL", "curl"},
      {"RadioStationURL", "rurl"},
      {"PublisherURL", "purl"},
      {"Language", "mlng"},
      {"PartOfSeries", "pose"},
      {"Subtracks", "sutr"},
      {"AlbumSubtitle", "astt"},
      {"AlbumID", "agui"},
      {"Media", "tmed"},
      {"SoftwareSettings", "\xA9" "too"},
      {"ContentGroupDescription", "\xA9" "grp"},
      {"TIPL", "tipl"},
      {"TMCL", "tmcl"},
      {"Owner", "owne"},
      {"ProducedNotice", "pron"},
      {"MultipleArtists", "muar"},
      {"CatalogNumber", "cat#"},
      {"ISRC", "ISRC"},
      {"InitialKey", "tkey"},
      {"PUID", "puid"},
      {"CustomTagField1", "mcf1"},
      {"CustomTagField2", "mcf2"},
      {"CustomTagField3", "mcf3"},
      {"CustomTagField4", "mcf4"},
      {"CustomTagField5", "mcf5"},
  };
  return Rows;
}

void ConvertFieldsToM4ATag(const TM4ACommonFields &AFields, TM4ATag &ATag, bool ACopyOriginalFields) {
  for (const TM4ATextFieldMapping &Row : M4AFieldMap()) {
    // Subtracks is the only row skipped, and only when the original fields are not copied. Every
    // other row is written even when AFields.Text lacks its field, and QHash::value then supplies
    // an empty string.
    if (!ACopyOriginalFields && qstrcmp(Row.Field, "Subtracks") == 0)
      continue;
    ATag.SetContentByKey(Row.Key, AFields.Text.value(Row.Field));
  }
  // BPM text that is not a number becomes 0. The 16-bit cast keeps only the low 16 bits, so 70000
  // is written as 4464.
  ATag.SetIntegerContentByKey("tmpo", qint16(TPMKTagText::StrToIntDef(AFields.BPM, 0)));
  ATag.SetTrackContentByKey("trkn", AFields.Track);
  ATag.SetTrackContentByKey("disk", AFields.CD);
  ATag.SetIntegerContentByKey("rati", qint16(AFields.Rating));
  // Each popularimeter becomes "e-mail=rating", and the entries are joined by ";". For example,
  // "x" with 196 and an empty e-mail with 64 give "x=196;=64", which is the form
  // TM4ATagIterator::ParseRatings splits again.
  QStringList Ratings;
  for (const auto &[EMail, Rating] : AFields.Popularimeters)
    Ratings.append(QStringLiteral("%1=%2").arg(EMail).arg(Rating));
  ATag.SetContentByKey("m2ra", Ratings.join(QLatin1Char(';')));
  ATag.SetIntegerContentByKey("obsc", qint16(AFields.Obscure));
  ATag.SetIntegerContentByKey("rtyp", qint16(AFields.ReleaseType));
  // Only release types 5, 6 and 8 write a cpil item here; the property getter maps a set cpil back
  // to the compilation type when rtyp is not positive.
  if (AFields.ReleaseType == 5 || AFields.ReleaseType == 6 || AFields.ReleaseType == 8)
    ATag.SetBooleanByKey("cpil", true);
  ATag.SetIntegerContentByKey("qual", qint16(AFields.Quality));
  // All three dates are turned into text by the same save helper and stored as plain text items.
  ATag.SetContentByKey("\xA9" "day", TPMKAudioFileHelper::GetDateTimeStringForSave(AFields.RecordingDate));
  ATag.SetContentByKey("rely", TPMKAudioFileHelper::GetDateTimeStringForSave(AFields.ReleaseDate));
  ATag.SetContentByKey("oyer", TPMKAudioFileHelper::GetDateTimeStringForSave(AFields.OriginalRecordingDate));

  // The entries point into AFields, so the array is valid only during this call. The names are the
  // free-form descriptions the M4A property getter looks up, and the recording ID is stored under
  // "MusicBrainz Track Id".
  const std::pair<const char *, const QString *> Identifiers[] = {
      {"Acoustid Fingerprint", &AFields.AcoustIDFingerprint},
      {"MusicBrainz Artist Id", &AFields.MusicBrainzArtistID},
      {"MusicBrainz Album Id", &AFields.MusicBrainzAlbumID},
      {"MusicBrainz Track Id", &AFields.MusicBrainzRecordingID},
  };
  // An empty identifier is skipped, so an item of that name is neither removed nor rewritten here.
  for (const auto &[Name, Value] : Identifiers) {
    if (Value->isEmpty())
      continue;
    // A new value replaces the older item of that name, which readers would find first.
    const QString Description = QLatin1String(Name);
    ATag.RemoveCustomItems(Description);
    ATag.SetCustomContentByKey(Description, *Value);
  }

  if (!AFields.Pictures.empty()) {
    // One "covr" item for all pictures: readers list the pictures of the first one only.
    auto Covers = std::make_unique<TPMKM4APictureContainerAtom>();
    for (const TPMKID3v2AttachedPictureField *P : AFields.Pictures)
      Covers->AddPictureFromAPIC(*P);
    // The unique_ptr is moved in, so the tag takes ownership of the container.
    ATag.AddItem(std::move(Covers));
  }
  // Rebuilds the iterator's picture and rating lists from its source items, so that the covr and
  // m2ra items written above appear in them.
  ATag.M4AIterator()->UpdateFieldLinks();
}
