#pragma once

#include "PMKChapterUnit.h"

#include <QString>

class QIODevice;

// Chapters of MPEG-4 files in the two forms players read: a chapter list ("chpl") in the movie's
// "udta", and a chapter track (a text track whose samples are the titles) that the sound track
// names in a "chap" track reference. Both are written together, the movie atom rebuilt with
// them and every chunk offset moved by the M4A writer's rules; the titles go into an "mdat"
// atom of their own at the end of the file.
class TM4AChapters {
public:
  TM4AChapters() = delete;

  // The chapter track's chapters when there is one, else the chapter list's; empty when the
  // file has neither or is not an MPEG-4 file.
  static TPMKChapterList Read(const QString &AFilename);
  static TPMKChapterList Read(QIODevice &AStream);
  // Replaces the file's chapters (an empty list removes them) through TSWSafeReplace; false
  // with the reason when the file was left as it was.
  [[nodiscard]] static bool Write(const QString &AFilename, const TPMKChapterList &AChapters, QString *AError);
  // The rewrite itself: ASource as it is, into ADest (empty, open for reading and writing) with
  // AChapters in place of its chapters. Checks what it wrote by reading it back.
  [[nodiscard]] static bool Rewrite(QIODevice &ASource, QIODevice &ADest, const TPMKChapterList &AChapters,
                                    QString *AError);
  // The chapter list holds at most this many chapters (its count is one byte); the chapter
  // track holds them all.
  static constexpr int MaxListChapters = 255;
};
