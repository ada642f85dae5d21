#pragma once

#include <QString>

#include <functional>

class QIODevice;

// Every rewrite of a user's file goes through TSWSafeReplace: the new content is written beside
// the original and replaces it only once complete, so a failure never leaves a damaged file.
// The last-write time, owner and mode are kept.
class TPMKFileRewriter {
public:
  TPMKFileRewriter() = delete;
  // AWrite fills the new file; it may throw. Throws EPMKAudioFile when the file cannot be
  // written or replaced; the original is then untouched.
  static void Rewrite(const QString &AFilename, const std::function<void(QIODevice &AOut)> &AWrite);
  // Copies ACount bytes from AFrom (at its position) to ATo in blocks; false when short.
  static bool CopyBytes(QIODevice &AFrom, QIODevice &ATo, qint64 ACount);
};
