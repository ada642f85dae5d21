#pragma once

#include "../audiofile/MPEGTestBytes.h"
#include "PMKAudioFileUnit.h"

#include <QByteArray>
#include <QtEndian>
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
  return F.open(QIODevice::WriteOnly | QIODevice::Truncate) && F.write(ABytes) == ABytes.size();
}

inline QByteArray Read(const QString &AName) {
  QFile F(AName);
  return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

inline quint64 Inode(const QString &AName) {
  struct stat S {};
  return ::stat(QFile::encodeName(AName).constData(), &S) == 0 ? quint64(S.st_ino) : 0;
}

// An ID3v2 block from the setters of an empty audio file object.
template <typename AFill> QByteArray ID3v2Block(AFill AFillFields, quint32 APadding = 0) {
  TPMKAudioFile F;
  AFillFields(F);
  F.SetPaddingSize(APadding);
  return F.ID3v2Tag()->SaveToBytes();
}

inline QByteArray ID3v1Block(const QString &ATitle, int ATrack = -1) {
  TPMKID3v1Tag T;
  T.SetContentByKey(QStringLiteral("Title"), ATitle);
  T.SetContentByKeyAsInteger(QStringLiteral("Track"), ATrack);
  return T.SaveToBytes();
}

inline QByteArray APEBlock(std::initializer_list<std::pair<const char *, const char *>> AItems) {
  TPMKAPEv2Tag T;
  for (const auto &[K, V] : AItems)
    T.SetContentByKey(QLatin1String(K), QString::fromUtf8(V));
  return T.SaveToBytes();
}

inline QByteArray U32LE(quint32 AValue) {
  QByteArray B(4, '\0');
  qToLittleEndian(AValue, B.data());
  return B;
}

// An APEv2 item as stored: value length, flags (bit 0 read-only, bits 1-2 the type: 0 text,
// 1 binary, 2 external link), key, zero, value.
inline QByteArray APEItem(const QByteArray &AKey, const QByteArray &AValue, quint32 AFlags = 0) {
  return U32LE(quint32(AValue.size())) + U32LE(AFlags) + AKey + '\0' + AValue;
}

// Header, items and footer around raw items.
inline QByteArray APETag(const QByteArray &AItems, quint32 ACount) {
  auto Block = [&](quint32 AFlags) -> QByteArray {
    return QByteArray("APETAGEX") + U32LE(2000) + U32LE(quint32(AItems.size() + 32)) + U32LE(ACount) +
           U32LE(AFlags) + QByteArray(8, '\0');
  };
  return Block(0xA0000000) + AItems + Block(0x80000000);
}

// A Lyrics3v2 block from its fields, each given as identifier and value.
inline QByteArray Lyrics3Block(std::initializer_list<std::pair<const char *, QByteArray>> AFields) {
  QByteArray Tag("LYRICSBEGIN");
  for (const auto &[Id, Value] : AFields)
    Tag += QByteArray(Id) + QByteArray::number(Value.size()).rightJustified(5, '0') + Value;
  return Tag + QByteArray::number(Tag.size()).rightJustified(6, '0') + "LYRICS200";
}

} // namespace TagFiles
