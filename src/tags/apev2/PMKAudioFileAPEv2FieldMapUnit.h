#pragma once

#include "PMKTagFieldMapUnit.h"

#include <QByteArray>

class TPMKAPEv2Tag;

// The APEv2 item keys the common fields are written under when an APEv2 tag is rebuilt from the
// common model (Musepack, Monkey's Audio, WavPack, raw AAC, and MPEG audio when APEv2 is chosen
// for it). Reading goes the other way through TPMKAudioFileAPEv2PropertyGetter.
class TPMKAPEv2FieldMap {
public:
  TPMKAPEv2FieldMap() = delete;

  static TPMKFieldKeyTable Rows();
  // The key of the first row for AField; empty when the format does not receive it.
  static QByteArray KeyOfField(const char *AField);
  // Items of earlier versions of the library, emptied before the fields are written so that
  // they do not shadow the keys above.
  static std::span<const char *const> KeysEmptiedFirst();
  // Empties the items of KeysEmptiedFirst, then writes AValues into ATag by the table (the
  // sub-tracks only with ACopyOriginalFields, "MM/BPM" and "WM/BPM" only where ATag has them).
  // Pictures are the caller's (TPMKAPEv2Tag::AddPictureFromAPIC).
  static void Apply(const TPMKCommonFieldValues &AValues, TPMKAPEv2Tag &ATag, bool ACopyOriginalFields);
};
