#pragma once

#include "PMKAudioFileAbstractTypesUnit.h"
#include "PMKAudioFileVorbisCommentTagUnit.h"

#include <QByteArrayView>
#include <QList>

#include <vector>

// One metadata block: where its 4-byte header stands and what it says.
struct TFLACMetaBlock {
  quint8 Type = 0;
  bool Last = false;
  qint64 Position = 0;
  quint32 Length = 0;
  qint64 DataPosition() const { return Position + 4; }
};

// The metadata blocks of a FLAC stream, from "fLaC" to the first audio frame. Loading and
// writing both walk the blocks through this, so they agree on where the audio starts.
struct TFLACLayout {
  static constexpr int MaxBlocks = 4096;

  qint64 Start = 0;
  std::vector<TFLACMetaBlock> Blocks;
  int StreamInfo = -1; // index of the first STREAMINFO block
  qint64 AudioStart = 0;

  // False when there is no "fLaC" at AStart, no STREAMINFO of at least the 18 bytes the stream
  // properties come from, or the blocks do not end with one marked last before AEnd.
  bool Read(QIODevice &AStream, qint64 AStart, qint64 AEnd);
};

// A native FLAC file: stream properties from STREAMINFO and where the comment block and the
// PICTURE blocks lie.
class TPMKAudioFileFLACFile : public TPMKAbstractFile {
public:
  static constexpr int PaddingSize = 2040;

  TPMKAudioFileFLACFile();

  // AOffset is where "fLaC" is expected: the size of a leading ID3v2 tag, or 0.
  void LoadFromStream(QIODevice &AStream, const QString &AFilename, qint64 AOffset) override;
  bool GetIsVBR() const override { return true; }
  QString GetFileType() const override { return QStringLiteral("FLAC"); }

  qint32 NumberOfUnknownBlocks() const { return FNumberOfUnknownBlocks; }
  bool HasUnknownBlocks() const { return FHasUnknownBlocks; }
  bool HeaderFound() const { return FHeaderFound; }
  const QList<qint64> &PictureOffsets() const { return FPictureOffsets; }
  // The byte after the header of the first VORBIS_COMMENT block; -1 when there is none.
  qint64 VorbisCommentsOffset() const { return FVorbisCommentsOffset; }
  qint64 VorbisCommentOffset() const { return FVorbisCommentsOffset; }
  qint64 PaddingOffset() const { return FPaddingOffset; }
  qint64 RawDataStart() const { return FRawDataStart; }
  qint64 Samples() const { return FSamples; }
  bool HasPadding() const { return FPaddingOffset >= 0; }
  bool HasPictures() const { return !FPictureOffsets.isEmpty(); }
  bool PicturesAfterComments() const;

  // Reads the comment block and every picture block into ATag; true when a comment list was read.
  bool ReadVorbisTag(QIODevice &AStream, TPMKAudioFileVorbisCommentTag &ATag) const;
  // The same from a file, behind any leading ID3v2 tag; false when it holds no FLAC stream.
  static bool ReadFileTag(const QString &AFilename, TPMKAudioFileVorbisCommentTag &ATag);

  // The content probe: the first bytes of a stream (after any leading ID3v2 tag) are FLAC.
  static bool IsFLACContent(QByteArrayView AHead);

  // Rewrites the file with the comments and pictures of AVorbisTag: STREAMINFO, the comment
  // block, one PICTURE block per picture, padding when the file had some or pictures are written,
  // every other block of the file, then the audio. A leading ID3v2 tag is dropped, and so is a
  // trailing ID3v1 tag when AHasID3v1. The layout is read again under the write lock, so a file
  // changed since it was loaded is never cut by old offsets. Throws EPMKAudioFile; on any failure
  // the file stays as it was.
  static void SaveTag(const QString &AFilename, TPMKAudioFileVorbisCommentTag *AVorbisTag, bool AHasID3v1,
                      bool AModifyTime);
  // The same from one stream into another (AOut at its position); AFilename names the file in
  // messages.
  static void WriteTaggedStream(QIODevice &AIn, QIODevice &AOut, TPMKAudioFileVorbisCommentTag &AVorbisTag,
                                bool AHasID3v1, const QString &AFilename);

private:
  qint32 FNumberOfUnknownBlocks = 0;
  bool FHasUnknownBlocks = false;
  qint64 FPaddingOffset = -1;
  qint64 FSamples = 0;
  qint64 FVorbisCommentsOffset = -1;
  QList<qint64> FPictureOffsets;
  bool FHeaderFound = false;
  qint64 FRawDataStart = 0;
};
