#pragma once

#include <QString>

// What a tag writer makes sure of before it rewrites a user's file: the file may be written
// (a read-only file is made writable for the write when that was asked, and read-only again
// afterwards) and its volume has room for the new file beside the old one. Throws EPMKAudioFile
// when nothing may be written; the file is then untouched.
class TPMKTagWriteGuard {
public:
  TPMKTagWriteGuard(const QString &AFilename, bool AOverrideReadOnly, qint64 ANeeded);
  ~TPMKTagWriteGuard();
  TPMKTagWriteGuard(const TPMKTagWriteGuard &) = delete;
  TPMKTagWriteGuard &operator=(const TPMKTagWriteGuard &) = delete;

private:
  QString FFilename;
  bool FChangedReadOnly = false;
  bool FChangedHidden = false;
};
