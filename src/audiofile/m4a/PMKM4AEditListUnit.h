#pragma once

#include <QString>

#include <vector>

class QIODevice;

// One entry of a track's edit list: ADuration samples of the track's media from AMediaTime on.
struct TM4AEdit {
  qint64 MediaTime = 0;
  quint64 Duration = 0;
};

// The edit list of a file a stream writer has just completed: one sound track whose movie time
// scale is its sample rate, the movie atom last and behind the media data. The movie atom is
// rewritten in place (growing it moves no chunk offset); a file laid out otherwise is refused.
class TM4AEditList {
public:
  TM4AEditList() = delete;

  // Gives the sound track AEdits as its edit list and the movie and the track the sum of their
  // durations. False with the reason when the file was left as it was.
  [[nodiscard]] static bool Write(const QString &AFilename, const std::vector<TM4AEdit> &AEdits, QString *AError);
  // The edit list of AFile's first sound track, in its media's time scale; an entry that runs
  // to the end of the media gets the largest Duration. Empty edits (nothing of the track shown)
  // are left out. False when the track has no edit list or the file cannot be read.
  [[nodiscard]] static bool Read(QIODevice &AFile, std::vector<TM4AEdit> &AEdits);
  // The rewrite itself on AFile (open for reading and writing); ANewSize gets the file's new
  // size, which the caller cuts the file to.
  [[nodiscard]] static bool Rewrite(QIODevice &AFile, const std::vector<TM4AEdit> &AEdits, qint64 &ANewSize,
                                    QString *AError);
};
