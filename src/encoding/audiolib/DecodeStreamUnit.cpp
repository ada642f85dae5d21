#include "AudioLibraryInternal.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

extern "C" {
#include <libavutil/opt.h>
}

QString AudioErrorText(TAudioError ACode) { return AudioErrorText(int(ACode)); }

QString AudioErrorText(int ACode) {
  switch (ACode) {
  case -1:
    return QStringLiteral("Some other mystery problem!");
  case 1:
    return QStringLiteral("There is insufficient memory.");
  case 2:
    return QStringLiteral("The file could not be opened.");
  case 6:
    return QStringLiteral("The sample format is not supported by the device/drivers.");
  case 8:
    return QStringLiteral("BASS_Init has not been successfully called.");
  case 20:
    return QStringLiteral("The length must be specified when streaming from memory.");
  case 21:
    return QStringLiteral("Couldn't initialize 3D support for the stream.");
  case 37:
    return QStringLiteral("Only decoding streams (BASS_STREAM_DECODE) are allowed when using the "
                          "\"no sound\" device.");
  case 41:
    return QStringLiteral("The file's format is not recognised/supported.");
  case 42:
    return QStringLiteral("The device/drivers do not support the requested speaker(s), or you're "
                          "attempting to assign a stereo stream to a mono speaker.");
  case 44:
    return QStringLiteral("The file uses a codec that's not available/supported.");
  default:
    return QString();
  }
}

void QuietLibraryLog() {
  // Damaged sources are reported through our codes; FFmpeg's console chatter helps nobody.
  static std::once_flag Once;
  std::call_once(Once, [] { av_log_set_level(AV_LOG_QUIET); });
}

QByteArray AVFileUrl(const QString &AFilename) {
  return QByteArrayLiteral("file:") + QFile::encodeName(AFilename);
}

namespace {

// Only the containers of the program's source formats are probed; anything else is "not this
// format" rather than whatever FFmpeg might make of it.
constexpr const char *KDemuxers = "mp3,mpc,mpc8,ogg,asf,flac,ape,mov,mp4,m4a,wav,w64,wv,aac";
// Beyond this many channels a file is taken as damaged.
constexpr int KMaxChannels = 8;

class TFFmpegBackend final : public TDecoderBackend {
public:
  int SampleRate() const override { return FRate; }
  int Channels() const override { return FChannels; }
  qint64 LengthFrames() const override { return FLength; }
  qint64 Read(qint16 *ADest, qint64 AMaxFrames) override;
  bool Finished() const override {
    return (FCapped && FDelivered >= FLength) ||
           (FDecoderDone && FPendingPos >= FPending.size());
  }

  TAudioError Open(const QString &AFilename);

private:
  static TAudioError OpenInput(const QString &AFilename, TAVFormatInputPtr &AContext);
  qint64 ScanLength(const QString &AFilename, bool ADecode);
  bool DecodeMore(); // false at the end or on failure (FFailed)
  bool Convert(AVFrame *AFrame);

  TAVFormatInputPtr FFormat;
  TAVCodecContextPtr FCodec;
  TSwrPtr FSwr;
  TAVPacketPtr FPacket;
  TAVFramePtr FFrame;
  int FStreamIndex = -1;
  int FRate = 0;
  int FChannels = 0;
  qint64 FLength = 0;
  bool FCapped = true; // the length is the container's: whatever the decoder gives beyond is padding
  qint64 FDelivered = 0;
  qint64 FSkip = 0; // leading frames still to drop
  std::vector<qint16> FPending; // converted frames not yet handed out
  size_t FPendingPos = 0;       // in samples
  bool FInputDone = false;
  bool FDecoderDone = false;
  bool FFailed = false;
  bool FHeldPacket = false;
  // Damaged frames are skipped, but a file of nothing else ends as a failure.
  static constexpr int KMaxBadFrames = 10000;
  int FBadFrames = 0;
  bool FGapless = false;    // the packets carry a recorded delay/padding that FFmpeg trims // FPacket holds the first packet, read while opening
  // The swr input format, to notice a change of format inside the stream.
  int FSwrInRate = 0;
  AVChannelLayout FSwrInLayout{};
  int FSwrInFormat = -1;
};

TAudioError TFFmpegBackend::OpenInput(const QString &AFilename, TAVFormatInputPtr &AContext) {
  AVDictionary *Opts = nullptr;
  av_dict_set(&Opts, "format_whitelist", KDemuxers, 0);
  av_dict_set(&Opts, "protocol_whitelist", "file", 0);
  AVFormatContext *Ctx = nullptr;
  const int Res = avformat_open_input(&Ctx, AVFileUrl(AFilename).constData(), nullptr, &Opts);
  av_dict_free(&Opts);
  if (Res < 0)
    return Res == AVERROR(ENOMEM) ? TAudioError::aeMemory
           : (Res == AVERROR(ENOENT) || Res == AVERROR(EACCES)) ? TAudioError::aeFileOpen
                                                                 : TAudioError::aeFileForm;
  AContext.reset(Ctx);
  if (avformat_find_stream_info(Ctx, nullptr) < 0)
    return TAudioError::aeFileForm;
  return TAudioError::aeOK;
}

TAudioError TFFmpegBackend::Open(const QString &AFilename) {
  if (const TAudioError E = OpenInput(AFilename, FFormat); E != TAudioError::aeOK)
    return E;
  const AVCodec *Decoder = nullptr;
  FStreamIndex = av_find_best_stream(FFormat.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &Decoder, 0);
  if (FStreamIndex == AVERROR_DECODER_NOT_FOUND)
    return TAudioError::aeCodec;
  if (FStreamIndex < 0)
    return TAudioError::aeFileForm;
  AVStream *St = FFormat->streams[FStreamIndex];
  for (unsigned I = 0; I < FFormat->nb_streams; ++I)
    if (int(I) != FStreamIndex)
      FFormat->streams[I]->discard = AVDISCARD_ALL;
  const AVCodecParameters *Par = St->codecpar;
  if (Par->sample_rate <= 0 || Par->sample_rate > 768000 || Par->ch_layout.nb_channels <= 0 ||
      Par->ch_layout.nb_channels > KMaxChannels)
    return TAudioError::aeFileForm;
  FCodec.reset(avcodec_alloc_context3(Decoder));
  FPacket.reset(av_packet_alloc());
  FFrame.reset(av_frame_alloc());
  if (!FCodec || !FPacket || !FFrame)
    return TAudioError::aeMemory;
  if (avcodec_parameters_to_context(FCodec.get(), Par) < 0)
    return TAudioError::aeCodec;
  FCodec->pkt_timebase = St->time_base;
  if (avcodec_open2(FCodec.get(), Decoder, nullptr) < 0)
    return TAudioError::aeCodec;
  FRate = Par->sample_rate;
  FChannels = Par->ch_layout.nb_channels;

  // The length must be known before decoding. Containers that count samples exactly (and
  // trim the encoder's delay and padding through it) give it directly; MPEG audio and raw
  // AAC need a pass over the packets, whose durations and skip records (the LAME gapless
  // record) add up exactly to what the decoder returns; ASF gives only milliseconds and the
  // WMA decoder holds back its first frame, so WMA is counted by decoding.
  const AVCodecID Id = Par->codec_id;
  const char *Fmt = FFormat->iformat->name;
  const bool Asf = std::strcmp(Fmt, "asf") == 0;
  const bool Mpeg = std::strcmp(Fmt, "mp3") == 0 || std::strcmp(Fmt, "aac") == 0;
  if (Asf || Mpeg || St->duration == AV_NOPTS_VALUE || St->duration <= 0) {
    // Counted lengths are what the decoder gives; nothing of it is cut.
    FLength = ScanLength(AFilename, Asf);
    FCapped = false;
  } else {
    FLength = av_rescale_q(St->duration, St->time_base, AVRational{1, FRate});
    // MP4 without an edit list names the whole last frame but the decoder drops the priming:
    // the frame count less the first packet's skip is then the shorter, true length.
    if (Id == AV_CODEC_ID_AAC && St->nb_frames > 0 && Par->frame_size > 0) {
      if (av_read_frame(FFormat.get(), FPacket.get()) >= 0) {
        FHeldPacket = true;
        size_t SideSize = 0;
        const uint8_t *Skip =
            av_packet_get_side_data(FPacket.get(), AV_PKT_DATA_SKIP_SAMPLES, &SideSize);
        const qint64 Lead = Skip && SideSize >= 10 ? qFromLittleEndian<quint32>(Skip) : 0;
        FLength = std::min(FLength, St->nb_frames * Par->frame_size - Lead);
      }
    }
  }
  // Nothing records the delay in these streams, but it is fixed: the layer II filter bank
  // delays by 481 samples, and AAC-LC encoders put one 1024-sample priming frame in front.
  // Only that silence is dropped; MPEG files with a gapless record are trimmed by FFmpeg.
  if (Id == AV_CODEC_ID_MP2 && !FGapless)
    FSkip = 481;
  else if (Id == AV_CODEC_ID_AAC && std::strcmp(Fmt, "aac") == 0 &&
           Par->profile == FF_PROFILE_AAC_LOW)
    FSkip = 1024;
  FSkip = std::min(FSkip, std::max<qint64>(FLength, 0));
  FLength = std::max<qint64>(FLength - FSkip, 0);
  return TAudioError::aeOK;
}

qint64 TFFmpegBackend::ScanLength(const QString &AFilename, bool ADecode) {
  TAVFormatInputPtr Ctx;
  if (OpenInput(AFilename, Ctx) != TAudioError::aeOK || int(Ctx->nb_streams) <= FStreamIndex)
    return 0;
  AVStream *St = Ctx->streams[FStreamIndex];
  for (unsigned I = 0; I < Ctx->nb_streams; ++I)
    if (int(I) != FStreamIndex)
      Ctx->streams[I]->discard = AVDISCARD_ALL;
  TAVPacketPtr Pkt(av_packet_alloc());
  if (!Pkt)
    return 0;
  qint64 Total = 0;
  if (!ADecode) {
    // A skip may reach past its packet (MPEG-2 layer III frames hold 576 samples, the gapless
    // skip is 1105), so skips are summed apart and taken off at the end.
    qint64 Skipped = 0;
    while (av_read_frame(Ctx.get(), Pkt.get()) >= 0) {
      if (Pkt->stream_index == FStreamIndex && Pkt->duration > 0) {
        Total += av_rescale_q(Pkt->duration, St->time_base, AVRational{1, FRate});
        size_t SideSize = 0;
        if (const uint8_t *Skip = av_packet_get_side_data(Pkt.get(), AV_PKT_DATA_SKIP_SAMPLES,
                                                          &SideSize);
            Skip && SideSize >= 10)
          Skipped += qint64(qFromLittleEndian<quint32>(Skip)) + qFromLittleEndian<quint32>(Skip + 4);
      }
      av_packet_unref(Pkt.get());
    }
    FGapless = Skipped > 0;
    return std::max<qint64>(Total - Skipped, 0);
  }
  const AVCodec *Decoder = avcodec_find_decoder(St->codecpar->codec_id);
  TAVCodecContextPtr Codec(Decoder ? avcodec_alloc_context3(Decoder) : nullptr);
  TAVFramePtr Frame(av_frame_alloc());
  if (!Codec || !Frame || avcodec_parameters_to_context(Codec.get(), St->codecpar) < 0)
    return 0;
  Codec->pkt_timebase = St->time_base;
  if (avcodec_open2(Codec.get(), Decoder, nullptr) < 0)
    return 0;
  auto Drain = [&] {
    while (avcodec_receive_frame(Codec.get(), Frame.get()) >= 0) {
      Total += av_rescale(Frame->nb_samples, FRate, std::max(Frame->sample_rate, 1));
      av_frame_unref(Frame.get());
    }
  };
  while (av_read_frame(Ctx.get(), Pkt.get()) >= 0) {
    if (Pkt->stream_index == FStreamIndex && avcodec_send_packet(Codec.get(), Pkt.get()) >= 0)
      Drain();
    av_packet_unref(Pkt.get());
  }
  avcodec_send_packet(Codec.get(), nullptr);
  Drain();
  return Total;
}

bool TFFmpegBackend::Convert(AVFrame *AFrame) {
  // Some decoders give only a channel count; swresample wants a layout.
  if (AFrame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
    const int N = AFrame->ch_layout.nb_channels;
    av_channel_layout_uninit(&AFrame->ch_layout);
    av_channel_layout_default(&AFrame->ch_layout, N);
  }
  if (!FSwr || AFrame->sample_rate != FSwrInRate || AFrame->format != FSwrInFormat ||
      av_channel_layout_compare(&AFrame->ch_layout, &FSwrInLayout) != 0) {
    // A change of format inside the stream is converted to the stream's first format.
    SwrContext *S = nullptr;
    AVChannelLayout Out{};
    av_channel_layout_default(&Out, FChannels);
    const int InRate = AFrame->sample_rate > 0 ? AFrame->sample_rate : FRate;
    if (swr_alloc_set_opts2(&S, &Out, AV_SAMPLE_FMT_S16, FRate, &AFrame->ch_layout,
                            AVSampleFormat(AFrame->format), InRate, 0, nullptr) < 0 ||
        swr_init(S) < 0) {
      swr_free(&S);
      av_channel_layout_uninit(&Out);
      return false;
    }
    av_channel_layout_uninit(&Out);
    FSwr.reset(S);
    FSwrInRate = AFrame->sample_rate;
    FSwrInFormat = AFrame->format;
    av_channel_layout_uninit(&FSwrInLayout);
    av_channel_layout_copy(&FSwrInLayout, &AFrame->ch_layout);
  }
  const int MaxOut = swr_get_out_samples(FSwr.get(), AFrame->nb_samples);
  if (MaxOut < 0)
    return false;
  // What is left of the pending buffer moves to its front; the buffer only grows to a frame.
  FPending.erase(FPending.begin(), FPending.begin() + qsizetype(FPendingPos));
  FPendingPos = 0;
  const size_t Old = FPending.size();
  FPending.resize(Old + size_t(MaxOut) * size_t(FChannels));
  uint8_t *Out = reinterpret_cast<uint8_t *>(FPending.data() + Old);
  const int N = swr_convert(FSwr.get(), &Out, MaxOut,
                            const_cast<const uint8_t **>(AFrame->extended_data), AFrame->nb_samples);
  if (N < 0) {
    FPending.resize(Old);
    return false;
  }
  FPending.resize(Old + size_t(N) * size_t(FChannels));
  return true;
}

bool TFFmpegBackend::DecodeMore() {
  while (!FDecoderDone) {
    const int R = avcodec_receive_frame(FCodec.get(), FFrame.get());
    if (R >= 0) {
      const bool Ok = Convert(FFrame.get());
      av_frame_unref(FFrame.get());
      if (!Ok) {
        FFailed = true;
        return false;
      }
      return true;
    }
    if (R == AVERROR_EOF) {
      FDecoderDone = true;
      break;
    }
    if (R == AVERROR_INVALIDDATA && ++FBadFrames < KMaxBadFrames)
      continue; // a damaged frame is skipped; its packet is consumed
    if (R != AVERROR(EAGAIN)) {
      FFailed = true;
      return false;
    }
    if (FInputDone) {
      FDecoderDone = true;
      break;
    }
    const int RR = FHeldPacket ? 0 : av_read_frame(FFormat.get(), FPacket.get());
    FHeldPacket = false;
    // A damaged stretch gives read errors before the demuxer finds its next page or frame.
    if (RR < 0 && RR != AVERROR_EOF && !(FFormat->pb && avio_feof(FFormat->pb)) &&
        ++FBadFrames < KMaxBadFrames)
      continue;
    if (RR < 0) {
      FInputDone = true;
      avcodec_send_packet(FCodec.get(), nullptr);
      continue;
    }
    if (FPacket->stream_index == FStreamIndex) {
      // A damaged packet is dropped as the decoder would; the stream goes on.
      const int S = avcodec_send_packet(FCodec.get(), FPacket.get());
      if (S == AVERROR(EAGAIN)) {
        FHeldPacket = true; // the decoder has frames to give first; the packet goes in next
        continue;
      }
      if (S < 0 && (S != AVERROR_INVALIDDATA || ++FBadFrames >= KMaxBadFrames)) {
        av_packet_unref(FPacket.get());
        FFailed = true;
        return false;
      }
    }
    av_packet_unref(FPacket.get());
  }
  // Flush what the resampler still holds (only when it was resampling).
  if (FSwr && swr_get_delay(FSwr.get(), FRate) > 0) {
    const int Max = int(swr_get_delay(FSwr.get(), FRate)) + 32;
    FPending.erase(FPending.begin(), FPending.begin() + qsizetype(FPendingPos));
    FPendingPos = 0;
    const size_t Old = FPending.size();
    FPending.resize(Old + size_t(Max) * size_t(FChannels));
    uint8_t *Out = reinterpret_cast<uint8_t *>(FPending.data() + Old);
    const int N = swr_convert(FSwr.get(), &Out, Max, nullptr, 0);
    FPending.resize(Old + size_t(std::max(N, 0)) * size_t(FChannels));
    return N > 0;
  }
  return false;
}

qint64 TFFmpegBackend::Read(qint16 *ADest, qint64 AMaxFrames) {
  qint64 Done = 0;
  // Whatever the decoder gives beyond the container's length is encoder padding.
  if (FCapped)
    AMaxFrames = std::min(AMaxFrames, FLength - FDelivered);
  while (Done < AMaxFrames) {
    const size_t Avail = (FPending.size() - FPendingPos) / size_t(FChannels);
    if (Avail == 0) {
      if (!DecodeMore())
        break;
      continue;
    }
    if (FSkip > 0) {
      const qint64 Drop = std::min<qint64>(qint64(Avail), FSkip);
      FPendingPos += size_t(Drop) * size_t(FChannels);
      FSkip -= Drop;
      continue;
    }
    const qint64 N = std::min<qint64>(qint64(Avail), AMaxFrames - Done);
    std::memcpy(ADest + Done * FChannels, FPending.data() + FPendingPos,
                size_t(N) * size_t(FChannels) * sizeof(qint16));
    FPendingPos += size_t(N) * size_t(FChannels);
    Done += N;
  }
  FDelivered += Done;
  if (Done == 0 && FFailed)
    return -1;
  return Done;
}

} // namespace

std::unique_ptr<TDecoderBackend> OpenFFmpegBackend(const QString &AFilename, TAudioError &AError) {
  auto B = std::make_unique<TFFmpegBackend>();
  AError = B->Open(AFilename);
  if (AError != TAudioError::aeOK)
    return nullptr;
  return B;
}

TDecodeStream::TDecodeStream(std::unique_ptr<TDecoderBackend> ABackend)
    : FBackend(std::move(ABackend)) {}

TDecodeStream::~TDecodeStream() {
  if (FEncoder)
    FEncoder->Detach();
}

std::unique_ptr<TDecodeStream> TDecodeStream::CreateFile(const QString &AFilename,
                                                         TAudioError *AError) {
  QuietLibraryLog();
  TAudioError Err = TAudioError::aeOK;
  std::unique_ptr<TDecoderBackend> Backend;
  QFile F(AFilename);
  if (!QFileInfo(AFilename).isFile() || !F.open(QIODevice::ReadOnly)) {
    Err = TAudioError::aeFileOpen;
  } else {
    QByteArray Magic = F.read(10);
    // Musepack files may carry an ID3v2 tag in front; its size is synchsafe.
    if (Magic.size() == 10 && Magic.startsWith(QByteArrayLiteral("ID3")) &&
        ((Magic[6] | Magic[7] | Magic[8] | Magic[9]) & 0x80) == 0) {
      const qint64 Size = (qint64(Magic[6]) << 21) | (qint64(Magic[7]) << 14) |
                          (qint64(Magic[8]) << 7) | qint64(Magic[9]);
      const qint64 Skip = 10 + Size + ((Magic[5] & 0x10) ? 10 : 0);
      Magic = Skip < F.size() && F.seek(Skip) ? F.read(4) : QByteArray();
    }
    Magic.truncate(4);
    F.close();
    // Musepack goes through its own library: it honours the stream's sample count and the
    // encoder's leading silence, which FFmpeg's SV8 decoder leaves in.
    if (Magic == QByteArrayLiteral("MPCK") || Magic.startsWith(QByteArrayLiteral("MP+")))
      Backend = OpenMusepackBackend(AFilename, Err);
    // Ogg Vorbis through libvorbisfile, which ends exactly at the last granule position;
    // other codecs in Ogg, and files it refuses, go to FFmpeg.
    else if (Magic == QByteArrayLiteral("OggS") && (Backend = OpenVorbisBackend(AFilename, Err)))
      ;
    else
      Backend = OpenFFmpegBackend(AFilename, Err);
  }
  if (AError)
    *AError = Err;
  if (!Backend)
    return nullptr;
  return std::unique_ptr<TDecodeStream>(new TDecodeStream(std::move(Backend)));
}

namespace {

// Another backend's PCM at another rate and channel count.
class TConvertingBackend : public TDecoderBackend {
public:
  TConvertingBackend(std::unique_ptr<TDecoderBackend> AInner, int ARate, int AChannels)
      : FInner(std::move(AInner)), FRate(ARate), FChannels(AChannels) {
    // The length the source has at the new rate; the output is made exactly that long.
    FLength = qint64(std::llround(double(FInner->LengthFrames()) * FRate / FInner->SampleRate()));
  }

  bool Init() {
    AVChannelLayout In{}, Out{};
    av_channel_layout_default(&In, FInner->Channels());
    av_channel_layout_default(&Out, FChannels);
    SwrContext *S = nullptr;
    bool Ok = swr_alloc_set_opts2(&S, &Out, AV_SAMPLE_FMT_S16, FRate, &In, AV_SAMPLE_FMT_S16,
                                  FInner->SampleRate(), 0, nullptr) >= 0;
    av_channel_layout_uninit(&In);
    av_channel_layout_uninit(&Out);
    if (!Ok) {
      swr_free(&S);
      return false;
    }
    // Mono and stereo into each other as people expect: one channel on both sides at full
    // level, two as their mean (the library's own mix puts mono 3 dB down).
    const int InCh = FInner->Channels();
    if ((InCh == 1 && FChannels == 2) || (InCh == 2 && FChannels == 1)) {
      const double Up[2] = {1.0, 1.0};
      const double Down[2] = {0.5, 0.5};
      Ok = swr_set_matrix(S, InCh == 1 ? Up : Down, InCh) >= 0;
    }
    // The best the library offers: soxr at very high precision, or its own resampler with a
    // long filter.
    bool Ready = false;
    if (Ok && av_opt_set_int(S, "resampler", SWR_ENGINE_SOXR, 0) >= 0 &&
        av_opt_set_double(S, "precision", 28, 0) >= 0 && swr_init(S) >= 0)
      Ready = true;
    if (Ok && !Ready) {
      av_opt_set_int(S, "resampler", SWR_ENGINE_SWR, 0);
      av_opt_set_int(S, "filter_size", 64, 0);
      av_opt_set_int(S, "phase_shift", 12, 0);
      Ready = swr_init(S) >= 0;
    }
    if (!Ready) {
      swr_free(&S);
      return false;
    }
    FSwr.reset(S);
    return true;
  }

  std::unique_ptr<TDecoderBackend> TakeInner() { return std::move(FInner); }
  int SampleRate() const override { return FRate; }
  int Channels() const override { return FChannels; }
  qint64 LengthFrames() const override { return FLength; }
  bool Finished() const override { return FDone; }

  qint64 Read(qint16 *ADest, qint64 AMaxFrames) override {
    qint64 Want = std::min(AMaxFrames, FLength - FDelivered);
    if (Want <= 0 || FDone) {
      FDone = true;
      return 0;
    }
    qint64 Got = 0;
    while (Got < Want) {
      if (FPending.empty() || FPendingAt >= qint64(FPending.size()) / FChannels) {
        if (!Refill())
          break;
        continue;
      }
      const qint64 N = std::min(Want - Got, qint64(FPending.size()) / FChannels - FPendingAt);
      std::copy_n(FPending.data() + FPendingAt * FChannels, N * FChannels, ADest + Got * FChannels);
      FPendingAt += N;
      Got += N;
    }
    if (Got < Want && FInnerEnded && !FFailed) {
      // The resampler's total can fall a sample or two short of the length; silence fills it.
      std::fill_n(ADest + Got * FChannels, (Want - Got) * FChannels, qint16(0));
      Got = Want;
    }
    FDelivered += Got;
    if (FDelivered >= FLength || (Got == 0 && (FInnerEnded || FFailed)))
      FDone = true;
    if (Got == 0 && FFailed)
      return -1;
    return Got;
  }

private:
  // Converts the next block of the source into FPending; false when nothing more comes.
  bool Refill() {
    FPending.clear();
    FPendingAt = 0;
    if (FFlushed)
      return false;
    const int InCh = FInner->Channels();
    FIn.resize(size_t(4096) * size_t(InCh));
    qint64 N = 0;
    if (!FInnerEnded) {
      N = FInner->Read(FIn.data(), 4096);
      if (N < 0) {
        FFailed = true;
        FInnerEnded = true;
        return false;
      }
      FInnerEnded = N == 0 || FInner->Finished();
    }
    const int Max = swr_get_out_samples(FSwr.get(), int(N)) + 32;
    FPending.resize(size_t(std::max(Max, 0)) * size_t(FChannels));
    uint8_t *Out = reinterpret_cast<uint8_t *>(FPending.data());
    const uint8_t *In = reinterpret_cast<const uint8_t *>(FIn.data());
    int Made = 0;
    if (N > 0)
      Made = swr_convert(FSwr.get(), &Out, Max, &In, int(N));
    else {
      Made = swr_convert(FSwr.get(), &Out, Max, nullptr, 0);
      FFlushed = true;
    }
    FPending.resize(size_t(std::max(Made, 0)) * size_t(FChannels));
    return Made > 0 || !FFlushed;
  }

  std::unique_ptr<TDecoderBackend> FInner;
  int FRate;
  int FChannels;
  qint64 FLength = 0;
  qint64 FDelivered = 0;
  TSwrPtr FSwr;
  std::vector<qint16> FIn;
  std::vector<qint16> FPending;
  qint64 FPendingAt = 0;
  bool FInnerEnded = false;
  bool FFlushed = false;
  bool FFailed = false;
  bool FDone = false;
};

} // namespace

bool TDecodeStream::ConvertTo(int ASampleRate, int AChannels) {
  if (FPosition > 0 || ASampleRate <= 0 || AChannels <= 0 || AChannels > 8 || FBackend->SampleRate() <= 0)
    return false;
  if (ASampleRate == SampleRate() && AChannels == Channels())
    return true;
  auto Converting = std::make_unique<TConvertingBackend>(std::move(FBackend), ASampleRate, AChannels);
  if (!Converting->Init()) {
    FBackend = Converting->TakeInner();
    return false;
  }
  FBackend = std::move(Converting);
  return true;
}

int TDecodeStream::SampleRate() const { return FBackend->SampleRate(); }
int TDecodeStream::Channels() const { return FBackend->Channels(); }
qint64 TDecodeStream::Length() const { return FBackend->LengthFrames() * BlockAlign(); }
qint64 TDecodeStream::Position() const { return FPosition; }

double TDecodeStream::BytesToSeconds(qint64 ABytes) const {
  return double(ABytes) / double(BlockAlign()) / double(SampleRate());
}

qint64 TDecodeStream::SecondsToBytes(double ASeconds) const {
  return qint64(std::floor(ASeconds * SampleRate())) * BlockAlign();
}

bool TDecodeStream::IsActive() const { return FActive; }

qint64 TDecodeStream::GetData(void *ABuffer, qint64 ASize) {
  if (!FActive || ASize <= 0)
    return FActive ? 0 : -1;
  const qint64 Frames = ASize / BlockAlign();
  qint64 Done = 0;
  while (Done < Frames) {
    const qint64 N =
        FBackend->Read(static_cast<qint16 *>(ABuffer) + Done * Channels(), Frames - Done);
    if (N <= 0) {
      FActive = false;
      if (N < 0 && Done == 0)
        return -1;
      break;
    }
    Done += N;
  }
  const qint64 Bytes = Done * BlockAlign();
  FPosition += Bytes;
  if (FBackend->Finished())
    FActive = false;
  if (Bytes > 0 && FEncoder)
    FEncoder->Feed(ABuffer, Bytes);
  return Bytes;
}

TEncodeState TDecodeStream::EncoderState() const {
  return FEncoder ? FEncoder->State() : TEncodeState::esStopped;
}
