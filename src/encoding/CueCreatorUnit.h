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
  double Length = 0; // seconds
};

// Writes the CUE sheet that marks where each source starts inside a joined file.
class TCueCreator {
public:
  TCueCreator() = delete;

  // Replaces AFilename; false when it could not be written (an existing sheet then stays as it
  // was). ASilence follows every track; AYear <= 0 means none; an empty ACreateApp names this
  // program.
  static bool CreateCueFile(const QString &AFilename, const QString &APerformer, const QString &ACreateApp,
                            const std::vector<std::unique_ptr<TCueItem>> &AList, int ASilence, int AYear,
                            const QString &ASourceFilename, const QString &AGenre, const QString &ATitle);
  // The sheet's lines, without line ends.
  static QStringList CueLines(const QString &APerformer, const QString &ACreateApp,
                              const std::vector<std::unique_ptr<TCueItem>> &AList, int ASilence, int AYear,
                              const QString &ASourceFilename, const QString &AGenre, const QString &ATitle);
  // "mm:ss:ff" with 75 frames per second.
  static QString IndexTime(double ASeconds);
};
