// Joining AAC files by moving their packets into one MP4 file, without decoding them.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The stream format every source of an AAC copy join must share.
struct TAACCopyFormat {
  int Profile = -1; // FFmpeg's AAC profile number
  int SampleRate = 0;
  int Channels = 0;
  QString Text() const; // "AAC LC, 44100 Hz, 2 channel(s)"
};

// Writes one MP4 (M4A, or M4B by the output's name) from the AAC packets of its sources, in
// order, the timestamps of every source continuing where the one before it ended. The edit list
// has one entry per source that leaves out its priming and what lies past its end, so a decoder
// plays each source as long as it is; the packets before an entry still reach the decoder, so
// the next source starts without a glitch.
class TAACRemuxer {
public:
  TAACRemuxer();
  ~TAACRemuxer();

  // The format of AFilename's AAC stream; false with the reason when it has none.
  static bool ReadFormat(const QString &AFilename, TAACCopyFormat &AFormat, QString *AWhy);
  // Empty when ASources can be joined by moving packets; otherwise which file differs and how.
  static QString CheckSources(const QStringList &ASources);

  // Creates AFilename for the stream of AFirstSource.
  bool Open(const QString &AFilename, const QString &AFirstSource, QString *AError);
  // Moves every packet of AFilename behind those written so far. ASamples gets the source's
  // length in the result (its priming not counted), even when it stops part way. AProgress gets
  // the share done; returning false stops.
  bool AppendSource(const QString &AFilename, const std::function<bool(double)> &AProgress, qint64 *ASamples,
                    QString *AError);
  // Completes the file and writes its edit list.
  bool Finish(QString *AError);

private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};
