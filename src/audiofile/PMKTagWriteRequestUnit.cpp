/*
 * Builds the common field set the tag formats' key tables take from a converting writer's values:
 * the texts are copied, the five ID3v2-only identifiers are put into or taken out of them by name,
 * every number and date field goes in under its own name, and the popularimeter frames become one
 * string.
 */
#include "PMKTagWriteRequestUnit.h"

TPMKCommonFieldValues TPMKTagFieldValues::Common() const {
  TPMKCommonFieldValues C;
  C.Texts = Texts;
  const std::pair<const char *, const QString *> FromID3v2[] = {{"AcoustID_ID", &AcoustID},
                                                                {"AcoustID_Fingerprint", &AcoustIDFingerprint},
                                                                {"MusicBrainzArtistID", &MusicBrainzArtistID},
                                                                {"MusicBrainzAlbumID", &MusicBrainzAlbumID},
                                                                {"MusicBrainzRecordingID", &MusicBrainzRecordingID}};
  for (const auto &[Name, Value] : FromID3v2) {
    // An empty identifier removes any text of the same name, so Texts cannot supply a value the
    // ID3v2 tag does not hold.
    if (Value->isEmpty())
      C.Texts.remove(QLatin1String(Name));
    else
      C.Texts.insert(QLatin1String(Name), *Value);
  }
#define SW_PMK_COMMON_NUMBER(Name, Getter, Absent) C.Numbers.insert(QStringLiteral(#Name), Name);
  SW_PMK_NUMBER_FIELDS(SW_PMK_COMMON_NUMBER)
#undef SW_PMK_COMMON_NUMBER
#define SW_PMK_COMMON_DATE(Name, Getter, Key) C.Dates.insert(QStringLiteral(#Name), Name);
  SW_PMK_DATE_FIELDS(SW_PMK_COMMON_DATE)
#undef SW_PMK_COMMON_DATE
  C.FeaturedArtist = FeaturedArtist;
  QStringList Ratings;
  for (const auto &[Email, Rating] : Popularimeters)
    Ratings.append(QStringLiteral("%1=%2").arg(Email).arg(Rating));
  C.PopularimeterList = Ratings.join(QLatin1Char(';'));
  return C;
}
