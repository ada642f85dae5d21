/*
 * Tests two tag helpers: TSPWHelper's choice of the most frequent value among join-list rows, and
 * TCWSimpleCapitalizer's title casing. Rows builds rows whose album and genre both equal the given
 * string, with years taken from a parallel list, or 0 where that list is shorter.
 */
#include "CWRegistryUnit.h"
#include "QtPrinters.h"
#include "SPWHelperUnit.h"

#include <gtest/gtest.h>

namespace {

std::vector<TJoinListRow> Rows(const QStringList &AAlbums, const QList<int> &AYears = {}) {
  std::vector<TJoinListRow> R;
  for (qsizetype I = 0; I < AAlbums.size(); ++I) {
    TJoinListRow Row;
    Row.Album = AAlbums[I];
    Row.Genre = AAlbums[I];
    Row.Year = I < AYears.size() ? AYears[I] : 0;
    R.push_back(Row);
  }
  return R;
}

TEST(SPWHelper, MostFrequentValue) {
  const QString A = QStringLiteral("A"), B = QStringLiteral("B"), C = QStringLiteral("C");
  // "A" occurs twice out of three, so it wins. When every value differs, no value wins and the
  // result is empty.
  EXPECT_EQ(TSPWHelper::GetWeightenedString(Rows({A, A, B}), TWeightenedField::wfAlbum), A);
  EXPECT_EQ(TSPWHelper::GetWeightenedString(Rows({A, B, C}), TWeightenedField::wfAlbum), QString());
  EXPECT_EQ(TSPWHelper::GetWeightenedString(Rows({A, QStringLiteral("a"), B}), TWeightenedField::wfGenre),
            QString()); // case-sensitive
  EXPECT_EQ(TSPWHelper::GetWeightenedInteger(Rows({A, B}, {0, 0}), TWeightenedField::wfYear), 0);
  EXPECT_EQ(TSPWHelper::GetWeightenedInteger(Rows({A, B}, {1999, 2001}), TWeightenedField::wfYear), -1);
  EXPECT_EQ(TSPWHelper::GetWeightenedInteger(Rows({A, B, C}, {2001, 1999, 2001}), TWeightenedField::wfYear), 2001);
  // No rows gives an empty string.
  EXPECT_EQ(TSPWHelper::GetWeightenedString({}, TWeightenedField::wfAlbum), QString());
}

TEST(SimpleCapitalizer, DefaultSettings) {
  // Built from the default character and word capitalization settings.
  const TCWSimpleCapitalizer Cap(TCWRegistryUnit::DefaultCharCapitalization(),
                                 TCWRegistryUnit::DefaultWordCapitalization());
  struct {
    const char *In;
    const char *Out;
  } Cases[] = {
      {"the BEATLES - abbey road", "The Beatles - Abbey Road"},
      {"dj shadow feat someone", "DJ Shadow feat Someone"},
      {"Feat", "feat"},
      {"live (at the bbc)", "Live (At The BBC)"},
      {"rock/pop:\"best\"", "Rock/Pop:\"Best\""},
      {"x", "X"},
      {"ends with dj.", "Ends With DJ."},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.In);
    // Word-list entries force their own spelling: "dj" and "bbc" become upper case, and "feat" is
    // lowered even as the first word. Every other word gets a capital after spaces, brackets,
    // slashes, colons and quotes.
    EXPECT_EQ(Cap.DoCapitalize(QString::fromUtf8(C.In), true), QString::fromUtf8(C.Out));
  }
  // With false as the second argument the text comes back unchanged.
  EXPECT_EQ(Cap.DoCapitalize(QStringLiteral("the BEATLES"), false), QStringLiteral("the BEATLES"));
  EXPECT_EQ(Cap.DoCapitalize(QString(), true), QString());
  // Only A-Z are lowered: an accented capital inside a word keeps its case.
  EXPECT_EQ(Cap.DoCapitalize(QStringLiteral("caf\u00C9 NOIR"), true), QStringLiteral("Caf\u00C9 Noir"));
  // The no-break space is dropped, and "b" is not capitalized after it.
  EXPECT_EQ(Cap.DoCapitalize(QStringLiteral("a\u00A0b"), true), QStringLiteral("Ab"));
}

TEST(SimpleCapitalizer, SeparatorsWithoutSpaceGetOne) {
  // The custom settings use "-" as the only extra separator and "UK" as the only word entry. The
  // letter after "-" therefore gets a capital, and "uk" becomes "UK".
  const TCWSimpleCapitalizer Cap(QStringLiteral("-"), QStringLiteral("UK|"));
  EXPECT_EQ(Cap.DoCapitalize(QStringLiteral("made in uk-now"), true), QStringLiteral("Made In UK-Now"));
}

} // namespace
