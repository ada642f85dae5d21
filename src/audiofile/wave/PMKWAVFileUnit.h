#pragma once

#include "PMKAudioFileAbstractTypesUnit.h"

#include <QByteArray>
#include <QByteArrayView>

class TPMKWavTag;

// The first 16 bytes of the "fmt " chunk's body.
struct TWaveFmtHeader {
  quint16 CompressionCode = 0;
  quint16 NumberOfChannels = 0;
  quint32 SampleRate = 0;
  quint32 AverageBytesPerSecond = 0;
  quint16 BlockAlign = 0;
  quint16 SignificantBytesperSample = 0; // bits per sample
};

// RIFF WAVE files: the stream properties from the "fmt " chunk, and the "LIST" chunk of type
// "INFO" that holds the WAVE tag.
class TPMKWAVFile : public TPMKAbstractFile {
public:
  // Reads from the start of the stream; AOffset is not used.
  void LoadFromStream(QIODevice &AStream, const QString &AFilename, qint64 AOffset) override;
  bool GetIsVBR() const override { return false; }
  QString GetFileType() const override { return QStringLiteral("WAV"); }

  // Writes ATag as the file's "LIST"/"INFO" chunk: in place of the first such chunk (later ones
  // go), or appended as the last chunk of the form. Every other chunk is copied unchanged, and
  // the file is replaced only once the new one is complete. AModifyTime false keeps the file's
  // last-write time. Throws EPMKAudioFile, the file unchanged, when the file is no RIFF WAVE
  // file, is larger than 4 GB (RF64/BW64, sizes of 0xFFFFFFFF), its chunks do not fit their
  // sizes, or the write fails.
  static void SaveTag(const QString &AFilename, const TPMKWavTag &AWAVTag, bool AModifyTime);
  // Removes every "LIST"/"INFO" chunk, as SaveTag does otherwise.
  static void DeleteTag(const QString &AFilename, bool AModifyTime);
  // The rewriting behind both: the file in ASource as it is to be written into AOut, with
  // AListChunk (a whole "LIST" chunk) in place of the "INFO" lists, or none when it is null.
  static void RewriteInfoList(QIODevice &ASource, QIODevice &AOut, const QByteArray *AListChunk,
                              const QString &AFilename);

  // Whether the first bytes of a stream are a RIFF WAVE header.
  static bool Probe(QByteArrayView AHead);
  static QString CompressionText(quint16 ACode);

  const TWaveFmtHeader &WaveFmtHeader() const { return FWaveFmtHeader; }
  quint32 RIFFSize() const { return FRIFFSize; }
  bool Valid() const { return FValid; }
  // The format the audio is in: the compression code, or for the extensible format (FFFE hex)
  // the code its sub-format names.
  quint16 FormatCode() const { return FFormatCode; }
  static constexpr quint16 ExtensibleFormat = 0xFFFE;
  // The size of the "data" chunk as far as the stream holds it; 0 without one.
  quint32 DataSize() const { return FDataSize; }

  // Just behind "INFO" of the last "LIST"/"INFO" chunk; 0 when there is none.
  quint32 LISTPosition = 0;
  // That chunk's size field.
  quint32 LISTSize = 0;

private:
  TWaveFmtHeader FWaveFmtHeader;
  quint32 FRIFFSize = 0;
  quint32 FDataSize = 0;
  quint16 FFormatCode = 0;
  bool FValid = false;
};
