#pragma once

#include "PMKM4ATypesUnit.h"

// The item cursor of the M4A tag, with the pictures of its first "covr" item and the ratings of
// its "m2ra" items.
class TM4ATagIterator : public TAbstractTagIterator {
public:
  using TAbstractTagIterator::TAbstractTagIterator;

  void ClearAll() {
    FRatings.clear();
    FAPICList.clear();
  }
  void AddAPICFrame(TPictureDataAtom *APicture) { FAPICList.push_back(APicture); }
  int APICCount() const { return int(FAPICList.size()); }
  TPictureDataAtom *APIC(int AIndex) const { return FAPICList.at(size_t(AIndex)); }
  void AddRating(const TM4ARating &ARating) { FRatings.push_back(ARating); }
  int RatingCount() const { return int(FRatings.size()); }
  const TM4ARating &Rating(int AIndex) const { return FRatings.at(size_t(AIndex)); }
  // The first rating whose e-mail equals AName ignoring case, or null.
  const TM4ARating *FindRating(const QString &AName) const {
    for (const TM4ARating &R : FRatings)
      if (R.EMail.compare(AName, Qt::CaseInsensitive) == 0)
        return &R;
    return nullptr;
  }
  // Both lists again from the items: the pictures of the first "covr" item, the ratings of every
  // "m2ra" item. The picture list points into the items, so it is renewed whenever they change.
  void UpdateFieldLinks();

  // "e-mail=rating" entries separated by ";"; an entry without "=" is a rating alone.
  static std::vector<TM4ARating> ParseRatings(const QString &AText);

private:
  std::vector<TM4ARating> FRatings;
  std::vector<TPictureDataAtom *> FAPICList;
};
