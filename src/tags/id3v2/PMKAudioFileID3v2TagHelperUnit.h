#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Frame identifier classes used while reading ID3v2 tags.
class TID3v2TagHelper {
public:
  TID3v2TagHelper() = delete;

  static bool IsValidID3v2Key(QByteArrayView AKey);
  static bool IsKnownFrameID(QByteArrayView AKey);
  static bool IsID3v2TextFrame(QByteArrayView AKey);
  static bool IsID3v2WebFrame(QByteArrayView AKey);
  static bool IsExperimentalFrame(QByteArrayView AKey);
  static bool IsFastloadFrame(QByteArrayView AKey);
  static bool IsID3v22TextFrame(QByteArrayView AKey);
  // The v2.3/2.4 identifier of a v2.2 one; empty for an identifier without one.
  static QByteArray ConvertID3v22Key(QByteArrayView AKey);

  // Removes every 00 that directly follows an FF.
  static QByteArray UnsynchronizeData(QByteArrayView AData);
  // Four 7-bit groups, most significant first.
  static quint32 DecodeSynchsafe(QByteArrayView ABytes);
  static QByteArray EncodeSynchsafe(quint32 AValue);
};
