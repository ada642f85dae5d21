#pragma once

#include "PMKChapterUnit.h"

#include <QString>

// Chapters stored in an audio file, by its container: ID3v2 chapter frames in MPEG audio, the
// chapter list and chapter track in MPEG-4 files. Other containers carry none.
class TPMKAudioFileChapters {
public:
  TPMKAudioFileChapters() = delete;

  // The container of AFilename (by its name) can carry chapters.
  static bool CanCarry(const QString &AFilename);
  // The chapters of AFilename by start time; empty when it has none or cannot be read.
  static TPMKChapterList Read(const QString &AFilename);
  // Replaces the chapters of AFilename (none: removes them) through its container's writer;
  // false with the reason when the file was not written.
  [[nodiscard]] static bool Write(const QString &AFilename, const TPMKChapterList &AChapters, QString *AError);
};
