#pragma once

#include "PMKAudioFileAbstractTagTypesUnit.h"
#include "PMKAudioFileAbstractTypesUnit.h"
#include "PMKAudioFileAPEv2TagUnit.h"
#include "PMKAudioFileASFTagUnit.h"
#include "PMKAudioFileID3v1TagUnit.h"
#include "PMKAudioFileLyrics3v2TagUnit.h"
#include "PMKAudioFileWMAFileUnit.h"
#include "PMKM4AFileUnit.h"
#include "PMKM4ATagUnit.h"
#include "PMKAudioFileFLACFileUnit.h"
#include "PMKAudioFileVorbisCommentTagUnit.h"
#include "PMKOggFileUnit.h"
#include "PMKAACFileUnit.h"
#include "PMKAudioFileMPCFileUnit.h"
#include "PMKAudioFileMonkeyFileUnit.h"
#include "PMKAudioFileWavePackUnit.h"
#include "PMKWAVFileUnit.h"
#include "PMKWavTagUnit.h"

// Containers and tag formats whose readers do not exist yet: they never recognise a stream, so
// the audio file object treats such files through the unknown-file class.

class TPMKUnreadFile : public TPMKAbstractFile {
public:
  explicit TPMKUnreadFile(const QString &AFileType) : FFileTypeText(AFileType) {}
  void LoadFromStream(QIODevice &AStream, const QString &AFilename, qint64 AOffset) override {
    TPMKAbstractFile::LoadFromStream(AStream, AFilename, AOffset);
    FExists = false;
  }
  bool GetIsVBR() const override { return false; }
  QString GetFileType() const override { return FFileTypeText; }

private:
  QString FFileTypeText;
};


// Trailing tags (ID3v1, Lyrics3v2, APEv2) are read with ASeekOrigin soEnd and AOffset = the
// number of bytes between the tag's end and the end of the stream.
class TPMKUnreadTag : public TPMKAbstractTagClass {
public:
  explicit TPMKUnreadTag(const QString &AName) {
    FName = AName;
    FTagIterator = std::make_unique<TAbstractTagIterator>(&FTagList);
  }
  QString GetVersion() const override { return {}; }
  qint32 GetSize() const override { return 0; }
  bool LoadFromStream(QIODevice &, const QString &, qint64, TSeekOrigin) override {
    Clear();
    return false;
  }
  void SaveToStream(QIODevice &) override {}
  QString GetContentByKey(const QString &) const override { return {}; }
  qint32 GetContentByKeyAsInteger(const QString &) const override { return -1; }
  bool GetIsEmpty() const override { return FTagList.empty(); }
  void Clear() {
    FTagList.clear();
    FExists = false;
  }
};

