#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// One track of a CUE sheet.
class TCueItem {
public:
  QString Title;
  QString Performer;
  double Length = 0; // seconds; sheets placed by lengths
  // Sheets placed by sample frames (what a join wrote): where the track starts, and where the
  // silence in front of it starts (-1: none).
  qint64 StartFrame = 0;
  qint64 PregapFrame = -1;
  // The source the track stands for, and its sample frames in the result.
  QString Filename;
  qint64 Frames = 0;
};

// The disc lines of a sheet.
struct TCueDisc {
  QString Performer;
  QString CreateApp; // empty: this program
  int Year = 0;      // 0 or less: none
  QString SourceFilename;
  QString Genre;
  QString Title;
};

// Writes the CUE sheet that marks where each source starts inside a joined file.
class TCueCreator {
public:
  TCueCreator() = delete;

  // The format numbers tracks with two digits.
  static constexpr int MaxTracks = 99;

  // Tracks placed by their sample frames at ASampleRate: INDEX 01 where the track starts, and
  // INDEX 00 where the silence in front of it starts. Replaces AFilename through a temporary
  // file beside it; false with a message when it could not be written (an existing sheet then
  // stays as it was). More than MaxTracks tracks are all written, with a warning.
  static bool WriteCueFile(const QString &AFilename, const TCueDisc &ADisc,
                           const std::vector<std::unique_ptr<TCueItem>> &AList, int ASampleRate,
                           QString *AError = nullptr, QString *AWarning = nullptr);
  static QStringList CueLines(const TCueDisc &ADisc, const std::vector<std::unique_ptr<TCueItem>> &AList,
                              int ASampleRate);

  // Tracks placed by their lengths, ASilence seconds after every track.
  static bool CreateCueFile(const QString &AFilename, const QString &APerformer, const QString &ACreateApp,
                            const std::vector<std::unique_ptr<TCueItem>> &AList, int ASilence, int AYear,
                            const QString &ASourceFilename, const QString &AGenre, const QString &ATitle);
  // The sheet's lines, without line ends.
  static QStringList CueLines(const QString &APerformer, const QString &ACreateApp,
                              const std::vector<std::unique_ptr<TCueItem>> &AList, int ASilence, int AYear,
                              const QString &ASourceFilename, const QString &AGenre, const QString &ATitle);
  // "mm:ss:ff" with 75 frames per second.
  static QString IndexTime(double ASeconds);
  // The same for a sample frame at ASampleRate, exactly: the CD frame it falls in.
  static QString IndexTime(qint64 AFrame, int ASampleRate);
  // The FILE line's type: cue readers know MP3 and WAVE (which stands for any other format).
  static QString FileType(const QString &AFilename);
};
