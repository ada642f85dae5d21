#pragma once

#include "CWTranslationUnit.h"

// Reaches the lists and column headers of Qt widgets for the translation engine.
class TSWWidgetAdapter : public ITranslationWidgetAdapter {
public:
  bool SetStrings(QObject *AComponent, const QStringList &AStrings) override;
  bool SetColumns(QObject *AComponent, const QStringList &ATitles) override;
};
