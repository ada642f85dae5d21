/*
 * Writes the common model's values into a WMA attribute manager. A row table expanded from
 * SW_ASF_TEXT_ATTRIBUTES drives both the field lookup and the first pass of ApplyToManager, which
 * then writes the fixed attributes, the numbers and the dates, and replaces the pictures last.
 */
#include "ASFFieldMapUnit.h"

#include "PMKAudioFileID3v2AttachedPictureFrameUnit.h"
#include "WMAManagerManagedUnit.h"

namespace {

// Each X(Field, Attribute, Keep) becomes a row whose field name is the stringized token, so
// X(Artist, "Author", false) gives {"Artist", "Author", false}; rows keep the macro's order.
constexpr TASFAttributeRow Rows[] = {
#define SW_ASF_ROW(Field, Attribute, Keep) {#Field, Attribute, Keep},
    SW_ASF_TEXT_ATTRIBUTES(SW_ASF_ROW)
#undef SW_ASF_ROW
};

} // namespace

std::span<const TASFAttributeRow> TASFFieldMap::TextRows() { return Rows; }

QString TASFFieldMap::AttributeOfField(QByteArrayView AField) {
  // A linear, byte-for-byte, case-sensitive scan: "Artist" gives "Author", while "Track", written
  // apart from the rows, gives an empty string.
  for (const TASFAttributeRow &R : Rows)
    if (AField == QByteArrayView(R.Field))
      return QLatin1String(R.Attribute);
  return {};
}

void TASFFieldMap::ApplyToManager(const TASFFieldValues &AValues, TWMAManagerManaged &AManager) {
  // A field missing from Texts reads as an empty string, so a keep row leaves its attribute as it
  // is.
  const auto TextOf = [&](const char *AField) {
    const auto It = AValues.Texts.find(QByteArray(AField));
    return It == AValues.Texts.end() ? QString() : It->second;
  };
  for (const TASFAttributeRow &R : Rows)
    AManager.UpdateItem(QLatin1String(R.Attribute), TextOf(R.Field), R.Keep);
  AManager.UpdateItem(QStringLiteral("M2/FeaturedArtist"),
                      TPMKAudioFileHelper::CompactFeaturedArtistString(AValues.FeaturedArtist), false);
  AManager.UpdateItem(QStringLiteral("WM/TrackNumber"), TPMKAudioFileHelper::TrackItemToString(AValues.Track), false);
  AManager.UpdateItem(QStringLiteral("WM/PartOfSet"), TPMKAudioFileHelper::TrackItemToString(AValues.CD), false);

  const std::pair<const char *, qint32> Numbers[] = {{"M2/Rating", AValues.Rating},
                                                     {"M2/Obscure", AValues.Obscure},
                                                     {"M2/ReleaseType", AValues.ReleaseType},
                                                     {"M2/Quality", AValues.Quality}};
  for (const auto &[Name, Value] : Numbers) {
    // Zero removes the attribute instead of writing "0": Rating 153 writes "153", Rating 0 deletes
    // M2/Rating.
    if (Value != 0)
      AManager.UpdateItem(QLatin1String(Name), QString::number(Value), false);
    else
      AManager.RemoveAttribute(QLatin1String(Name));
  }

  const auto DateText = [](const TPMKAudioFileDateRecord &ADate) {
    return TPMKAudioFileHelper::GetDateTimeStringForSave(ADate);
  };
  AManager.UpdateItem(QStringLiteral("M2/RecordingYear"), DateText(AValues.RecordingDate), false);
  AManager.UpdateItem(QStringLiteral("WM/Year"), DateText(AValues.ReleaseDate), false);
  if (AManager.AttributeExists(QStringLiteral("M2/ReleaseYear")))
    AManager.UpdateItem(QStringLiteral("M2/ReleaseYear"), DateText(AValues.ReleaseDate), false);
  AManager.UpdateItem(QStringLiteral("WM/OriginalReleaseYear"), DateText(AValues.OriginalRecordingDate), false);
  // Both take the same "BPM" text that the row loop writes to WM/BeatsPerMinute.
  for (const char *Name : {"MM/BPM", "WM/BPM"})
    if (AManager.AttributeExists(QLatin1String(Name)))
      AManager.UpdateItem(QLatin1String(Name), TextOf("BPM"), false);

  // Cleared first so the pictures replace the old ones instead of adding to them; null entries are
  // skipped.
  AManager.ClearAPIC();
  for (const TPMKID3v2AttachedPictureField *P : AValues.Pictures)
    if (P)
      AManager.AddPictureFromAPIC(*P);
}
