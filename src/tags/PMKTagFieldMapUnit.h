#pragma once

#include "PMKAudioFileHelperUnit.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>
#include <span>

// One row of a tag format's key table: which field of the common model is written under which
// key of the format when a tag is rebuilt from the model, and how its value becomes the text.
// Fields are named as the audio file object names its getters ("Title", "CurrentTrack", ...);
// a few rows name a source that is no single field (see TPMKFieldSource).
enum class TPMKFieldConversion : quint8 {
  Text,                // the field's text as read
  TrackText,           // Field and Field2 as a track text, "3/12" (TrackItemToString)
  Decimal,             // an integer field as decimal text
  DecimalWhenPositive, // as Decimal, but only when above 0; nothing is written otherwise
  DateText,            // a date field as the date text for saving (GetDateTimeStringForSave)
  FeaturedArtist,      // the featured artist's command, "|" and artist; empty without an artist
  Popularimeters,      // every popularimeter of the ID3v2 tag as "e-mail=rating", joined by ";"
};

enum TPMKFieldRowFlag : quint8 {
  frNone = 0,
  frOnlyWithCopyOriginal = 1, // written only when the writer keeps the original fields
  frID3v2Only = 2,            // read from the ID3v2 tag alone, not by the tag priority
  frOnlyWhenPresent = 4,      // written only when the tag being rebuilt already holds the key
};

struct TPMKFieldKeyRow {
  const char *Field;
  const char *Key;
  TPMKFieldConversion Conversion = TPMKFieldConversion::Text;
  quint8 Flags = frNone;
  const char *Field2 = nullptr; // the total of a track pair
};

// Sources of rows that are no field of their own.
namespace TPMKFieldSource {
inline constexpr const char *FeaturedArtist = "FeaturedArtist"; // the featured-artist record
inline constexpr const char *Popularimeters = "Popularimeters"; // the ID3v2 tag's POPM frames
} // namespace TPMKFieldSource

using TPMKFieldKeyTable = std::span<const TPMKFieldKeyRow>;

// The values of the common fields a tag is rebuilt from, as the audio file object resolves them
// by its tag priority. Keyed by field name; an absent text is empty, an absent number -1.
struct TPMKCommonFieldValues {
  QHash<QString, QString> Texts;   // Title ... CustomTagField5; AcoustID_ID, MusicBrainz... from ID3v2 alone
  QHash<QString, qint32> Numbers;  // CurrentTrack, TotalTrack, CurrentCD, TotalCD, Rating, Obscure, ...
  QHash<QString, TPMKAudioFileDateRecord> Dates; // RecordingDate, ReleaseDate, OriginalRecordingDate
  TPMKFeaturedArtistRecord FeaturedArtist;
  QString PopularimeterList; // every ID3v2 popularimeter as "e-mail=rating", joined by ";"
};

// Writes AValues into a tag by a key table. AHasKey tells whether the tag holds a value under a
// key (rows written only then); ASet stores a text under a key (an empty text empties an item).
class TPMKFieldMapWriter {
public:
  TPMKFieldMapWriter() = delete;

  static void Apply(TPMKFieldKeyTable ARows, const TPMKCommonFieldValues &AValues, bool ACopyOriginalFields,
                    const std::function<bool(const QByteArray &)> &AHasKey,
                    const std::function<void(const QByteArray &, const QString &)> &ASet);
  // The text a row writes; nullopt when the row writes nothing.
  static std::optional<QString> Text(const TPMKFieldKeyRow &ARow, const TPMKCommonFieldValues &AValues);
};
