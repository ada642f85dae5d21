/*
 * Encodes 16-bit interleaved PCM with a libavcodec encoder in-process and muxes the packets into a
 * file with libavformat. Write converts each block to planar float and queues it in an audio FIFO,
 * so the encoder is always handed frames of exactly its frame size. Drain moves every packet the
 * encoder has ready into the muxer. Open must succeed before Write. Finish encodes the FIFO's
 * short remainder, flushes the encoder and writes the trailer, and Abandon deletes the file a
 * failed Open left. Any failure sets a sticky flag, so later Writes return false and Finish
 * returns -1. CreateAACSink wraps all this as a TPcmSink.
 */
#include "AVEncoderUnit.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

extern "C" {
#include <libavutil/channel_layout.h>
}

TAVEncoderOutput::~TAVEncoderOutput() {
  // A still-open output is completed here, so dropping the object without Finish still leaves a
  // playable file.
  if (FOpen)
    Finish();
  av_channel_layout_uninit(&FLayout);
}

bool TAVEncoderOutput::Open(const TSettings &ASettings) {
  FFilename = ASettings.Filename;
  const AVCodec *Codec = avcodec_find_encoder_by_name(ASettings.Codec);
  const AVOutputFormat *Fmt = av_guess_format(ASettings.Muxer, nullptr, nullptr);
  if (!Codec || !Fmt || ASettings.SampleRate <= 0 || ASettings.Channels <= 0)
    return false;
  FChannels = ASettings.Channels;
  av_channel_layout_default(&FLayout, FChannels);

  FCodec.reset(avcodec_alloc_context3(Codec));
  if (!FCodec)
    return false;
  FCodec->sample_fmt = AV_SAMPLE_FMT_FLTP;
  FCodec->sample_rate = ASettings.SampleRate;
  FCodec->bit_rate = ASettings.Bitrate;
  av_channel_layout_copy(&FCodec->ch_layout, &FLayout);
  // With a time base of one over the sample rate, a pts is a count of samples, which is what FPts
  // adds up in EncodeFromFifo.
  FCodec->time_base = AVRational{1, ASettings.SampleRate};
  // Containers such as MP4 keep the codec's setup data in their header, so the encoder must emit
  // it as extradata instead of in each packet.
  if (Fmt->flags & AVFMT_GLOBALHEADER)
    FCodec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(FCodec.get(), Codec, nullptr) < 0)
    return false;
  // An encoder that reports no fixed frame size gets 1024-sample frames.
  FFrameSize = FCodec->frame_size > 0 ? FCodec->frame_size : 1024;

  AVFormatContext *Ctx = nullptr;
  if (avformat_alloc_output_context2(&Ctx, Fmt, nullptr, nullptr) < 0 || !Ctx)
    return false;
  FFormat.reset(Ctx);
  AVStream *St = avformat_new_stream(Ctx, nullptr);
  if (!St || avcodec_parameters_from_context(St->codecpar, FCodec.get()) < 0)
    return false;
  St->time_base = FCodec->time_base;
  if (avio_open(&Ctx->pb, AVFileUrl(FFilename).constData(), AVIO_FLAG_WRITE) < 0)
    return false;
  // From here on the file exists on disk, so Abandon knows there is something to remove.
  FFileCreated = true;
  AVDictionary *Opts = nullptr;
  if (ASettings.PacketSize > 0)
    av_dict_set_int(&Opts, "packet_size", ASettings.PacketSize, 0);
  const int R = avformat_write_header(Ctx, &Opts);
  av_dict_free(&Opts);
  if (R < 0)
    return false;
  // The FIFO starts with room for four frames; av_audio_fifo_write enlarges it when a larger block
  // arrives.
  FFifo.reset(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, FChannels, FFrameSize * 4));
  FFrame.reset(av_frame_alloc());
  FPacket.reset(av_packet_alloc());
  if (!FFifo || !FFrame || !FPacket)
    return false;
  FOpen = true;
  // The silence goes through Write like caller audio, so its pts values come first and the
  // caller's samples follow it.
  if (ASettings.LeadingSilence > 0) {
    std::vector<qint16> Zero(size_t(ASettings.LeadingSilence) * size_t(FChannels), 0);
    if (!Write(reinterpret_cast<const char *>(Zero.data()), qint64(Zero.size() * 2)))
      return false;
  }
  return true;
}

void TAVEncoderOutput::Abandon() {
  FOpen = false;
  if (FFormat && FFormat->pb)
    avio_closep(&FFormat->pb);
  FFormat.reset();
  if (FFileCreated)
    QFile::remove(FFilename);
}

bool TAVEncoderOutput::Write(const char *AData, qint64 ASize) {
  if (!FOpen || FFailed)
    return false;
  // A frame here is one sample for every channel, two bytes each; for stereo, 4096 bytes give 1024
  // frames.
  const qint64 Frames = ASize / (2 * FChannels);
  const auto *Src = reinterpret_cast<const qint16 *>(AData);
  // Planar float in chunks, so the conversion buffer stays small whatever the caller passes.
  constexpr qint64 KChunk = 4096;
  FPlanes.resize(size_t(KChunk) * size_t(FChannels));
  std::vector<void *> Ptrs(static_cast<size_t>(FChannels));
  for (qint64 Done = 0; Done < Frames;) {
    const qint64 N = std::min(KChunk, Frames - Done);
    for (int C = 0; C < FChannels; ++C) {
      float *Dst = FPlanes.data() + size_t(C) * KChunk;
      const qint16 *S = Src + Done * FChannels + C;
      for (qint64 I = 0; I < N; ++I)
        Dst[I] = float(S[I * FChannels]) * (1.0f / 32768.0f);
      Ptrs[size_t(C)] = Dst;
    }
    if (av_audio_fifo_write(FFifo.get(), Ptrs.data(), int(N)) < N)
      return Fail();
    Done += N;
    // Whole frames are encoded as soon as the FIFO holds them; anything shorter than a frame waits
    // for the next Write or for Finish.
    while (av_audio_fifo_size(FFifo.get()) >= FFrameSize)
      if (!EncodeFromFifo(FFrameSize))
        return false;
  }
  return true;
}

bool TAVEncoderOutput::EncodeFromFifo(int ACount) {
  av_frame_unref(FFrame.get());
  FFrame->nb_samples = ACount;
  FFrame->format = AV_SAMPLE_FMT_FLTP;
  FFrame->sample_rate = FCodec->sample_rate;
  av_channel_layout_copy(&FFrame->ch_layout, &FLayout);
  if (av_frame_get_buffer(FFrame.get(), 0) < 0)
    return Fail();
  // The freshly allocated frame planes are filled straight from the FIFO, taking the oldest ACount
  // samples of each channel.
  if (av_audio_fifo_read(FFifo.get(), reinterpret_cast<void **>(FFrame->data), ACount) < ACount)
    return Fail();
  FFrame->pts = FPts;
  FPts += ACount;
  if (avcodec_send_frame(FCodec.get(), FFrame.get()) < 0)
    return Fail();
  return Drain();
}

bool TAVEncoderOutput::Drain() {
  AVStream *St = FFormat->streams[0];
  for (;;) {
    const int R = avcodec_receive_packet(FCodec.get(), FPacket.get());
    // EAGAIN means the encoder wants more input before it can give another packet; EOF comes only
    // after the null flush frame sent in Finish.
    if (R == AVERROR(EAGAIN) || R == AVERROR_EOF)
      return true;
    if (R < 0)
      return Fail();
    // The muxer may change the stream's time base when it writes the header, so packet timestamps
    // are converted instead of being assumed equal.
    av_packet_rescale_ts(FPacket.get(), FCodec->time_base, St->time_base);
    FPacket->stream_index = 0;
    if (av_interleaved_write_frame(FFormat.get(), FPacket.get()) < 0)
      return Fail();
  }
}

// Returns false so that callers can end with return Fail() and still leave the error recorded.
bool TAVEncoderOutput::Fail() {
  FFailed = true;
  return false;
}

int TAVEncoderOutput::Finish() {
  // A second call returns the first call's result without touching the closed contexts.
  if (!FOpen)
    return FFailed ? -1 : 0;
  FOpen = false;
  bool Ok = !FFailed;
  if (Ok) {
    // The encoder takes a short last frame; then the null frame flushes it.
    const int Rest = av_audio_fifo_size(FFifo.get());
    if (Rest > 0)
      Ok = EncodeFromFifo(Rest);
    Ok = Ok && avcodec_send_frame(FCodec.get(), nullptr) >= 0 && Drain();
    Ok = Ok && av_write_trailer(FFormat.get()) >= 0;
  }
  // The file is closed even after a failure, and a failed close also makes the result -1.
  if (FFormat->pb)
    Ok = avio_closep(&FFormat->pb) >= 0 && Ok;
  FFailed = !Ok;
  return Ok ? 0 : -1;
}

namespace {

class TAACSink final : public TPcmSink {
public:
  std::unique_ptr<TAVEncoderOutput> FOut = std::make_unique<TAVEncoderOutput>();
  bool Write(const char *AData, qint64 ASize) override { return FOut->Write(AData, ASize); }
  bool Alive() override { return FOut->IsOpen(); }
  int Finish() override { return FOut->Finish(); }
};

} // namespace

std::unique_ptr<TPcmSink> CreateAACSink(const QString &AFilename, int ASampleRate, int AChannels,
                                        int ABitrate) {
  QuietLibraryLog();
  auto Sink = std::make_unique<TAACSink>();
  TAVEncoderOutput::TSettings S;
  S.Filename = AFilename;
  S.Codec = "aac";
  // Raw AAC is ADTS; everything else gets an MP4 container (".m4a"/".m4b" with its brand).
  const QString Ext = QFileInfo(AFilename).suffix().toLower();
  // The "ipod" muxer writes MP4 with the brand that suits .m4a and .m4b files.
  S.Muxer = Ext == QLatin1String("aac")                                      ? "adts"
            : (Ext == QLatin1String("m4a") || Ext == QLatin1String("m4b")) ? "ipod"
                                                                            : "mp4";
  S.SampleRate = ASampleRate;
  S.Channels = AChannels;
  S.Bitrate = ABitrate > 0 ? ABitrate : 128000;
  // A failed Open may already have created the file, so Abandon deletes it before the caller gets
  // null.
  if (!Sink->FOut->Open(S)) {
    Sink->FOut->Abandon();
    return nullptr;
  }
  return Sink;
}
