/*
 * Reads the stream properties of Musepack files. LoadFromStream resets every field, then either
 * hands a stream whose current bytes are "MPCK" to LoadSV8, which walks the packets of a version 8
 * stream, or reads the 32-byte header of versions 4 to 7 at AOffset. LoadSV8 records where the
 * first "AP" packet starts and where the next packet of another key begins. RecalcualteBitrate,
 * called once the tag sizes are known, uses that span and the seconds for version 8, and the file
 * size less the tags for the older versions.
 */
#include "PMKAudioFileMPCFileUnit.h"

#include <QIODevice>
#include <QtEndian>

#include <cmath>

namespace {

// Indexed by two bits of header byte 10 in version 7, and by the top three bits of the last word
// of an "SH" packet in version 8; that index can reach past the table and is checked there.
constexpr quint32 SampleRates[4] = {44100, 48000, 37800, 32000};

// Rounds to the nearest integer under the current rounding mode; zero, negative values and NaN
// give 0, and anything from the largest quint32 upward saturates to it.
quint32 RoundToUInt(double AValue) {
  if (!(AValue > 0))
    return 0;
  return AValue >= 4294967295.0 ? 0xFFFFFFFFu : quint32(std::nearbyint(AValue));
}

// A number of at most nine bytes, seven bits each, most significant first; every byte but the
// last has its top bit set. ALength receives the bytes taken; false when the bytes run out.
bool ReadVarSize(QByteArrayView ABytes, qsizetype APos, quint64 &AValue, int &ALength) {
  AValue = 0;
  // Stops after nine bytes or at the end of ABytes. Example: bytes 0x81 0x05 give (1 << 7) | 5 =
  // 133 with ALength 2.
  for (ALength = 1; ALength <= 9 && APos < ABytes.size(); ++ALength, ++APos) {
    const quint8 B = quint8(ABytes[APos]);
    AValue = (AValue << 7) | (B & 0x7F);
    if (!(B & 0x80))
      return true;
  }
  return false;
}

// Only these keys keep the packet walk in LoadSV8 going; any other key ends it.
bool IsKnownSV8Key(QByteArrayView AKey) {
  for (const char *K : {"SH", "RG", "EI", "SO", "AP", "ST", "CT", "SE"})
    if (AKey == K)
      return true;
  return false;
}

// Example: 120 ends in zero and gives "1.2 Release"; 116 is even and gives "1.16 Beta"; 117 gives
// "1.17 --Alpha--"; 0 gives an empty text.
QString EncoderText(quint8 AByte) {
  const uint E = AByte;
  if (E == 0)
    return {};
  if (E % 10 == 0)
    return QStringLiteral("%1.%2 Release").arg(E / 100).arg((E / 10) % 10);
  const QString Minor = QStringLiteral("%1").arg(E % 100, 2, 10, QLatin1Char('0'));
  if (E % 2 == 0)
    return QStringLiteral("%1.%2 Beta").arg(E / 100).arg(Minor);
  return QStringLiteral("%1.%2 --Alpha--").arg(E / 100).arg(Minor);
}

// Maps the high nibble of header byte 10 to an index into ProfileText's list; nibbles 0x00 and
// 0x20 to 0x40 give 0, "Unknown".
quint8 ProfileOfByte(quint8 AByte) {
  switch (AByte & 0xF0) {
  case 0x10:
    return 12;
  case 0x50:
    return 9;
  case 0x60:
    return 10;
  case 0x70:
    return 11;
  case 0x80:
    return 1;
  case 0x90:
    return 2;
  case 0xA0:
    return 3;
  case 0xB0:
    return 4;
  case 0xC0:
    return 5;
  case 0xD0:
    return 6;
  case 0xE0:
    return 7;
  case 0xF0:
    return 8;
  default:
    return 0;
  }
}

} // namespace

QString TPMKAudioFileMPCFile::ProfileText(quint8 AProfileID) {
  static const char *const Texts[] = {"Unknown", "Thumb", "Radio", "Standard", "Xtreme", "Insane", "BrainDead",
                                      "--quality 9", "--quality 10", "--quality 0", "--quality 1", "Telephone",
                                      "Experimental"};
  // IDs past the thirteen texts show "Unknown" as well.
  return AProfileID < std::size(Texts) ? QLatin1String(Texts[AProfileID]) : QStringLiteral("Unknown");
}

bool TPMKAudioFileMPCFile::Probe(QByteArrayView AHead) {
  if (AHead.size() < 4)
    return false;
  // The older signature counts only when the low nibble of the fourth byte is 7; "MPCK" alone is
  // enough for version 8.
  return AHead.first(4) == "MPCK" || (AHead.first(3) == "MP+" && (quint8(AHead[3]) & 0x0F) == 7);
}

void TPMKAudioFileMPCFile::LoadFromStream(QIODevice &AStream, const QString &AFilename, qint64 AOffset) {
  TPMKAbstractFile::LoadFromStream(AStream, AFilename, AOffset);
  FIntFilename = AFilename;
  FStreamOffset = AOffset;
  FIsSV8 = FValid = false;
  FExists = false;
  FProfileID = 0;
  FFrameCount = 0;
  FEncoder.clear();
  FAPStart = FAPEnd = -1;
  FSV8Seconds = 0;
  FVersion.clear();
  FProfileName.clear();
  FBitrate = FDuration = FSampleRate = FBitsPerSample = FFileSize = 0;
  FChannels = 0;
  const qint64 StreamSize = AStream.size();
  const qint64 Start = AStream.pos();
  // The version 8 check looks at the current position, not at AOffset; peek leaves the position
  // where it is, so LoadSV8 starts at Start.
  if (AStream.peek(4) == "MPCK") {
    LoadSV8(AStream, Start, StreamSize);
    return;
  }
  // An empty stream, a negative offset or a failed seek leaves the file not valid.
  if (StreamSize == 0 || AOffset < 0 || !AStream.seek(AOffset))
    return;
  const QByteArray H = AStream.read(32);
  if (H.size() < 32)
    return;
  auto Byte = [&](int AIndex) { return quint8(H[AIndex]); };
  const quint32 Dword0 = qFromLittleEndian<quint32>(H.constData());
  const quint32 Dword1 = qFromLittleEndian<quint32>(H.constData() + 4);
  int Version = 0;
  // Two whole first words select versions 7 and 71; otherwise bits 1 to 4 of the second byte
  // select versions 4 to 6, and any other value leaves the file unrecognized.
  if (Dword0 == 0x072B504D)
    Version = 7;
  else if (Dword0 == 0x172B504D)
    Version = 71;
  else
    switch ((Byte(1) >> 1) & 15) {
    case 3:
      Version = 4;
      break;
    case 7:
      Version = 5;
      break;
    case 11:
      Version = 6;
      break;
    default:
      break;
    }
  if (Version == 0)
    return;
  FExists = FValid = true;
  const bool SV7 = Version == 7 || Version == 71;
  // Version 4 keeps its frame count in the upper 16 bits of the second word.
  FFrameCount = Version == 4 ? Dword1 >> 16 : Dword1;
  // Versions 4 to 6 have no sample rate field: they are always 44.1 kHz.
  FSampleRate = SV7 ? SampleRates[Byte(10) & 3] : 44100;
  if (SV7)
    FChannels = (Byte(11) & 0x40) ? 2 : 1;
  else
    FChannels = (Byte(2) & 0x7F) ? 2 : 1;
  FFileSize = quint32(qMin<qint64>(StreamSize, 0xFFFFFFFF));
  // Only versions 4 and 5 carry a bitrate, in the top nine bits of the first word; the others get
  // theirs from RecalcualteBitrate.
  FBitrate = (Version == 4 || Version == 5) ? Dword0 >> 23 : 0;
  FVersion = QStringLiteral("MPC/MusePack SV%1").arg(Version);
  FProfileID = SV7 ? ProfileOfByte(Byte(10)) : 0;
  FProfileName = ProfileText(FProfileID);
  // Each frame is 1152 samples: 10000 frames at 44100 Hz give 11520000 / 44100 ≈ 261.2, stored as
  // 261 seconds.
  FDuration = FSampleRate ? RoundToUInt(double(FFrameCount) * 1152 / FSampleRate) : 0;
  FEncoder = EncoderText(Byte(27));
}

// Each packet is a two-byte key and a variable-size length that counts the whole packet. The walk
// ends at an unknown key, at a size too small or larger than the stream, or where the bytes run
// out. A version 8 file is marked valid even when no "SH" packet turns up.
void TPMKAudioFileMPCFile::LoadSV8(QIODevice &AStream, qint64 AStart, qint64 AStreamSize) {
  FIsSV8 = true;
  FSampleRate = 44100;
  quint64 Samples = 0;
  quint32 StreamVersion = 8;
  const qint64 StreamSize = AStreamSize;
  // The packets are walked through a window of the stream: a seek on the device would drop its
  // buffer and read again for every packet.
  constexpr qint64 WindowSize = 65536;
  qint64 WindowStart = AStart;
  // The device is at the start already; nothing is asked past the end, which would cost a read.
  QByteArray Window = AStream.read(qBound<qint64>(0, StreamSize - AStart, WindowSize));
  // A request is served from the window when it lies inside it, or when it runs to the stream's
  // end that the window already reaches; otherwise the window is read again from APos, at least 64
  // KiB. The view can be shorter than ACount near the end and holds only until the next call
  // refills Window.
  auto Bytes = [&](qint64 APos, qint64 ACount) -> QByteArrayView {
    const qint64 WindowEnd = WindowStart + Window.size();
    const bool Inside = APos >= WindowStart && APos <= WindowEnd && (APos + ACount <= WindowEnd || WindowEnd >= StreamSize);
    if (!Inside) {
      Window.clear();
      WindowStart = APos;
      if (AStream.seek(APos))
        Window = AStream.read(qBound<qint64>(0, StreamSize - APos, qMax(ACount, WindowSize)));
    }
    const qint64 Offset = APos - WindowStart;
    return QByteArrayView(Window).sliced(Offset, qMin<qint64>(ACount, Window.size() - Offset));
  };
  qint64 Pos = AStart + 4;
  while (Pos + 3 <= StreamSize) {
    // Eleven bytes cover the two-byte key and the longest nine-byte size.
    const QByteArrayView Head = Bytes(Pos, 11);
    quint64 Size = 0;
    int SizeLength = 0;
    if (Head.size() < 3 || !ReadVarSize(Head, 2, Size, SizeLength))
      break;
    const QByteArrayView Key = QByteArrayView(Head).first(2);
    // The size counts the key and its own bytes; anything less could not move the walk on.
    if (!IsKnownSV8Key(Key) || Size < quint64(2 + SizeLength) || Size > quint64(StreamSize))
      break;
    const qint64 End = Pos + qint64(Size);
    if (Key == "SH") {
      // The body runs from behind the size to the packet's end, cut at the stream's end.
      const QByteArrayView Body = Bytes(Pos + 2 + SizeLength, qMin<qint64>(End, StreamSize) - (Pos + 2 + SizeLength));
      qsizetype At = 4; // behind the CRC
      quint64 Silence = 0;
      int Length = 0;
      if (At < Body.size()) {
        // The byte behind the CRC is the stream version; the sample count and then the silence
        // count follow as variable sizes.
        StreamVersion = quint8(Body[At]);
        ++At;
        if (ReadVarSize(Body, At, Samples, Length)) {
          At += Length;
          ReadVarSize(Body, At, Silence, Length);
        }
      }
      // The last two bytes of the body hold the sample-rate index in their top three bits and the
      // channel count less one in bits 4 to 7. Example: 0x0010 gives index 0, 44100 Hz, and 2
      // channels.
      if (Body.size() >= 2 && End <= StreamSize) {
        const quint16 W = qFromBigEndian<quint16>(Body.data() + Body.size() - 2);
        const quint32 Index = W >> 13;
        FSampleRate = Index < std::size(SampleRates) ? SampleRates[Index] : 0;
        FChannels = quint8(((W >> 4) & 15) + 1);
      }
      FSV8Seconds = FSampleRate ? double(Samples) / FSampleRate : 0;
      FDuration = FSV8Seconds >= 4294967295.0 ? 0xFFFFFFFFu : quint32(FSV8Seconds);
    } else if (Key == "AP") {
      // Only the first "AP" packet sets the start; the end is the first packet of another key
      // after it, so audio packets behind such a packet are not counted.
      if (FAPStart == -1)
        FAPStart = Pos;
    } else if (FAPStart != -1 && FAPEnd == -1) {
      FAPEnd = Pos;
    }
    Pos = End;
  }
  // The sample count is kept as the frame count, saturated at 32 bits.
  FFrameCount = quint32(qMin<quint64>(Samples, 0xFFFFFFFF));
  FFileSize = quint32(qMin<qint64>(StreamSize, 0xFFFFFFFF));
  FBitrate = 0;
  FVersion = QStringLiteral("MPC/MusePack SV%1").arg(StreamVersion);
  FProfileName = ProfileText(0);
  FExists = FValid = true;
}

void TPMKAudioFileMPCFile::RecalcualteBitrate(quint32 AID3v2Size, quint32 AAPE2Size, quint32 AID3v1Size) {
  // Example: 4000000 bytes of audio packets over 200 seconds give 32000000 / 200 / 1000 = 160
  // kbit/s.
  if (FIsSV8) {
    // Without a stream header or an end of the audio packets there is no bitrate to tell.
    if (FSV8Seconds > 0 && FAPStart >= 0 && FAPEnd > FAPStart)
      FBitrate = quint32(qMin(double(FAPEnd - FAPStart) * 8 / FSV8Seconds / 1000, 4294967295.0));
    else
      FBitrate = 0;
    return;
  }
  // A bitrate already read from a version 4 or 5 header is kept.
  if (FBitrate != 0 || FFrameCount == 0)
    return;
  const qint64 Audio = qint64(FFileSize) - qint64(AID3v2Size) - qint64(AAPE2Size) - qint64(AID3v1Size);
  if (Audio <= 0)
    return;
  // Example: 5000000 audio bytes, 44100 Hz and 10000 frames give 40000000 × 44.1 / 10000 / 1152 =
  // 153.125, rounded to 153 kbit/s.
  FBitrate = RoundToUInt(double(Audio) * 8 * (FSampleRate / 1000.0) / FFrameCount / 1152);
}
