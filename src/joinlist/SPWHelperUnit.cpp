/*
 * Provides the most frequent album, genre or year among join-list rows, and a word-by-word
 * capitalizer for tag text. The weighting functions count each value in a hash and let
 * MostFrequent pick the top one. The capitalizer takes its separator characters and word list from
 * the settings store, or from defaults when there is no global context. DoCapitalize first lowers
 * ASCII capitals and upper-cases the letter after each separator, then hands the result to
 * CaseConvertWords, which replaces every word found in the list with its listed spelling.
 */
#include "SPWHelperUnit.h"

#include "SWGlobalUnit.h"

#include <QHash>
#include <QLocale>

namespace {

// Only a count above Best wins, so ties go to whichever key the QHash iterates first, and QHash
// iteration order is not insertion order.
template <typename T> bool MostFrequent(const QHash<T, int> &ACounts, T &AResult) {
  int Best = 0;
  bool Found = false;
  // A value seen once counts 0 and is never chosen; ties keep the first one met.
  for (auto It = ACounts.cbegin(); It != ACounts.cend(); ++It)
    if (It.value() > Best) {
      Best = It.value();
      // Example: Rock seen three times (count 2) and Pop seen twice (count 1) gives Rock; if every
      // value is seen once, AResult is left untouched.
      AResult = It.key();
      Found = true;
    }
  return Found;
}

} // namespace

// wfGenre reads the genre field; any other field value, including wfYear, reads the album.
QString TSPWHelper::GetWeightenedString(const std::vector<TJoinListRow> &AList, TWeightenedField AType) {
  QHash<QString, int> Counts;
  for (const TJoinListRow &R : AList) {
    // An empty album or genre is counted like any other value, so rows lacking the tag can make
    // the result an empty string.
    const QString &V = AType == TWeightenedField::wfGenre ? R.Genre : R.Album;
    auto It = Counts.find(V);
    if (It == Counts.end())
      Counts.insert(V, 0);
    else
      ++It.value();
  }
  QString Result;
  MostFrequent(Counts, Result);
  return Result;
}

// AType is ignored; only the year is counted. A year of 0 repeated across rows can win and be
// returned as 0.
int TSPWHelper::GetWeightenedInteger(const std::vector<TJoinListRow> &AList, TWeightenedField AType) {
  Q_UNUSED(AType);
  QHash<int, int> Counts;
  for (const TJoinListRow &R : AList) {
    auto It = Counts.find(R.Year);
    if (It == Counts.end())
      Counts.insert(R.Year, 0);
    else
      ++It.value();
  }
  int Result = -1;
  MostFrequent(Counts, Result);
  return Result;
}

// Separators are kept as one string and checked character by character.
TCWSimpleCapitalizer::TCWSimpleCapitalizer(const QString &ACharCapitalization, const QString &AWordCapitalization)
    : FCharCapitalization(ACharCapitalization) {
  QString Words = AWordCapitalization;
  // "|" and line breaks both end a word, so a list ending in "|" leaves an empty last entry, which
  // LookUp skips.
  Words.replace(QLatin1Char('|'), QLatin1Char('\n'));
  FWords = Words.split(QLatin1Char('\n'));
}

// Without a global context the registry defaults are used, so a capitalizer is always available.
TCWSimpleCapitalizer TCWSimpleCapitalizer::FromSettings() {
  if (const TSWGlobal *Global = TSWGlobal::Instance())
    return {Global->Reg().GetString(QStringLiteral("TW_CharCapitalization")),
            Global->Reg().GetString(QStringLiteral("TW_WordCapitalization"))};
  return {TCWRegistryUnit::DefaultCharCapitalization(), TCWRegistryUnit::DefaultWordCapitalization()};
}

// A space always counts as a separator, even when the settings omit it.
QString TCWSimpleCapitalizer::Separators() const {
  if (!FCharCapitalization.contains(QLatin1Char(' ')))
    return QLatin1Char(' ') + FCharCapitalization;
  return FCharCapitalization;
}

// The comparison uses locale lower case on both sides, so "dj" finds the listed "DJ" and returns
// that spelling; a word not in the list comes back unchanged.
QString TCWSimpleCapitalizer::LookUp(const QString &AWord) const {
  const QLocale Locale;
  const QString Lower = Locale.toLower(AWord);
  for (const QString &W : FWords)
    if (!W.isEmpty() && Locale.toLower(W) == Lower)
      return W;
  return AWord;
}

// Example with only space as separator: "hELLO wORLD" lowers to "hello world", the first letter
// and the letter after the space are raised, giving "Hello World", which then goes through the
// word list.
QString TCWSimpleCapitalizer::DoCapitalize(const QString &AString, bool AUseCapitalizer) const {
  if (!AUseCapitalizer || AString.isEmpty())
    return AString;
  QString Text = AString;
  // No-break spaces are removed rather than replaced, so the words on either side of one are
  // joined.
  Text.remove(QChar(0x00A0));
  // A string made only of no-break spaces becomes empty here.
  if (Text.isEmpty())
    return {};
  const QString S = Separators();
  // Only A-Z are lowered; other letters keep their case inside a word.
  QString L = Text;
  // Only ASCII capitals are lowered, so "ÉCOLE" becomes "Écolе"-style text with its accented
  // capital left as it was.
  for (QChar &C : L)
    if (C >= QLatin1Char('A') && C <= QLatin1Char('Z'))
      C = QChar(C.unicode() + 32);
  const QLocale Locale;
  // The first character comes from Text, not L, so it is upper-cased even if it was a lowered
  // ASCII letter.
  QString R = Locale.toUpper(Text.left(1));
  for (qsizetype I = 1; I < L.size(); ++I)
    R += S.contains(L[I - 1]) ? Locale.toUpper(QString(L[I])) : QString(L[I]);
  return CaseConvertWords(R);
}

// Splits the string at each separator, looks up each word in the list, and keeps the separators
// themselves in their original places.
QString TCWSimpleCapitalizer::CaseConvertWords(const QString &AString) const {
  if (AString.isEmpty())
    return {};
  const QString S = Separators();
  QString Text = AString;
  QString Output;
  qsizetype I = 0;
  // The last character is left out of the loop and handled after it, so a trailing separator is
  // not treated as the start of an empty word.
  while (I < Text.size() - 1) {
    if (S.contains(Text[I])) {
      // A separator at position 0 yields LookUp("") and adds nothing but the separator itself.
      // Example: for "Hello World", the space at index 5 outputs "Hello " and leaves "World".
      Output += LookUp(Text.left(I)) + Text[I];
      Text.remove(0, I + 1);
      I = 0;
      continue;
    }
    ++I;
  }
  // Whatever remains is the last word, possibly followed by one separator.
  if (!Text.isEmpty()) {
    if (S.contains(Text.back()))
      Output += LookUp(Text.left(Text.size() - 1)) + Text.back();
    else
      Output += LookUp(Text);
  }
  return Output;
}
