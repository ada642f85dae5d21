/*
 * Helpers that build test audio files from blocks (MPEG frames, ID3v2, ID3v1 and APE tag bytes),
 * write and read whole files, and report a file's inode number. Each block helper fills a fresh
 * tag or file object through its setters and returns its serialised bytes, and tests concatenate
 * these in the order they want on disk.
 */
#pragma once

#include "../audiofile/MPEGTestBytes.h"
#include "PMKAudioFileUnit.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <sys/stat.h>

// Files built from blocks in a temporary folder, and the bytes they hold.
namespace TagFiles {

inline QByteArray Audio(int AFrames) { return MPEGBytes::Frames(MPEGBytes::Header128, 417, AFrames); }

inline bool Write(const QString &AName, const QByteArray &ABytes) {
  QFile F(AName);
  // Truncate drops any older, longer content; the result is false when the open fails or fewer
  // bytes were written than given.
  return F.open(QIODevice::WriteOnly | QIODevice::Truncate) && F.write(ABytes) == ABytes.size();
}

inline QByteArray Read(const QString &AName) {
  QFile F(AName);
  // An unreadable or missing file gives an empty array, the same as an empty file.
  return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

inline quint64 Inode(const QString &AName) {
  struct stat S {};
  // Zero stands for a failed stat, so two missing files compare as the same inode.
  return ::stat(QFile::encodeName(AName).constData(), &S) == 0 ? quint64(S.st_ino) : 0;
}

// An ID3v2 block from the setters of an empty audio file object.
template <typename AFill> QByteArray ID3v2Block(AFill AFillFields, quint32 APadding = 0) {
  TPMKAudioFile F;
  AFillFields(F);
  // Padding is set after the fields, just before the tag is serialised.
  F.SetPaddingSize(APadding);
  return F.ID3v2Tag()->SaveToBytes();
}

inline QByteArray ID3v1Block(const QString &ATitle, int ATrack = -1) {
  TPMKID3v1Tag T;
  T.SetContentByKey(QStringLiteral("Title"), ATitle);
  // The default track of -1 is passed on unchanged.
  T.SetContentByKeyAsInteger(QStringLiteral("Track"), ATrack);
  return T.SaveToBytes();
}

inline QByteArray APEBlock(std::initializer_list<std::pair<const char *, const char *>> AItems) {
  TPMKAPEv2Tag T;
  for (const auto &[K, V] : AItems)
    T.SetContentByKey(QLatin1String(K), QString::fromUtf8(V));
  return T.SaveToBytes();
}

} // namespace TagFiles
