// Decoding a few MPEG audio frames and encoding a few again.
#include "MP3SeamCodecUnit.h"

#include "AudioLibraryInternal.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace {

// Stores AText in *AError only when a destination is given, and always returns false, so callers
// can fail with a single return statement.
bool Fail(QString *AError, const QString &AText) {
  if (AError)
    *AError = AText;
  return false;
}

// Appends the planar float samples of AFrame, interleaved.
void Interleave(const AVFrame *AFrame, int AChannels, std::vector<float> &APcm) {
  // Appends exactly nb_samples × AChannels floats. If the frame has fewer channels than AChannels,
  // its last channel fills the remaining slots. For example, a mono frame with AChannels 2 writes
  // channel 0 into both slots. Extra frame channels are ignored.
  const size_t At = APcm.size();
  APcm.resize(At + size_t(AFrame->nb_samples) * size_t(AChannels));
  const int Have = std::min(AChannels, AFrame->ch_layout.nb_channels);
  for (int C = 0; C < AChannels; ++C) {
    const auto *In = reinterpret_cast<const float *>(AFrame->extended_data[std::min(C, Have - 1)]);
    for (int I = 0; I < AFrame->nb_samples; ++I)
      APcm[At + size_t(I) * size_t(AChannels) + size_t(C)] = In[I];
  }
}

} // namespace

bool TMP3SeamCodec::CanEncode() { return avcodec_find_encoder_by_name("libmp3lame") != nullptr; }

bool TMP3SeamCodec::Decode(const std::vector<QByteArray> &AFrames, int AChannels, int ASamplesPerFrame,
                           std::vector<float> &APcm, QString *AError) {
  APcm.clear();
  QuietLibraryLog();
  // Prefers the float MP3 decoder by name and falls back to whatever decoder is registered for
  // MP3.
  const AVCodec *Codec = avcodec_find_decoder_by_name("mp3float");
  if (!Codec)
    Codec = avcodec_find_decoder(AV_CODEC_ID_MP3);
  TAVCodecContextPtr Ctx(Codec ? avcodec_alloc_context3(Codec) : nullptr);
  if (!Ctx)
    return Fail(AError, QStringLiteral("no MPEG audio decoder"));
  // Asks for planar float because Interleave reads only that layout. Frames that come back in
  // another format are skipped, so their slot ends up as zeros.
  Ctx->request_sample_fmt = AV_SAMPLE_FMT_FLTP;
  if (avcodec_open2(Ctx.get(), Codec, nullptr) < 0)
    return Fail(AError, QStringLiteral("the MPEG audio decoder could not be opened"));
  TAVPacketPtr Packet(av_packet_alloc());
  TAVFramePtr Frame(av_frame_alloc());
  if (!Packet || !Frame)
    return Fail(AError, QStringLiteral("out of memory"));
  // Floats owed per input frame. For example, 1152 samples in stereo gives 2304.
  const size_t PerFrame = size_t(ASamplesPerFrame) * size_t(AChannels);
  APcm.reserve(AFrames.size() * PerFrame);
  for (const QByteArray &Bytes : AFrames) {
    const size_t Before = APcm.size();
    if (av_new_packet(Packet.get(), int(Bytes.size())) < 0)
      return Fail(AError, QStringLiteral("out of memory"));
    std::memcpy(Packet->data, Bytes.constData(), size_t(Bytes.size()));
    // A frame the decoder refuses still takes its place in time.
    if (avcodec_send_packet(Ctx.get(), Packet.get()) >= 0) {
      while (avcodec_receive_frame(Ctx.get(), Frame.get()) >= 0) {
        if (Frame->format == AV_SAMPLE_FMT_FLTP)
          Interleave(Frame.get(), AChannels, APcm);
        av_frame_unref(Frame.get());
      }
    }
    av_packet_unref(Packet.get());
    // Pads with zeros, or truncates, this frame's share to exactly PerFrame. This keeps APcm at
    // AFrames.size() × PerFrame, so each input frame maps to a fixed offset whatever the decoder
    // returned for it.
    APcm.resize(Before + PerFrame, 0.0f);
  }
  // Succeeds even when no frame yielded any samples; the result is then all zeros.
  return true;
}

bool TMP3SeamCodec::Encode(const std::vector<float> &APcm, int ASampleRate, int AChannels, int ABitrate,
                           std::vector<QByteArray> &AFrames, int &ADelay, QString *AError) {
  AFrames.clear();
  ADelay = 0;
  QuietLibraryLog();
  const AVCodec *Codec = avcodec_find_encoder_by_name("libmp3lame");
  TAVCodecContextPtr Ctx(Codec ? avcodec_alloc_context3(Codec) : nullptr);
  if (!Ctx)
    return Fail(AError, QStringLiteral("no MP3 encoder"));
  Ctx->sample_fmt = AV_SAMPLE_FMT_FLTP;
  Ctx->sample_rate = ASampleRate;
  // ABitrate is in kbit/s, and the codec context takes bit/s.
  Ctx->bit_rate = qint64(ABitrate) * 1000;
  av_channel_layout_default(&Ctx->ch_layout, AChannels);
  // A time base of one sample makes each pts a sample index.
  Ctx->time_base = AVRational{1, ASampleRate};
  AVDictionary *Opts = nullptr;
  // Turns off the encoder's bit reservoir, so each frame's data stays inside that frame.
  av_dict_set(&Opts, "reservoir", "0", 0);
  const int Opened = avcodec_open2(Ctx.get(), Codec, &Opts);
  av_dict_free(&Opts);
  // A positive frame_size is required because the loop below advances by it.
  if (Opened < 0 || Ctx->frame_size <= 0)
    return Fail(AError, QStringLiteral("the MP3 encoder could not be opened"));
  // The encoder's leading padding, reported to the caller as the lag of the decoded frames behind
  // the input.
  ADelay = Ctx->initial_padding;
  TAVFramePtr Frame(av_frame_alloc());
  TAVPacketPtr Packet(av_packet_alloc());
  if (!Frame || !Packet)
    return Fail(AError, QStringLiteral("out of memory"));
  // Collects every packet ready so far, one QByteArray per packet. It runs after each frame is
  // sent and again after the flush.
  const auto Drain = [&]() {
    while (avcodec_receive_packet(Ctx.get(), Packet.get()) >= 0) {
      AFrames.emplace_back(reinterpret_cast<const char *>(Packet->data), Packet->size);
      av_packet_unref(Packet.get());
    }
  };
  // Integer division drops a trailing partial group of fewer than AChannels floats.
  const qint64 Total = qint64(APcm.size()) / AChannels;
  for (qint64 At = 0; At < Total; At += Ctx->frame_size) {
    // The last chunk may be short. For example, Total 2500 with frame_size 1152 gives chunks of
    // 1152, 1152 and 196.
    const int Count = int(std::min<qint64>(Ctx->frame_size, Total - At));
    Frame->nb_samples = Count;
    Frame->format = AV_SAMPLE_FMT_FLTP;
    Frame->sample_rate = ASampleRate;
    // The layout is copied on every pass because av_frame_unref below resets the frame's fields.
    av_channel_layout_copy(&Frame->ch_layout, &Ctx->ch_layout);
    // Allocates planar buffers sized for Count samples per channel.
    if (av_frame_get_buffer(Frame.get(), 0) < 0)
      return Fail(AError, QStringLiteral("out of memory"));
    for (int C = 0; C < AChannels; ++C) {
      auto *Out = reinterpret_cast<float *>(Frame->extended_data[C]);
      for (int I = 0; I < Count; ++I)
        Out[I] = APcm[size_t(At + I) * size_t(AChannels) + size_t(C)];
    }
    Frame->pts = At;
    const int Sent = avcodec_send_frame(Ctx.get(), Frame.get());
    // Releases this chunk's buffers so the next pass allocates fresh ones.
    av_frame_unref(Frame.get());
    if (Sent < 0)
      return Fail(AError, QStringLiteral("the MP3 encoder failed"));
    Drain();
  }
  // A null frame flushes the encoder, and the final Drain collects the delayed tail packets.
  if (avcodec_send_frame(Ctx.get(), nullptr) < 0)
    return Fail(AError, QStringLiteral("the MP3 encoder failed"));
  Drain();
  return true;
}
