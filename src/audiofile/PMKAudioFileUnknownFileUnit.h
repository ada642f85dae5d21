/*
 * Marks a stream no other class recognised as existing, with every audio property zeroed and its
 * version and profile set to N/A.
 */
#pragma once

#include "PMKAudioFileAbstractTypesUnit.h"

#include <QIODevice>

// Takes any stream no other file class recognised.
class TPMKAudioFileUnknownFile : public TPMKAbstractFile {
public:
  void LoadFromStream(QIODevice &AStream, const QString &AFilename, qint64 AOffset) override {
    TPMKAbstractFile::LoadFromStream(AStream, AFilename, AOffset);
    FExists = true;
    FVersion = QStringLiteral("N/A");
    FProfileName = QStringLiteral("N/A");
    FBitrate = FDuration = FSampleRate = FBitsPerSample = 0;
    FChannels = 0;
    // Sizes beyond the quint32 range are clamped, so a 5 GiB stream reports 4294967295 bytes.
    FFileSize = quint32(qMin<qint64>(AStream.size(), 0xFFFFFFFF));
  }
  bool GetIsVBR() const override { return false; }
  QString GetFileType() const override { return QStringLiteral("DB"); }
};
