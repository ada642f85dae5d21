#pragma once

#include <QString>
#include <QtGlobal>

#include <vector>

// One chapter of a file: where it starts and ends, and its title. Times count 100-nanosecond
// units, fine enough to place a chapter on the exact sample at any rate and the unit the MPEG-4
// chapter list stores.
struct TPMKChapter {
  static constexpr qint64 TicksPerSecond = 10'000'000;

  qint64 Start = 0;
  qint64 End = 0;
  QString Title;

  qint64 StartMs() const { return (Start + 5'000) / 10'000; }
  qint64 EndMs() const { return (End + 5'000) / 10'000; }
  static qint64 FromMs(qint64 AMs) { return AMs * 10'000; }
  // The tick nearest to sample frame AFrame at ARate.
  static qint64 FromFrames(qint64 AFrame, int ARate) {
    return ARate > 0 ? qint64((__int128(AFrame) * TicksPerSecond * 2 + ARate) / (2 * ARate)) : 0;
  }
  // AValue ticks in units of 1/ATimeScale, rounded to the nearest.
  static qint64 ToScale(qint64 AValue, quint32 ATimeScale) {
    return qint64((__int128(AValue) * ATimeScale * 2 + TicksPerSecond) / (2 * TicksPerSecond));
  }
  bool operator==(const TPMKChapter &) const = default;
};

using TPMKChapterList = std::vector<TPMKChapter>;
