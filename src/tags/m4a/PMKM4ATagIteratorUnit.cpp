/*
 * Rebuilds the iterator's derived lists from its source items: pictures from the first covr
 * picture container, and ratings parsed from every m2ra text item. ParseRatings reads the
 * "e-mail=rating;..." form that ConvertFieldsToM4ATag writes.
 */
#include "PMKM4ATagIteratorUnit.h"

#include "PMKTagTextUnit.h"

#include <QStringList>

void TM4ATagIterator::UpdateFieldLinks() {
  ClearAll();
  bool PicturesTaken = false;
  for (const auto &F : *FSourceList) {
    // Only the first covr item that is a picture container supplies pictures. A covr of another
    // kind leaves the flag unset, so a later container still counts.
    if (!PicturesTaken && F->Key() == "covr") {
      if (const auto *Covers = dynamic_cast<const TPMKM4APictureContainerAtom *>(F.get())) {
        for (int I = 0; I < Covers->PictureCount(); ++I)
          AddAPICFrame(Covers->Picture(I));
        PicturesTaken = true;
      }
    } else if (F->Key() == "m2ra") {
      if (const auto *Text = dynamic_cast<const TPMKAbstractTextField *>(F.get()))
        for (const TM4ARating &R : ParseRatings(Text->Content()))
          AddRating(R);
    }
  }
}

std::vector<TM4ARating> TM4ATagIterator::ParseRatings(const QString &AText) {
  std::vector<TM4ARating> Result;
  if (AText.isEmpty())
    return Result;
  // The text after the first "=" is the rating, and an entry without "=" gets an empty e-mail. A
  // non-number becomes 0: "x=abc;42" gives (x, 0) and ("", 42), and a trailing ";" adds an empty
  // entry rated 0.
  for (const QString &Entry : AText.split(QLatin1Char(';'))) {
    TM4ARating R;
    const qsizetype Eq = Entry.indexOf(QLatin1Char('='));
    R.EMail = Eq < 0 ? QString() : Entry.left(Eq);
    R.Rating = TPMKTagText::StrToIntDef(Eq < 0 ? Entry : Entry.mid(Eq + 1), 0);
    Result.push_back(R);
  }
  return Result;
}
