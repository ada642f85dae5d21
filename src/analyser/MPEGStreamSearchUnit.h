#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include <array>

// One decoded frame header as the first-frame search keeps it.
struct TMPEGFrameData {
  bool Found = false;
  qint32 Position = 0; // offset within the search buffer
  quint16 Size = 0;
  bool Xing = false;   // six zero bytes follow the header: no side information
  std::array<quint8, 4> Data{};
  quint8 VersionID = 0;
  quint8 LayerID = 0;
  bool ProtectionBit = false; // a CRC follows the header
  quint16 BitRateID = 0;
  quint16 SampleRateID = 0;
  bool PaddingBit = false;
  bool PrivateBit = false;
  quint8 ModeID = 0;
  quint8 ModeExtensionID = 0;
  bool CopyrightBit = false;
  bool OriginalBit = false;
  quint8 EmphasisID = 0;
  quint32 VerifiedBitrate = 0;
};

struct TMPEGVBRData {
  bool Found = false;
  QByteArray ID; // "Xing" or "VBRI"
  qint32 Frames = 0;
  qint32 Bytes = 0;
  quint8 Scale = 0;
  QString VendorID;
};

class TMPEGStreamSearch {
public:
  TMPEGStreamSearch() = delete;
  static constexpr int SearchBufferSize = 3458;
  static constexpr int SearchPositions = 1730;

  static bool IsValidHeader(const quint8 *AData);
  static TMPEGFrameData DecodeHeader(const quint8 *AData);
  // kbit/s and Hz from the standard tables; 0 for free, forbidden and reserved values.
  static int BitrateOf(int AVersionID, int ALayerID, int ABitrateIndex);
  static int SampleRateOf(int AVersionID, int ASampleRateIndex);
  static int Coefficient(const TMPEGFrameData &AFrame);
  static int PaddingSize(const TMPEGFrameData &AFrame);
  static int FrameSize(const TMPEGFrameData &AFrame);
  // The first frame of ABuffer (positions 0 to 1729) with its Xing or VBRI header.
  static bool SearchFrame(QByteArrayView ABuffer, TMPEGFrameData &AFrame, TMPEGVBRData &AVBR);
  // "LAME" with four more characters, or "GOGO", searched backwards from the end of ATail.
  static QString SearchVendorID(QByteArrayView ATail, int AFrameSize);
};
