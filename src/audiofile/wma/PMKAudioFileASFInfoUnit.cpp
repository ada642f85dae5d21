/*
 * Reads an ASF header's file properties, audio stream properties and codec list into the fields
 * the getters return. LoadFromHeader resets every field and walks the header objects for the file
 * and stream properties. It then lets the audio stream's average bitrate replace the file's peak,
 * and walks the objects again for the codec list, whose free-text description only fills values
 * still zero or undefined. Each reader stops at the first field its body is too short for and
 * keeps what it set before.
 */
#include "PMKAudioFileASFInfoUnit.h"

#include "PMKTagTextUnit.h"

#include <QIODevice>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

bool TASFPropertyReader::LoadFromStream(QIODevice &AStream) {
  TASFHeader Header;
  (void)Header.Load(AStream);
  return LoadFromHeader(Header);
}

// Clears every field before reading, so a reused reader keeps nothing from an earlier header. A
// non-ASF header returns false at once. FStreamType ends up holding the last stream properties
// object's type, and a later audio stream overwrites an earlier one's values.
bool TASFPropertyReader::LoadFromHeader(const TASFHeader &AHeader) {
  *this = TASFPropertyReader();
  FValidFile = AHeader.IsASF();
  if (!FValidFile)
    return false;
  for (const TASFObjectEntry &O : AHeader.Objects()) {
    if (O.ID == TASFGUIDs::FileProperties)
      ReadFileProperties(AHeader.Body(O));
    else if (O.ID == TASFGUIDs::StreamProperties)
      ReadStreamProperties(AHeader.Body(O));
  }
  // The file properties give the peak bitrate, which for VBR (Professional, Lossless) is far
  // from what the audio uses; the audio stream's average is the bitrate to show.
  if (FStreamBitrate > 0)
    FBitrateFull = FStreamBitrate;
  // The codec description fills only what the header objects left empty, wherever the codec
  // list stands among them.
  for (const TASFObjectEntry &O : AHeader.Objects())
    if (O.ID == TASFGUIDs::CodecList)
      ReadCodecList(AHeader.Body(O));
  return FValidFile;
}

// Each optional read is tried only when the one before succeeded, so a short body stops at the
// first missing field.
void TASFPropertyReader::ReadFileProperties(QByteArrayView ABody) {
  TASFByteReader R(ABody);
  if (!R.Skip(16))
    return;
  const auto Size = R.U64();
  if (!Size)
    return;
  // Set before the duration is read, so a body cut short after the size still leaves the size.
  FFileSize = *Size;
  const bool Skipped = R.Skip(16); // creation date, packet count
  const auto Play = Skipped ? R.U64() : std::nullopt;
  const auto Send = Play ? R.U64() : std::nullopt;
  const auto Preroll = Send ? R.U64() : std::nullopt;
  if (!Preroll)
    return;
  // Play duration in 100 ns units, preroll in milliseconds; the preroll is not heard.
  const double Seconds = std::nearbyint(double(*Play) / 10000000.0 - double(*Preroll) / 1000.0);
  // Worked example: play 2,000,000,000 (200 s) with a preroll of 3000 ms gives 197 s. A negative
  // result becomes 0 and a too large one quint32's maximum, so the cast cannot overflow.
  FDuration = Seconds <= 0 ? 0
              : Seconds >= double(std::numeric_limits<quint32>::max()) ? std::numeric_limits<quint32>::max()
                                                                        : quint32(Seconds);
  if (!R.Skip(12)) // flags, minimum and maximum packet size
    return;
  // Kept as the bitrate only until LoadFromHeader replaces it with the audio stream's average,
  // when one was read.
  if (const auto MaxBitrate = R.U32())
    FBitrateFull = *MaxBitrate;
}

// Records the type text of every stream but reads format, channels, rate and byte rate only for an
// audio stream. The format tag is read only to move past it.
void TASFPropertyReader::ReadStreamProperties(QByteArrayView ABody) {
  TASFByteReader R(ABody);
  const auto Type = R.Bytes(16);
  if (!Type)
    return;
  const TASFGUID StreamType = TASFGUIDs::FromBytes(*Type);
  FStreamType = TASFGUIDs::ToText(StreamType);
  // Error correction type, time offset, the two data lengths, flags, reserved.
  if (!R.Skip(16 + 8 + 4 + 4 + 2 + 4) || StreamType != TASFGUIDs::AudioMedia)
    return;
  const auto FormatTag = R.U16();
  const auto Channels = FormatTag ? R.U16() : std::nullopt;
  if (!Channels)
    return;
  // Any count other than 1 or 2, such as 6, stays undefined, which the WMA file class shows as 0
  // channels.
  FWMAChannelMode = *Channels == 1   ? TWMAChannelMode::wmacmMono
                    : *Channels == 2 ? TWMAChannelMode::wmacmStereo
                                     : TWMAChannelMode::wmacmUndefined;
  const auto Rate = R.U32();
  if (!Rate)
    return;
  FSampleRate = *Rate;
  // Bytes per second times 8, clamped: 16000 bytes/s gives 128000 bit/s.
  if (const auto BytesPerSecond = R.U32())
    FStreamBitrate = quint32(std::min<quint64>(8 * quint64(*BytesPerSecond), std::numeric_limits<quint32>::max()));
}

// The object counts as valid unless its leading 16 bytes are missing or differ from the reserved
// GUID. Only a list of exactly one codec is read. With any other count the codec type keeps its
// reset value ctVideo, and the WMA file class then treats the file as not valid.
void TASFPropertyReader::ReadCodecList(QByteArrayView ABody) {
  FValidCodecObject = true;
  TASFByteReader R(ABody);
  const auto Reserved = R.Bytes(16);
  if (!Reserved || TASFGUIDs::FromBytes(*Reserved) != TASFGUIDs::CodecListReserved) {
    FValidCodecObject = false;
    return;
  }
  const auto Count = R.U32();
  if (!Count || *Count != 1)
    return;
  const auto Type = R.U16();
  if (!Type)
    return;
  FCodecType = *Type == 1 ? TCodecType::ctVideo : *Type == 2 ? TCodecType::ctAudio : TCodecType::ctUndefined;
  // Lengths count UTF-16 characters.
  const auto ReadText = [&R]() -> std::optional<QString> {
    const auto Length = R.U16();
    // A length of 3 reads 6 bytes.
    const auto Text = Length ? R.Bytes(2 * quint64(*Length)) : std::nullopt;
    if (!Text)
      return std::nullopt;
    return TPMKTagText::Trim(TASFValues::DecodeUnicode(*Text));
  };
  const auto Name = ReadText();
  if (!Name)
    return;
  FCodecName = *Name;
  const auto Description = ReadText();
  if (!Description)
    return;
  FCodecDescription = *Description;
  ReadCodecDescription();
}

// The description reads like "64 kbps, 44 kHz, stereo": it fills what the other objects left empty.
void TASFPropertyReader::ReadCodecDescription() {
  const auto NumberBefore = [](const QString &ALine, const QString &AUnit, int &AValue) {
    return TPMKTagText::TryStrToInt(TPMKTagText::Trim(ALine.left(ALine.indexOf(AUnit))), AValue);
  };
  for (const QString &Part : FCodecDescription.split(QLatin1Char(','))) {
    const QString Line = TPMKTagText::Trim(Part.toLower());
    int Value = 0;
    // A part is tried as a bitrate, then a sample rate, then a channel mode, each only while that
    // value is still empty. For example, "64 kbps" gives 64000 bit/s only if no header object gave
    // a bitrate.
    if (FBitrateFull == 0 && Line.contains(QLatin1String("kbps"))) {
      if (NumberBefore(Line, QStringLiteral("kbps"), Value) && Value >= 0)
        FBitrateFull = quint32(std::min<qint64>(1000 * qint64(Value), std::numeric_limits<quint32>::max()));
    } else if (FSampleRate == 0 && Line.contains(QLatin1String("khz"))) {
      if (!NumberBefore(Line, QStringLiteral("khz"), Value))
        Value = 0;
      // The kHz figure picks a standard rate, so 44 becomes 44100 and 22 becomes 22050. Any other
      // figure, or text that is no integer, leaves the rate at 0.
      switch (Value) {
      case 8: FSampleRate = 8000; break;
      case 11: FSampleRate = 11025; break;
      case 12: FSampleRate = 12000; break;
      case 16: FSampleRate = 16000; break;
      case 22: FSampleRate = 22050; break;
      case 24: FSampleRate = 24000; break;
      case 32: FSampleRate = 32000; break;
      case 44: FSampleRate = 44100; break;
      case 48: FSampleRate = 48000; break;
      default: FSampleRate = 0; break;
      }
    } else if (FWMAChannelMode == TWMAChannelMode::wmacmUndefined) {
      if (Line == QLatin1String("stereo"))
        FWMAChannelMode = TWMAChannelMode::wmacmStereo;
      else if (Line == QLatin1String("mono"))
        FWMAChannelMode = TWMAChannelMode::wmacmMono;
    }
  }
}
