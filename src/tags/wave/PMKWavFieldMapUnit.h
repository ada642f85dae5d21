#pragma once

#include "PMKTagFieldMapUnit.h"

#include <QByteArray>

// The WAVE "INFO" identifiers the common fields are written under when a WAVE tag is rebuilt
// from the common model. Reading goes the other way through TPMKWavPropertyGetter.
class TPMKWavFieldMap {
public:
  TPMKWavFieldMap() = delete;

  static TPMKFieldKeyTable Rows();
  // The identifier of the first row for AField; empty when the format does not receive it.
  static QByteArray KeyOfField(const char *AField);
};
