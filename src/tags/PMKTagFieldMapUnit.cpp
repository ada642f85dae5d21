/*
 * Turns one row of a key table into the text it writes, by its conversion, and applies a whole
 * table in order, skipping rows its flags exclude and passing each produced text to ASet.
 */
#include "PMKTagFieldMapUnit.h"

std::optional<QString> TPMKFieldMapWriter::Text(const TPMKFieldKeyRow &ARow, const TPMKCommonFieldValues &AValues) {
  const QString Field = QLatin1String(ARow.Field);
  // Absent numbers read as -1.
  auto Number = [&](const char *AName) { return AValues.Numbers.value(QLatin1String(AName), -1); };
  switch (ARow.Conversion) {
  case TPMKFieldConversion::Text:
    return AValues.Texts.value(Field);
  case TPMKFieldConversion::TrackText:
    // Without Field2 the total is -1, so only the current number is written.
    return TPMKAudioFileHelper::TrackItemToString({Number(ARow.Field), ARow.Field2 ? Number(ARow.Field2) : -1});
  case TPMKFieldConversion::Decimal:
    // Absent and negative numbers write "0".
    return QString::number(qMax(0, Number(ARow.Field)));
  case TPMKFieldConversion::DecimalWhenPositive:
    // Nothing, not even an empty text, reaches ASet, so an existing item is left as it is.
    if (Number(ARow.Field) <= 0)
      return std::nullopt;
    return QString::number(Number(ARow.Field));
  case TPMKFieldConversion::DateText:
    return TPMKAudioFileHelper::GetDateTimeStringForSave(AValues.Dates.value(Field));
  case TPMKFieldConversion::FeaturedArtist:
    return TPMKAudioFileHelper::CompactFeaturedArtistString(AValues.FeaturedArtist);
  case TPMKFieldConversion::Popularimeters:
    return AValues.PopularimeterList;
  }
  return std::nullopt;
}

void TPMKFieldMapWriter::Apply(TPMKFieldKeyTable ARows, const TPMKCommonFieldValues &AValues, bool ACopyOriginalFields,
                               const std::function<bool(const QByteArray &)> &AHasKey,
                               const std::function<void(const QByteArray &, const QString &)> &ASet) {
  for (const TPMKFieldKeyRow &R : ARows) {
    if ((R.Flags & frOnlyWithCopyOriginal) && !ACopyOriginalFields)
      continue;
    const QByteArray Key(R.Key);
    if ((R.Flags & frOnlyWhenPresent) && !AHasKey(Key))
      continue;
    // Empty texts are passed on too, so a row with an absent value empties its item.
    if (const std::optional<QString> T = Text(R, AValues))
      ASet(Key, *T);
  }
}
