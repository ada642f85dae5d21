#pragma once

#include "PMKAudioFileMPEGFileUnit.h"

#include <QIODevice>
#include <QString>

#include <memory>
#include <vector>

enum class TMPEGVersion : quint8 { verMPEG_25, verMPEG_Reserved, verMPEG_2, verMPEG_1 };
enum class TMPEGLayer : quint8 { layReserved, layLayer3, layLayer2, layLayer1 };

// One bar of the bitrate histogram.
class TNumberItem {
public:
  TNumberItem(int ANumber, int ACount) : Number(ANumber), Count(ACount) {}
  int Number = 0; // kbit/s
  int Count = 0;  // frames
  // Share of AMax in percent with two decimals in the system's notation; "0" when AMax is 0.
  QString PercentOf(int AMax) const;
  double PercentOfAsDouble(int AMax) const;
};

// The histogram of one file as the analyser window keeps it.
class TBitrateItem {
public:
  std::vector<std::unique_ptr<TNumberItem>> NumberList;
};

// Name tables indexed by the two-bit header fields.
class TMPEGNames {
public:
  TMPEGNames() = delete;
  static QString Version(int AIndex);
  static QString Layer(int AIndex);
  static QString ChannelMode(int AIndex); // "Unknown" for the reset value 4
  static QString Emphasis(int AIndex);
  static QString Encoder(int AIndex);
};

// The first frame of a file, found the way the MPEG file class finds it, from the audio start on.
class TMPEGInfoClass {
public:
  // Searches AStream from AID3v2Size: skips zero bytes, then looks for the first frame block by
  // block and, without a VBR header, for an encoder string near the end of the file.
  void Decode2(QIODevice &AStream, qint64 AID3v2Size, bool AID3v1Exists);

  int Bitrate() const;     // kbit/s
  double Duration() const; // seconds
  qint64 TotalFrames() const;
  int EncoderIndex() const;
  QString Encoder() const;
  int SampleRate() const;

  qint64 FID32Size = 0;
  TMPEGFrameData FFrame;
  TMPEGVBRData FVBR;
  qint64 FFileLength = 0;
  QString FVendorID;
  qint64 FStartPosition = 0;

private:
  void Reset();
  QString VendorString() const;
};
