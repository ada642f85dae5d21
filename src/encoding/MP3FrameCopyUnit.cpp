// Joining MPEG audio files by copying their frames, without decoding and encoding again.
#include "MP3FrameCopyUnit.h"

#include "MP3SeamCodecUnit.h"
#include "MPEGCheckerObjectUnit.h"
#include "PMKAudioFileUnit.h"
#include "PMKMPEGInfoFrameUnit.h"
#include "SWSafeFileUnit.h"

#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

using TMPEG = TPMKAudioFileMPEGFile;

// Xing/Info: id, flags, frames, bytes, 100-entry seek table, quality; the LAME tag after it.
constexpr int XingSize = 120;
constexpr int LAMETagSize = 36;
// Encoder strings whose delay and padding fields decoders read.
bool CarriesDelays(const QByteArray &AEncoder) {
  return AEncoder.startsWith("LAME") || AEncoder.startsWith("Lavf") || AEncoder.startsWith("Lavc");
}

// The header bits a frame of the joined stream must share with the first: sync, version,
// layer, sample rate, and mono against two channels.
bool Matches(const TMPEGFrameData &AFirst, const TMPEGFrameData &AFrame) {
  return AFrame.VersionID == AFirst.VersionID && AFrame.LayerID == AFirst.LayerID &&
         AFrame.SampleRateID == AFirst.SampleRateID && (AFrame.ModeID == 3) == (AFirst.ModeID == 3);
}

// A header at AData with a bitrate (free format is not copied) and the length it claims.
bool FrameAt(const quint8 *AData, TMPEGFrameData &AFrame, quint32 &ALength) {
  if (!TMPEG::IsFrameHeader(AData))
    return false;
  AFrame = TMPEG::DecodeHeader(AData);
  ALength = TMPEG::GetFrameLength(AFrame);
  return AFrame.BitRateID != 0 &&
         ALength >= quint32(4 + (AFrame.ProtectionBit ? 2 : 0) + TMPEG::GetSideInfoSize(AFrame));
}

// The CRC-16 of a protected layer III frame: header bytes 2 and 3 and the side information
// (poly 0x8005 from 0xFFFF).
quint16 FrameCrc(const quint8 *AFrame, int ASideInfo) {
  quint16 Crc = 0xFFFF;
  const auto Feed = [&Crc](quint8 AByte) {
    for (int Bit = 7; Bit >= 0; --Bit) {
      const bool In = ((AByte >> Bit) & 1) != 0;
      const bool Top = (Crc & 0x8000) != 0;
      Crc = quint16(Crc << 1);
      if (In != Top)
        Crc ^= 0x8005;
    }
  };
  Feed(AFrame[2]);
  Feed(AFrame[3]);
  for (int I = 0; I < ASideInfo; ++I)
    Feed(AFrame[6 + I]);
  return Crc;
}

// Empties a layer III frame's granules in place, so it decodes as silence. Its bytes still
// feed the bit reservoir of the frames after it, and its main_data_begin (AMainDataBegin) keeps
// the reservoir bytes before it that the next frame needs: a decoder drops whatever lies
// further back than the frame it decodes says.
void Silence(quint8 *AFrame, const TMPEGFrameData &AHeader, int AMainDataBegin) {
  const int Side = TMPEG::GetSideInfoSize(AHeader);
  const int At = 4 + (AHeader.ProtectionBit ? 2 : 0);
  std::memset(AFrame + At, 0, size_t(Side));
  if (AHeader.VersionID == 3) {
    AFrame[At] = quint8(AMainDataBegin >> 1);
    AFrame[At + 1] = quint8((AMainDataBegin & 1) << 7);
  } else {
    AFrame[At] = quint8(AMainDataBegin);
  }
  if (AHeader.ProtectionBit)
    qToBigEndian<quint16>(FrameCrc(AFrame, Side), AFrame + 4);
}

} // namespace

QString TMP3CopyFormat::Text() const {
  return QStringLiteral("%1 %2, %3 Hz, %4")
      .arg(TMPEG::VersionName(Header.VersionID), TMPEG::LayerName(Header.LayerID))
      .arg(SampleRate)
      .arg(Channels == 1 ? QStringLiteral("mono") : QStringLiteral("stereo"));
}

bool TMP3FrameCopy::ReadFormat(const QString &AFilename, TMP3CopyFormat &AFormat, QString *AWhy) {
  AFormat = {};
  TPMKAudioFile File;
  qint64 Start = 0;
  try {
    if (!File.LoadFromFile(AFilename, false)) {
      if (AWhy)
        *AWhy = QFileInfo::exists(AFilename) ? QStringLiteral("is not MPEG audio") : QStringLiteral("cannot be read");
      return false;
    }
    Start = File.AudioStartPosition();
  } catch (const std::exception &) {
    if (AWhy)
      *AWhy = QStringLiteral("cannot be read");
    return false;
  }
  QFile F(AFilename);
  if (!F.open(QIODevice::ReadOnly) || !F.seek(std::max<qint64>(0, Start))) {
    if (AWhy)
      *AWhy = QStringLiteral("cannot be read");
    return false;
  }
  // The first frame (or the Xing/Info frame, which shares its format) near the audio start.
  const QByteArray Head = F.read(1 << 16);
  const auto *B = reinterpret_cast<const quint8 *>(Head.constData());
  for (qsizetype Pos = 0; Pos + 4 <= Head.size(); ++Pos) {
    TMPEGFrameData H;
    quint32 Length = 0;
    if (!TMPEG::IsFrameHeader(B + Pos))
      continue;
    H = TMPEG::DecodeHeader(B + Pos);
    if (H.BitRateID == 0) {
      AFormat.FreeFormat = true;
      AFormat.Header = H;
      break;
    }
    if (!FrameAt(B + Pos, H, Length))
      continue;
    // Two frames in a row, or one that ends the file (a search that stops at its limit may
    // end inside a frame).
    TMPEGFrameData Next;
    quint32 NextLength = 0;
    const qsizetype After = Pos + qsizetype(Length);
    const bool AtLimit = Head.size() == (1 << 16);
    if (After > Head.size() ? !AtLimit
                            : After + 4 <= Head.size() && !(FrameAt(B + After, Next, NextLength) && Matches(H, Next)))
      continue;
    AFormat.Header = H;
    AFormat.SampleRate = int(TMPEG::GetSampleRate(H));
    AFormat.Channels = H.ModeID == 3 ? 1 : 2;
    AFormat.SamplesPerFrame = TMPEG::GetSamplesPerFrame(H);
    return true;
  }
  if (AWhy)
    *AWhy = AFormat.FreeFormat ? QStringLiteral("is MPEG audio in free format, which is not copied")
                               : QStringLiteral("is not MPEG audio");
  return false;
}

bool TMP3FrameCopy::SameFormat(const TMP3CopyFormat &A, const TMP3CopyFormat &B, QString *ADiff) {
  QStringList Diff;
  if (A.Header.VersionID != B.Header.VersionID || A.Header.LayerID != B.Header.LayerID)
    Diff << QStringLiteral("%1 %2, not %3 %4")
                .arg(TMPEG::VersionName(B.Header.VersionID), TMPEG::LayerName(B.Header.LayerID),
                     TMPEG::VersionName(A.Header.VersionID), TMPEG::LayerName(A.Header.LayerID));
  if (A.SampleRate != B.SampleRate)
    Diff << QStringLiteral("%1 Hz, not %2 Hz").arg(B.SampleRate).arg(A.SampleRate);
  if (A.Channels != B.Channels)
    Diff << QStringLiteral("%1 channel(s), not %2").arg(B.Channels).arg(A.Channels);
  if (ADiff)
    *ADiff = Diff.join(QStringLiteral("; "));
  return Diff.isEmpty();
}

QString TMP3FrameCopy::CheckSources(const QStringList &ASources) {
  if (ASources.isEmpty())
    return QStringLiteral("There are no sources.");
  TMP3CopyFormat First;
  for (int I = 0; I < ASources.size(); ++I) {
    TMP3CopyFormat Format;
    QString Why;
    const QString Shown = TSWFileNames::Shown(ASources[I]);
    if (!ReadFormat(ASources[I], Format, &Why))
      return QStringLiteral("%1 %2.").arg(Shown, Why);
    if (I == 0) {
      First = Format;
      continue;
    }
    if (!SameFormat(First, Format, &Why))
      return QStringLiteral("%1 differs from %2: %3.").arg(Shown, TSWFileNames::Shown(ASources[0]), Why);
  }
  return {};
}

bool TMP3FrameCopy::ScanSource(const QString &AFilename, const TMP3CopyFormat &AFormat, TMP3CopySource &ASource,
                               QString *AError) {
  ASource = {};
  TPMKAudioFile Audio;
  qint64 Start = 0, End = 0;
  try {
    if (!Audio.LoadFromFile(AFilename, false)) {
      if (AError)
        *AError = QStringLiteral("not MPEG audio");
      return false;
    }
    Start = Audio.AudioStartPosition();
    End = Audio.AudioEndPosition();
  } catch (const std::exception &) {
    if (AError)
      *AError = QStringLiteral("not readable");
    return false;
  }
  QFile File(AFilename);
  if (!File.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
    if (AError)
      *AError = QStringLiteral("not readable");
    return false;
  }
  End = std::clamp<qint64>(End, 0, File.size());
  Start = std::clamp<qint64>(Start, 0, End);
  TMPEGBlockReader Reader(File);
  const TMPEGFrameData &Ref = AFormat.Header;
  const int CrcBytes = Ref.ProtectionBit ? 2 : 0;
  qint64 Reservoir = 0; // main data bytes of the frames copied so far
  bool First = true;
  qint64 Pos = Start;
  qint64 LastEnd = -1; // where the last frame taken ended
  // Room for the header, its CRC and the widest side information.
  std::array<quint8, 4 + 2 + 32> Head{};
  while (Pos + 4 <= End) {
    Reader.Seek(Pos);
    const qint64 Got = Reader.Read(Head.data(), qint64(Head.size()));
    TMPEGFrameData H;
    quint32 Length = 0;
    bool Ok = Got >= 4 && FrameAt(Head.data(), H, Length) && Matches(Ref, H) && Pos + Length <= End;
    if (Ok && Pos != LastEnd && Pos + Length + 4 <= End) {
      // Out of step (at the start, or after bytes that were no frame), a frame must be
      // followed by another (or end the audio): a lone header is data.
      quint8 Next[4] = {};
      Reader.Seek(Pos + Length);
      TMPEGFrameData NH;
      quint32 NL = 0;
      Ok = Reader.Read(Next, 4) == 4 && FrameAt(Next, NH, NL) && Matches(Ref, NH);
    }
    if (!Ok) {
      ++ASource.JunkBytes;
      ++Pos;
      continue;
    }
    if (First) {
      First = false;
      // The source's own Xing/Info or VBRI frame is replaced by the joined stream's.
      TMPEGFrame Tag;
      Reader.Seek(Pos);
      Tag.ReadFrameHeader(Reader);
      Tag.ReadVBRIHeader(Reader);
      Tag.ReadXingHeader(Reader);
      if (Tag.FIsXing || Tag.FIsVBRI) {
        if (Tag.FIsXing) {
          ASource.XingQuality = quint32(Tag.FXingQuality);
          QByteArray Lame(LAMETagSize, 0);
          Reader.Seek(Tag.FXingEndPos);
          if (Tag.FXingEndPos + LAMETagSize <= Pos + Length &&
              Reader.Read(reinterpret_cast<quint8 *>(Lame.data()), LAMETagSize) == LAMETagSize &&
              CarriesDelays(Lame.left(4))) {
            const auto *L = reinterpret_cast<const quint8 *>(Lame.constData());
            ASource.HasDelays = true;
            ASource.LAMETag = Lame;
            ASource.EncoderDelay = (L[21] << 4) | (L[22] >> 4);
            ASource.EndPadding = ((L[22] & 15) << 8) | L[23];
          }
        }
        Pos += Length;
        LastEnd = Pos;
        continue;
      }
    }
    TMP3CopySource::TFrame Frame{Pos, Length, false};
    const int Side = TMPEG::GetSideInfoSize(H);
    if (Side > 0) {
      if (Got < 4 + CrcBytes + Side) {
        ++ASource.JunkBytes;
        ++Pos;
        continue;
      }
      const int Back = TMPEG::GetMainDataBegin(Head.data(), H);
      const int Payload = int(Length) - 4 - (H.ProtectionBit ? 2 : 0) - Side;
      Frame.MainDataBegin = quint16(Back);
      Frame.MainData = quint16(std::max(0, Payload));
      Frame.Silenced = Back > Reservoir;
      if (Frame.Silenced)
        ++ASource.SilencedFrames;
      Reservoir += Payload;
    }
    if (ASource.Frames.empty())
      ASource.Frames.reserve(size_t((End - Pos) / std::max<qint64>(24, Length / 2) + 16));
    ASource.Frames.push_back(Frame);
    Pos += Length;
    LastEnd = Pos;
  }
  // Main data starts never move backwards: a silenced frame keeps exactly the bytes from where
  // the next frame's main data starts (which lie in this source, or that frame is silenced too).
  int Needed = 0; // bytes before the next frame's main data that it reaches back
  for (size_t I = ASource.Frames.size(); I-- > 0;) {
    TMP3CopySource::TFrame &F = ASource.Frames[I];
    if (F.Silenced)
      F.MainDataBegin = quint16(std::max(0, Needed - int(F.MainData)));
    Needed = F.MainDataBegin;
  }
  if (ASource.Frames.empty()) {
    if (AError)
      *AError = QStringLiteral("no MPEG audio frames of the result's format (%1)").arg(AFormat.Text());
    return false;
  }
  return true;
}

int TMP3FrameCopy::DroppableTail(const TMP3CopySource &ASource, int ASamplesPerFrame) {
  if (!ASource.HasDelays || ASamplesPerFrame <= 0)
    return 0;
  // The decoded audio ends EndPadding - DecoderDelay samples before the last frame's end.
  const int Whole = std::max(0, ASource.EndPadding - DecoderDelay) / ASamplesPerFrame;
  return int(std::min<qint64>(Whole, qint64(ASource.Frames.size()) - 1));
}

qint64 TMP3FrameCopy::AudioStart(const TMP3CopySource &ASource) {
  return ASource.HasDelays ? ASource.EncoderDelay + DecoderDelay : 0;
}

qint64 TMP3FrameCopy::AudioEnd(const TMP3CopySource &ASource, int ASamplesPerFrame) {
  const qint64 All = qint64(ASource.Frames.size()) * ASamplesPerFrame;
  return ASource.HasDelays ? std::min(All, All - ASource.EndPadding + DecoderDelay) : All;
}

// ---------------------------------------------------------------------------------------------
// TMP3SeamMaker

namespace {

// The frames AFrom to ATo (not included) of ASource, as they are in AFilename.
bool ReadFrames(const QString &AFilename, const TMP3CopySource &ASource, int AFrom, int ATo,
                std::vector<QByteArray> &AFrames) {
  AFrames.clear();
  QFile File(AFilename);
  if (!File.open(QIODevice::ReadOnly))
    return false;
  for (int I = AFrom; I < ATo; ++I) {
    const TMP3CopySource::TFrame &F = ASource.Frames[size_t(I)];
    if (!File.seek(F.Offset))
      return false;
    QByteArray Bytes = File.read(F.Size);
    const auto *B = reinterpret_cast<const quint8 *>(Bytes.constData());
    if (Bytes.size() != qsizetype(F.Size) || !TMPEG::IsFrameHeader(B))
      return false;
    AFrames.push_back(std::move(Bytes));
  }
  return true;
}

// The room for main data of a layer III frame: everything after its side information.
QByteArray MainDataRoom(const QByteArray &AFrame) {
  const TMPEGFrameData H = TMPEG::DecodeHeader(reinterpret_cast<const quint8 *>(AFrame.constData()));
  return AFrame.mid(4 + (H.ProtectionBit ? 2 : 0) + TMPEG::GetSideInfoSize(H));
}

qint64 FloorTo(qint64 AValue, qint64 AStep) {
  const qint64 Q = AValue / AStep;
  return (Q * AStep > AValue ? Q - 1 : Q) * AStep;
}

} // namespace

int TMP3SeamMaker::EncodeBitrate(const TMP3CopyFormat &AFormat) {
  // Low enough that the frames, written at the highest bitrate, have room left over for the
  // bit reservoir the next source's first kept frames reach back into.
  if (AFormat.Header.VersionID == 3)
    return 224;
  return AFormat.SampleRate >= 16000 ? 96 : 64;
}

int TMP3SeamMaker::SafeEnd(const TMP3CopySource &A, int ASamplesPerFrame) {
  if (ASamplesPerFrame <= 0)
    return 0;
  const int Made = int(TMP3FrameCopy::AudioEnd(A, ASamplesPerFrame) / ASamplesPerFrame) - 1;
  return std::max(0, std::min(Made, int(A.Frames.size()) - TMP3FrameCopy::DroppableTail(A, ASamplesPerFrame)));
}

bool TMP3SeamMaker::Pack(std::vector<QByteArray> &AFrames, const QByteArray &ATail) {
  if (AFrames.empty())
    return false;
  struct TSlot {
    QByteArray Head; // header and side information, as they will be written
    QByteArray Payload;
    qint64 Room = 0, Start = 0;
  };
  std::vector<TSlot> Slots;
  const TMPEGFrameData First = TMPEG::DecodeHeader(reinterpret_cast<const quint8 *>(AFrames.front().constData()));
  const bool MPEG1 = First.VersionID == 3;
  const qint64 MaxBack = MPEG1 ? 511 : 255;
  if (ATail.size() > MaxBack)
    return false;
  qint64 Total = 0;
  for (const QByteArray &Frame : AFrames) {
    const auto *B = reinterpret_cast<const quint8 *>(Frame.constData());
    if (Frame.size() < 4 || !TMPEG::IsFrameHeader(B))
      return false;
    TMPEGFrameData H = TMPEG::DecodeHeader(B);
    const int Side = TMPEG::GetSideInfoSize(H);
    const int At = 4 + (H.ProtectionBit ? 2 : 0);
    if (H.LayerID != 1 || H.VersionID != First.VersionID || Frame.size() < At + Side)
      return false;
    TSlot Slot;
    Slot.Head = QByteArray(reinterpret_cast<const char *>(B), 4) + Frame.mid(At, Side);
    auto *Out = reinterpret_cast<quint8 *>(Slot.Head.data());
    Out[1] |= 1;                                                               // no CRC
    Out[2] = quint8((RoomBitrateIndex << 4) | (Out[2] & 0x0C) | (Out[2] & 1)); // no padding
    H = TMPEG::DecodeHeader(Out);
    Slot.Room = qint64(TMPEG::GetFrameLength(H)) - 4 - Side;
    Slot.Payload = Frame.mid(At + Side);
    if (Slot.Room < Slot.Payload.size())
      return false;
    Total += Slot.Room;
    Slots.push_back(std::move(Slot));
  }
  // Each frame's main data as far back as the reservoir lets it start, never into the frames
  // before the first.
  qint64 End = 0, RoomStart = 0;
  for (TSlot &Slot : Slots) {
    Slot.Start = std::max(RoomStart - MaxBack, End);
    if (Slot.Start > RoomStart || Slot.Start + Slot.Payload.size() > RoomStart + Slot.Room)
      return false;
    End = Slot.Start + Slot.Payload.size();
    RoomStart += Slot.Room;
  }
  if (End > Total - ATail.size())
    return false;
  QByteArray Stream(Total, 0);
  for (const TSlot &Slot : Slots)
    std::memcpy(Stream.data() + Slot.Start, Slot.Payload.constData(), size_t(Slot.Payload.size()));
  std::memcpy(Stream.data() + Total - ATail.size(), ATail.constData(), size_t(ATail.size()));
  AFrames.clear();
  RoomStart = 0;
  for (TSlot &Slot : Slots) {
    const qint64 Back = RoomStart - Slot.Start;
    auto *Side = reinterpret_cast<quint8 *>(Slot.Head.data()) + 4;
    if (MPEG1) {
      Side[0] = quint8(Back >> 1);
      Side[1] = quint8((Side[1] & 0x7F) | ((Back & 1) << 7));
    } else {
      Side[0] = quint8(Back);
    }
    AFrames.push_back(Slot.Head + Stream.mid(RoomStart, Slot.Room));
    RoomStart += Slot.Room;
  }
  return true;
}

TMP3Seam TMP3SeamMaker::Make(const TMP3CopyFormat &AFormat, const QString &AFileA, const TMP3CopySource &A, int AFirstA,
                             qint64 AOffsetA, const QString &AFileB, const TMP3CopySource &B, qint64 ASilence,
                             TMP3SeamEncoder *AEncoder) {
  const int Spf = AFormat.SamplesPerFrame;
  const int NA = int(A.Frames.size()), NB = int(B.Frames.size());
  // Frames copied as they are: the first source's padding frames go, silent frames between.
  const auto Plain = [&](const QString &AWhy) {
    TMP3Seam Seam;
    Seam.Why = AWhy;
    Seam.EndA = std::max(AFirstA, NA - TMP3FrameCopy::DroppableTail(A, Spf));
    Seam.OffsetB =
        AOffsetA + qint64(Seam.EndA) * Spf + (ASilence > 0 ? std::llround(double(ASilence) / Spf) * qint64(Spf) : 0);
    return Seam;
  };
  if (AFormat.Header.LayerID != 1)
    return Plain(QStringLiteral("layers I and II have no encoder gaps"));
  std::unique_ptr<TMP3SeamEncoder> Own;
  if (!AEncoder) {
    Own = std::make_unique<TMP3SeamEncoder>(AFormat.SampleRate, AFormat.Channels, EncodeBitrate(AFormat));
    AEncoder = Own.get();
  }
  if (Spf <= 0 || !AEncoder->IsOpen() || AEncoder->FrameSize() != Spf || AEncoder->SamplesIn() % Spf != 0)
    return Plain(QStringLiteral("no MP3 encoder"));
  const qint64 StartA = TMP3FrameCopy::AudioStart(A), EndA = TMP3FrameCopy::AudioEnd(A, Spf);
  const qint64 StartB = TMP3FrameCopy::AudioStart(B);
  const int Channels = AFormat.Channels;

  // The encoder's first frames for a seam only lead in: from frame T0 of what it makes for it
  // on, its output is the audio from L samples after the input for the seam starts.
  const int Delay = AEncoder->Delay();
  const int T0 = (Delay + Spf - 1) / Spf + 1;
  const qint64 L = qint64(T0) * Spf - Delay;
  // A's last two frames or so (whatever holds its padding) and B's first ones (its delay) are
  // made over again; each kept frame borders audio on both sides.
  const int KA = int(EndA / Spf) - 1;
  if (KA < AFirstA || qint64(KA) * Spf - L - Spf < StartA)
    return Plain(QStringLiteral("the file before the seam is too short"));
  const int FB = int((StartB + Spf - 1) / Spf) + 1;
  if (FB + 2 > NB)
    return Plain(QStringLiteral("the file after the seam is too short"));
  const qint64 R0 = AOffsetA + qint64(KA) * Spf;
  const qint64 EA = AOffsetA + EndA;
  // B's frames stay on frame boundaries: its audio starts within a frame of where A's ends (plus
  // the silence), rather early (crossfaded) than with a gap, unless silence is asked for.
  const qint64 Want = EA + ASilence - StartB;
  const qint64 OffB = ASilence > 0 ? FloorTo(Want + Spf / 2, Spf) : FloorTo(Want, Spf);
  const qint64 BStartJ = OffB + StartB;
  const qint64 R1 = OffB + qint64(FB) * Spf;
  const qint64 Frames = (R1 - R0) / Spf;
  if (Frames < 1 || BStartJ < R0)
    return Plain(QStringLiteral("the sources are too short"));

  // Decoded A from a few frames before the encoder's lead-in, and B's first frames.
  const qint64 From = qint64(KA) * Spf - L;
  // The frame before the first one used must decode whole: its own main data and the reservoir
  // it reaches back into (511 bytes at most) come first.
  const int FirstUsed = int(From / Spf);
  int SA = FirstUsed;
  qint64 Bytes = 0;
  while (SA > 0 && (FirstUsed - SA < 2 || Bytes < 1100) && FirstUsed - SA < 24)
    Bytes += A.Frames[size_t(--SA)].MainData;
  const int EndBFrames = std::min(NB, FB + 3);
  std::vector<QByteArray> FramesA, FramesB;
  if (!ReadFrames(AFileA, A, SA, NA, FramesA) || !ReadFrames(AFileB, B, 0, EndBFrames, FramesB))
    return Plain(QStringLiteral("a source could not be read again"));
  std::vector<float> PcmA, PcmB;
  QString Error;
  if (!TMP3SeamCodec::Decode(FramesA, Channels, Spf, PcmA, &Error) ||
      !TMP3SeamCodec::Decode(FramesB, Channels, Spf, PcmB, &Error))
    return Plain(Error);

  // What the encoder gets: from L samples before R0 to Delay + a frame after R1 (it looks ahead;
  // a whole number of frames keeps the next seam's input on a frame boundary).
  const qint64 S0 = R0 - L, S1 = R1 + Delay + Spf;
  const qint64 AFromJ = AOffsetA + qint64(SA) * Spf;
  const qint64 Overlap = std::max<qint64>(0, EA - BStartJ);
  std::vector<float> Pcm(size_t(S1 - S0) * size_t(Channels), 0.0f);
  const qint64 HaveA = qint64(PcmA.size()) / Channels, HaveB = qint64(PcmB.size()) / Channels;
  for (qint64 J = S0; J < S1; ++J) {
    const qint64 IA = J - AFromJ, IB = J - OffB;
    const bool InA = J < EA && IA >= 0 && IA < HaveA, InB = J >= BStartJ && IB >= 0 && IB < HaveB;
    for (int C = 0; C < Channels; ++C) {
      const float VA = InA ? PcmA[size_t(IA) * size_t(Channels) + size_t(C)] : 0.0f;
      const float VB = InB ? PcmB[size_t(IB) * size_t(Channels) + size_t(C)] : 0.0f;
      float V = InA ? VA : VB;
      if (InA && InB) {
        const float W = float(double(J - BStartJ) + 0.5) / float(Overlap);
        V = VA * (1.0f - W) + VB * W;
      }
      Pcm[size_t(J - S0) * size_t(Channels) + size_t(C)] = V;
    }
  }
  const qint64 First = AEncoder->SamplesIn() / Spf + T0;
  if (!AEncoder->Feed(Pcm, &Error))
    return Plain(Error);
  // The last frames wanted come out once the encoder has looked far enough ahead.
  const std::vector<float> Quiet(size_t(Spf) * size_t(Channels), 0.0f);
  for (int More = 0; AEncoder->FramesOut() < First + Frames && More < 4; ++More)
    if (!AEncoder->Feed(Quiet, &Error))
      return Plain(Error);
  std::vector<QByteArray> Seam;
  for (qint64 N = First; N < First + Frames; ++N)
    Seam.push_back(AEncoder->Frame(N));
  AEncoder->Release(First + Frames);
  for (const QByteArray &F : Seam) {
    TMPEGFrameData Header;
    quint32 Length = 0;
    if (F.size() < 4 || !FrameAt(reinterpret_cast<const quint8 *>(F.constData()), Header, Length) ||
        !Matches(AFormat.Header, Header) || qsizetype(Length) != F.size())
      return Plain(QStringLiteral("the encoder made frames of another format"));
  }

  // B's first kept frames reach back into the main data of the frames before them: those bytes
  // go at the end of the seam.
  int Need = 0;
  qint64 Room = 0;
  for (int K = FB; K < NB && Room <= 511; ++K) {
    Need = std::max<int>(Need, int(B.Frames[size_t(K)].MainDataBegin - Room));
    Room += B.Frames[size_t(K)].MainData;
  }
  QByteArray Before;
  for (int K = 0; K < FB; ++K)
    Before += MainDataRoom(FramesB[size_t(K)]);
  if (Need > Before.size())
    return Plain(QStringLiteral("the next file's bit reservoir reaches before it"));
  if (!Pack(Seam, Before.right(Need)))
    return Plain(QStringLiteral("the seam's frames have no room for the bit reservoir"));

  TMP3Seam Result;
  Result.EndA = KA;
  Result.FirstB = FB;
  Result.OffsetB = OffB;
  Result.Frames = std::move(Seam);
  Result.Remade = true;
  return Result;
}

// ---------------------------------------------------------------------------------------------
// TMP3SeamQueue

struct TMP3SeamQueue::TImpl {
  TMP3CopyFormat Format;
  qint64 Silence = 0;
  std::mutex Lock;
  std::condition_variable Changed;
  std::vector<std::pair<QString, const TMP3CopySource *>> Sources;
  std::vector<TMP3Seam> Seams;
  bool Stop = false;
  std::thread Worker;

  void Run() {
    // One encoder for every seam (layer III only: the others have no gaps to close).
    std::unique_ptr<TMP3SeamEncoder> Encoder;
    if (Format.Header.LayerID == 1)
      Encoder =
          std::make_unique<TMP3SeamEncoder>(Format.SampleRate, Format.Channels, TMP3SeamMaker::EncodeBitrate(Format));
    int FirstA = 0;
    for (size_t K = 0;; ++K) {
      std::pair<QString, const TMP3CopySource *> A, B;
      {
        std::unique_lock<std::mutex> L(Lock);
        Changed.wait(L, [&] { return Stop || Sources.size() > K + 1; });
        if (Stop)
          return;
        A = Sources[K];
        B = Sources[K + 1];
      }
      TMP3Seam Seam =
          TMP3SeamMaker::Make(Format, A.first, *A.second, FirstA, 0, B.first, *B.second, Silence, Encoder.get());
      FirstA = Seam.FirstB;
      std::lock_guard<std::mutex> L(Lock);
      Seams.push_back(std::move(Seam));
      Changed.notify_all();
    }
  }
};

TMP3SeamQueue::TMP3SeamQueue(const TMP3CopyFormat &AFormat, qint64 ASilence) : FImpl(std::make_unique<TImpl>()) {
  FImpl->Format = AFormat;
  FImpl->Silence = ASilence;
  FImpl->Worker = std::thread([Impl = FImpl.get()] { Impl->Run(); });
}

TMP3SeamQueue::~TMP3SeamQueue() {
  {
    std::lock_guard<std::mutex> L(FImpl->Lock);
    FImpl->Stop = true;
  }
  FImpl->Changed.notify_all();
  FImpl->Worker.join();
}

void TMP3SeamQueue::Add(const QString &AFile, const TMP3CopySource *ASource) {
  std::lock_guard<std::mutex> L(FImpl->Lock);
  FImpl->Sources.emplace_back(AFile, ASource);
  FImpl->Changed.notify_all();
}

TMP3Seam TMP3SeamQueue::Take(size_t AIndex) {
  std::unique_lock<std::mutex> L(FImpl->Lock);
  if (AIndex + 1 >= FImpl->Sources.size())
    return {};
  FImpl->Changed.wait(L, [&] { return FImpl->Seams.size() > AIndex; });
  return FImpl->Seams[AIndex];
}

// ---------------------------------------------------------------------------------------------
// TMP3FrameWriter

TMP3FrameWriter::TMP3FrameWriter(const TMP3CopyFormat &AFormat) : FFormat(AFormat) {
  // Layers I and II have no side information to hide a Xing frame behind: there it would be
  // heard, so those streams go without one.
  FTagFrameSize = FFormat.Header.LayerID == 1 ? TagFrameSize(FFormat, &FTagBitrateIndex) : 0;
}

int TMP3FrameWriter::TagFrameSize(const TMP3CopyFormat &AFormat, int *ABitrateIndex) {
  // The stream's own bitrate when the tag fits in it (a constant-bitrate result stays so),
  // otherwise the lowest that holds it.
  const int Need = 4 + TMPEG::GetSideInfoSize(AFormat.Header) + XingSize + LAMETagSize;
  TMPEGFrameData H = AFormat.Header;
  H.PaddingBit = false;
  H.ProtectionBit = false;
  if (int(TMPEG::GetFrameLength(H)) >= Need) {
    if (ABitrateIndex)
      *ABitrateIndex = H.BitRateID;
    return int(TMPEG::GetFrameLength(H));
  }
  for (int Index = 1; Index < 15; ++Index) {
    H.BitRateID = quint16(Index);
    if (int(TMPEG::GetFrameLength(H)) >= Need) {
      if (ABitrateIndex)
        *ABitrateIndex = Index;
      return int(TMPEG::GetFrameLength(H));
    }
  }
  if (ABitrateIndex)
    *ABitrateIndex = 14;
  H.BitRateID = 14;
  return int(TMPEG::GetFrameLength(H));
}

QByteArray TMP3FrameWriter::SilentFrame(const TMP3CopyFormat &AFormat, int ABitrateIndex) {
  TMPEGFrameData H = AFormat.Header;
  H.BitRateID = quint16(ABitrateIndex);
  H.PaddingBit = false;
  QByteArray Frame(int(TMPEG::GetFrameLength(H)), 0);
  auto *B = reinterpret_cast<quint8 *>(Frame.data());
  std::copy(AFormat.Header.Data.begin(), AFormat.Header.Data.end(), B);
  B[1] |= 1; // no CRC
  B[2] = quint8((ABitrateIndex << 4) | (B[2] & 0x0C) | (B[2] & 1));
  return Frame;
}

bool TMP3FrameWriter::Open(const QString &AFilename, QString *AError) {
  FFile.setFileName(AFilename);
  if (!FFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    if (AError)
      *AError = FFile.errorString();
    return false;
  }
  const QByteArray Room(FTagFrameSize, 0);
  return Write(Room.constData(), Room.size(), AError);
}

bool TMP3FrameWriter::Write(const char *AData, qint64 ASize, QString *AError) {
  if (FFile.write(AData, ASize) == ASize) {
    // The result is put on disk before it gets its name: its pages start on their way every few
    // megabytes, so that the sync at the end waits for little.
    FWritten += ASize;
    if (FWriteback.Due(FWritten) && FFile.flush())
      FWriteback.Start(FFile.handle(), FWritten);
    return true;
  }
  if (AError)
    *AError = QStringLiteral("The joined file could not be written: %1").arg(FFile.errorString());
  return false;
}

void TMP3FrameWriter::CountFrame(const quint8 *AFrame, quint32 ASize, bool AChecksum) {
  const int Index = (AFrame[2] >> 4) & 15;
  if (FFirstBitrateIndex < 0)
    FFirstBitrateIndex = Index;
  else if (Index != FFirstBitrateIndex)
    FConstantBitrate = false;
  FBytes += ASize;
  FFrameEnds.push_back(FBytes);
  if (AChecksum)
    FMusicCrc = TPMKMPEGInfoFrame::CRC16(AFrame, ASize, FMusicCrc);
}

bool TMP3FrameWriter::AppendFrames(const std::vector<QByteArray> &AFrames, QString *AError) {
  for (const QByteArray &Frame : AFrames) {
    CountFrame(reinterpret_cast<const quint8 *>(Frame.constData()), quint32(Frame.size()));
    if (!Write(Frame.constData(), Frame.size(), AError))
      return false;
  }
  return true;
}

bool TMP3FrameWriter::AppendSource(const QString &AFilename, const TMP3CopySource &ASource, int AFirst, int AEnd,
                                   const std::function<bool(double)> &AProgress, QString *AError) {
  QFile In(AFilename);
  if (!In.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
    if (AError)
      *AError = QStringLiteral("not readable");
    return false;
  }
  const size_t Count = size_t(std::clamp<qint64>(AEnd, 0, qint64(ASource.Frames.size())));
  const size_t Start = size_t(std::clamp<qint64>(AFirst, 0, qint64(Count)));
  // Small enough to stay in the processor's cache between the read and the write.
  constexpr qint64 Chunk = 256 << 10;
  QByteArray &Buffer = FBuffer;
  size_t I = Start;
  while (I < Count) {
    // A run of frames that follow each other in the file goes in one read and one write.
    const qint64 From = ASource.Frames[I].Offset;
    size_t J = I;
    qint64 Bytes = 0;
    while (J < Count && ASource.Frames[J].Offset == From + Bytes &&
           (J == I || Bytes + ASource.Frames[J].Size <= Chunk)) {
      Bytes += ASource.Frames[J].Size;
      ++J;
    }
    if (Buffer.size() < Bytes)
      Buffer.resize(Bytes);
    if (!In.seek(From) || In.read(Buffer.data(), Bytes) != Bytes) {
      if (AError)
        *AError = QStringLiteral("it changed while it was read");
      return false;
    }
    auto *B = reinterpret_cast<quint8 *>(Buffer.data());
    qint64 At = 0;
    for (size_t K = I; K < J; ++K) {
      const TMP3CopySource::TFrame &F = ASource.Frames[K];
      // The bytes must still be the frame that the scan found.
      if (!TMPEG::IsFrameHeader(B + At) || TMPEG::GetFrameLength(TMPEG::DecodeHeader(B + At)) != F.Size) {
        if (AError)
          *AError = QStringLiteral("it changed while it was read");
        return false;
      }
      if (F.Silenced)
        Silence(B + At, TMPEG::DecodeHeader(B + At), F.MainDataBegin);
      CountFrame(B + At, F.Size, false);
      At += F.Size;
    }
    FMusicCrc = TPMKMPEGInfoFrame::CRC16(B, Bytes, FMusicCrc);
    if (!Write(Buffer.constData(), Bytes, AError))
      return false;
    I = J;
    if (AProgress && !AProgress(double(I - Start) / double(std::max<size_t>(1, Count - Start))))
      return false;
  }
  return true;
}

bool TMP3FrameWriter::AppendSilence(qint64 AFrames, QString *AError) {
  // The stream's first bitrate keeps a constant-bitrate join constant.
  const int Index = FFirstBitrateIndex > 0 ? FFirstBitrateIndex : FFormat.Header.BitRateID;
  const QByteArray Frame = SilentFrame(FFormat, Index);
  QByteArray Block;
  for (qint64 I = 0; I < AFrames; ++I) {
    CountFrame(reinterpret_cast<const quint8 *>(Frame.constData()), quint32(Frame.size()));
    Block += Frame;
    if (Block.size() >= (1 << 20) || I + 1 == AFrames) {
      if (!Write(Block.constData(), Block.size(), AError))
        return false;
      Block.clear();
    }
  }
  return true;
}

bool TMP3FrameWriter::Finish(bool AHasDelays, int ADelay, int APadding, const QByteArray &ALAMETag, quint32 AQuality,
                             QString *AError) {
  if (FTagFrameSize == 0) {
    if (!FFile.flush()) {
      if (AError)
        *AError = QStringLiteral("The joined file could not be written: %1").arg(FFile.errorString());
      return false;
    }
    FFile.close();
    return true;
  }
  QByteArray Frame = SilentFrame(FFormat, FTagBitrateIndex);
  Frame.resize(FTagFrameSize, 0);
  auto *B = reinterpret_cast<quint8 *>(Frame.data());
  quint8 *X = B + 4 + TMPEG::GetSideInfoSize(FFormat.Header);
  const bool CBR = FConstantBitrate && FFirstBitrateIndex == FTagBitrateIndex;
  std::memcpy(X, CBR ? "Info" : "Xing", 4);
  qToBigEndian<quint32>(0x0F, X + 4);
  const qint64 N = FrameCount();
  const qint64 Total = FTagFrameSize + FBytes;
  qToBigEndian<quint32>(quint32(std::min<qint64>(N, 0xFFFFFFFF)), X + 8);
  qToBigEndian<quint32>(quint32(std::min<qint64>(Total, 0xFFFFFFFF)), X + 12);
  // The audio frames' offsets from the start of this frame.
  std::vector<quint64> Offsets(static_cast<size_t>(N));
  for (qint64 I = 0; I < N; ++I)
    Offsets[size_t(I)] = quint64(FTagFrameSize + (I == 0 ? 0 : FFrameEnds[size_t(I - 1)]));
  const TPMKMPEGInfoFrame::TSeekTable Table = TPMKMPEGInfoFrame::SeekTable(Offsets, quint64(Total));
  std::memcpy(X + 16, Table.data(), Table.size());
  qToBigEndian<quint32>(AQuality, X + 116);

  quint8 *L = X + XingSize;
  // The first source's LAME tag with this stream's delays and counts; its gain values no
  // longer hold, and decoders read no delays from a tag that carries none.
  if (AHasDelays && ALAMETag.size() == LAMETagSize)
    std::memcpy(L, ALAMETag.constData(), LAMETagSize);
  else
    std::memcpy(L, "\0\0\0\0\0\0\0\0\0", 9);
  std::memset(L + 11, 0, 8); // peak and the two replay gains
  const int Delay = std::clamp(ADelay, 0, 4095);
  const int Padding = std::clamp(APadding, 0, 4095);
  L[21] = quint8(Delay >> 4);
  L[22] = quint8(((Delay & 15) << 4) | (Padding >> 8));
  L[23] = quint8(Padding & 0xFF);
  L[25] = 0; // no MP3Gain change
  qToBigEndian<quint32>(quint32(std::min<qint64>(Total, 0xFFFFFFFF)), L + 28);
  qToBigEndian<quint16>(FMusicCrc, L + 32);
  // The tag's own CRC covers the frame up to it.
  qToBigEndian<quint16>(TPMKMPEGInfoFrame::CRC16(B, (L + 34) - B), L + 34);

  if (!FFile.seek(0) || !Write(Frame.constData(), Frame.size(), AError))
    return false;
  if (!FFile.flush()) {
    if (AError)
      *AError = QStringLiteral("The joined file could not be written: %1").arg(FFile.errorString());
    return false;
  }
  FFile.close();
  return true;
}
