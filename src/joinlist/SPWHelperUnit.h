#pragma once

#include "JoinListRowUnit.h"
#include "SPWTagInformationUnit.h"

#include <QString>
#include <QStringList>

#include <vector>

enum class TWeightenedField : quint8 { wfUndefined, wfAlbum, wfGenre, wfYear };

// The value that occurs most often among the rows; used to pre-fill the tag information.
class TSPWHelper {
public:
  TSPWHelper() = delete;
  // Empty when no value occurs more than once.
  static QString GetWeightenedString(const std::vector<TJoinListRow> &AList, TWeightenedField AType);
  // -1 when no year occurs more than once.
  static int GetWeightenedInteger(const std::vector<TJoinListRow> &AList, TWeightenedField AType);
};

// Re-cases text word by word: a letter after a separator starts a word; listed words keep
// their listed spelling.
class TCWSimpleCapitalizer {
public:
  // ACharCapitalization: the separators; AWordCapitalization: words each followed by "|".
  TCWSimpleCapitalizer(const QString &ACharCapitalization, const QString &AWordCapitalization);
  // From the settings store of the global context (the defaults without one).
  static TCWSimpleCapitalizer FromSettings();

  QString DoCapitalize(const QString &AString, bool AUseCapitalizer) const;
  QString CaseConvertWords(const QString &AString) const;

private:
  QString Separators() const;
  QString LookUp(const QString &AWord) const;

  QString FCharCapitalization;
  QStringList FWords;
};
