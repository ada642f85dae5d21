#pragma once

#include "PMKTagFieldMapUnit.h"

#include <QByteArray>

class TPMKWavTag;

// The WAVE "INFO" identifiers the common fields are written under when a WAVE tag is rebuilt
// from the common model. Reading goes the other way through TPMKWavPropertyGetter.
class TPMKWavFieldMap {
public:
  TPMKWavFieldMap() = delete;

  static TPMKFieldKeyTable Rows();
  // The identifier of the first row for AField; empty when the format does not receive it.
  static QByteArray KeyOfField(const char *AField);
  // Writes AValues into ATag by the table (the sub-tracks only with ACopyOriginalFields).
  static void Apply(const TPMKCommonFieldValues &AValues, TPMKWavTag &ATag, bool ACopyOriginalFields);
};
