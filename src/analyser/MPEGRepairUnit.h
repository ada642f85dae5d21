#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

class QIODevice;
struct TMPEGNode;

// What a repair of an MPEG audio file may do.
struct TMPEGRepairSet {
  bool LeadingJunk = false;   // bytes between the leading tags and the first frame
  bool TrailingJunk = false;  // bytes between the last whole frame and the trailing tags
  bool VBRHeader = false;     // rewrite the Xing/Info or VBRI frame with the true counts, or add one
  bool DamagedFrames = false; // keep whole frames only: damaged stretches and a cut last frame go
  bool BadTags = false;       // a damaged APEv2 or Lyrics3v2 block
  bool Any() const { return LeadingJunk || TrailingJunk || VBRHeader || DamagedFrames || BadTags; }
  static TMPEGRepairSet All() { return {true, true, true, true, true}; }
};

// Where the parts of a file lie, as the audio file object finds them.
struct TMPEGRepairPlace {
  qint64 AudioStart = 0;   // behind a leading ID3v2 tag
  qint64 AudioEnd = 0;     // in front of the trailing tags that are kept
  bool BadTag = false;     // a damaged APEv2 or Lyrics3v2 block ends at AudioEnd
  qint64 BadTagStart = -1; // where it starts; -1: unknown, it lies somewhere behind the last frame
};

struct TMPEGRepairOutcome {
  bool Ok = false;    // nothing failed (Done may still be empty: nothing needed repair)
  QString Error;      // why not, when not Ok
  QStringList Done;   // what was changed, one text each
  QString BackupName; // the copy of the original, when one was made
  qint64 OldSize = 0;
  qint64 NewSize = 0;
};

// Repairs of MPEG audio files. Whole frames are copied byte for byte; only the Xing/Info or
// VBRI frame is rewritten, and an Info frame is the one thing ever added. Every rewrite of the
// file goes through the safe-replace helper, and the result is walked again before it replaces
// the original.
class TMPEGRepair {
public:
  TMPEGRepair() = delete;

  // The repairs an analysed file needs.
  static TMPEGRepairSet Needed(const TMPEGNode &ANode);

  // Where the audio and a damaged tag lie in AFilename. False when it cannot be loaded.
  static bool Locate(const QString &AFilename, TMPEGRepairPlace &APlace, QString *AError);

  // Writes the repaired content of AIn into AOut (open for reading and writing, empty) and walks
  // it again. ADone lists what changed; nothing is written when ADone stays empty. False with a
  // reason when no sound result can be made; AOut is then of no use.
  static bool RepairStream(QIODevice &AIn, QIODevice &AOut, const TMPEGRepairPlace &APlace,
                           const TMPEGRepairSet &ARepairs, QStringList &ADone, QString *AError);

  // Repairs AFilename in place. With ABackup, a copy of the original is kept beside it first.
  // On any failure the file is as it was.
  static TMPEGRepairOutcome RepairFile(const QString &AFilename, const TMPEGRepairSet &ARepairs, bool ABackup);

  // A free name for the backup copy of AFilename beside it ("name.mp3.bak", "name.mp3.1.bak", ...).
  static QString BackupName(const QString &AFilename);
};
