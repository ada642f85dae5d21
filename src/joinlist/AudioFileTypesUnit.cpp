/*
 * Lists the pickable audio file types from the container registry, with their names and lower-case
 * patterns.
 */
#include "AudioFileTypesUnit.h"

#include "PMKContainerRegistryUnit.h"
#include "SWGlobalUnit.h"

const std::vector<TAudioFileType> &AudioFileTypes() {
  // Built on the first call and kept; registry rows with a negative format index are left out.
  static const std::vector<TAudioFileType> Types = [] {
    std::vector<TAudioFileType> R;
    for (const TPMKContainerRow *Row : TPMKContainerRegistry::Rows())
      if (Row->FormatIndex >= 0)
        R.push_back({Row->FormatIndex, Row->Patterns()});
    return R;
  }();
  return Types;
}

QString TAudioFileType::Text() const {
  if (FormatIndex == 0)
    return QStringLiteral("AAC");
  const TSWGlobal *G = TSWGlobal::Instance();
  const QString Text = G ? G->TM().FormatString(FormatIndex) : QString();
  return Text.isEmpty() ? Patterns : Text;
}

QStringList TAudioFileType::PatternList() const {
  // SkipEmptyParts keeps a trailing ";" from adding an empty pattern.
  return Patterns.toLower().split(QLatin1Char(';'), Qt::SkipEmptyParts);
}
