#pragma once

#include "PMKAudioFileAbstractTypesUnit.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>

// One decoded MPEG audio frame header.
struct TMPEGFrameData {
  bool Found = false;
  qint32 Position = 0; // offset within the search buffer
  quint16 Size = 0;
  bool Xing = false; // the six bytes after the header are zero: no side information
  std::array<quint8, 4> Data{};
  quint8 VersionID = 0;  // 0 MPEG 2.5, 1 reserved, 2 MPEG 2, 3 MPEG 1
  quint8 LayerID = 0;    // 0 reserved, 1 layer III, 2 layer II, 3 layer I
  bool ProtectionBit = false;
  quint16 BitRateID = 0;
  quint16 SampleRateID = 0;
  bool PaddingBit = false;
  bool PrivateBit = false;
  quint8 ModeID = 0; // 0 stereo, 1 joint stereo, 2 dual channel, 3 mono
  quint8 ModeExtensionID = 0;
  bool CopyrightBit = false;
  bool OriginalBit = false;
  quint8 EmphasisID = 0;
  quint32 VerifiedBitrate = 0;
};

// A Xing or VBRI variable-bitrate header.
struct TMPEGVBRData {
  bool Found = false;
  QByteArray ID;
  qint32 Frames = 0;
  qint32 Bytes = 0;
  quint8 Scale = 0;
  QString VendorID;
};

// MPEG audio layers I to III: the first frame, its variable-bitrate header and the encoder.
class TPMKAudioFileMPEGFile : public TPMKAbstractFile {
public:
  static constexpr int SearchBufferSize = 3458;

  void LoadFromStream(QIODevice &AStream, const QString &AFilename, qint64 AOffset) override;
  bool GetIsVBR() const override { return FVBR.Found; }
  QString GetFileType() const override { return QStringLiteral("MPEG"); }

  quint16 FrameSize() const { return FFrame.Size; }
  const TMPEGFrameData &Frame() const { return FFrame; }
  const TMPEGVBRData &VBR() const { return FVBR; }
  const QString &VendorID() const { return FVendorID; }
  qint32 ID3v2Size() const { return FID3v2Size; }

  // The content probe: the first bytes of a stream (after any leading ID3v2 tag) are two MPEG
  // audio frames in a row, of one version, layer and sampling rate.
  static bool IsMPEGContent(QByteArrayView AHead);
  static bool IsFrameHeader(const quint8 *AHeader);
  static TMPEGFrameData DecodeHeader(const quint8 *AHeader);
  static quint32 GetBitrate(const TMPEGFrameData &AFrame);
  static quint32 GetSampleRate(const TMPEGFrameData &AFrame);
  static quint32 GetCoefficient(const TMPEGFrameData &AFrame);
  static quint32 GetPadding(const TMPEGFrameData &AFrame);
  static quint32 GetFrameLength(const TMPEGFrameData &AFrame);
  static int GetVBRDeviation(const TMPEGFrameData &AFrame);
  // Samples each frame decodes to: 384 (layer I), 1152, or 576 (layer III below MPEG 1).
  static int GetSamplesPerFrame(const TMPEGFrameData &AFrame);
  // Layer III side information bytes after the header and its CRC; 0 for layers I and II.
  static int GetSideInfoSize(const TMPEGFrameData &AFrame);
  // Layer III main_data_begin of the frame at AFrame (AFrame holds the header, its CRC and
  // the side information): how many bytes of earlier frames its main data starts back.
  static int GetMainDataBegin(const quint8 *AFrame, const TMPEGFrameData &AHeader);
  // The first frame in a search buffer, and the variable-bitrate header it carries.
  static TMPEGFrameData FindFrame(const QByteArray &ABuffer, TMPEGVBRData &AVBR);
  // "LAME…" or "GOGO" near the end of the stream; empty when neither.
  static QString FindVendorID(const QByteArray &ATail, int AFrameSize);
  int EncoderIndex() const;

  static QString VersionName(int AVersionID);
  static QString LayerName(int ALayerID);
  static QString EncoderName(int AIndex);
  static QString ChannelModeName(int AModeID);
  static QString EmphasisName(int AEmphasisID);

private:
  QString EncoderText() const;

  qint32 FID3v2Size = 0;
  TMPEGFrameData FFrame;
  TMPEGVBRData FVBR;
  QString FVendorID;
};
