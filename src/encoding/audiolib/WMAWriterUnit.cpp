/*
 * Writes 16-bit interleaved PCM as a wmav2 stream in an ASF file through TAVEncoderOutput.
 * OpenFile checks the format and bitrate by trial-opening the encoder, turns a quality value into
 * one of the accepted rates, and opens the output with the file's rate and channel count fixed
 * from then on. SetInputFormat may put a libswresample converter between the caller's format and
 * that fixed one. Write passes samples straight through or through that converter. Close, which
 * the destructor also calls, flushes the converter before finishing the output.
 */
#include "AVEncoderUnit.h"

#include <algorithm>
#include <cmath>

namespace {

// The wmav2 encoder has no VBR mode, takes at most two channels and 48000 Hz, and refuses
// less than 24 kbps.
constexpr int KMaxRate = 48000;
constexpr int KMaxChannels = 2;
constexpr int KCandidateRates[] = {320000, 256000, 192000, 160000, 128000, 112000, 96000,
                                   80000,  64000,  56000,  48000,  40000,  32000,  24000};
// A decoder drops the first frame of a wmav2 stream (2048 samples); that much silence in
// front keeps every sample of the caller's audio.
constexpr int KLeadingSilence = 2048;
// With the muxer's default packets, high bitrates overflow them and the file grows well above
// its nominal rate.
constexpr int KPacketSize = 8192;

// Returns true only if avcodec_open2 succeeds on a planar-float context with this rate, bitrate
// and the default layout for the channel count. The limit checks come first, so formats that are
// plainly out of range never reach the open.
bool EncoderAccepts(int AFrequency, int AChannels, int ABitrate) {
  QuietLibraryLog();
  const AVCodec *Codec = avcodec_find_encoder_by_name("wmav2");
  if (!Codec || AFrequency <= 0 || AFrequency > KMaxRate || AChannels <= 0 ||
      AChannels > KMaxChannels || ABitrate < 24000)
    return false;
  TAVCodecContextPtr Ctx(avcodec_alloc_context3(Codec));
  if (!Ctx)
    return false;
  Ctx->sample_fmt = AV_SAMPLE_FMT_FLTP;
  Ctx->sample_rate = AFrequency;
  Ctx->bit_rate = ABitrate;
  av_channel_layout_default(&Ctx->ch_layout, AChannels);
  return avcodec_open2(Ctx.get(), Codec, nullptr) >= 0;
}

} // namespace

class TWMAWriter::TImpl {
public:
  TAVEncoderOutput FOut;
  int FRate = 0;
  int FChannels = 0;
  int FInRate = 0;
  int FInChannels = 0;
  TSwrPtr FSwr; // only while the input format differs
  std::vector<qint16> FConverted;
};

TWMAWriter::TWMAWriter(std::unique_ptr<TImpl> AImpl) : FImpl(std::move(AImpl)) {}

TWMAWriter::~TWMAWriter() { Close(); }

QList<int> TWMAWriter::GetRates(int AFrequency, int AChannels, quint32 AFlags) {
  QList<int> Rates;
  if (AFlags & 0x10000)
    return Rates;
  // Each candidate costs a real encoder open, and the list keeps the order of KCandidateRates,
  // highest rate first.
  for (const int R : KCandidateRates)
    if (EncoderAccepts(AFrequency, AChannels, R))
      Rates.append(R);
  return Rates;
}

std::unique_ptr<TWMAWriter> TWMAWriter::OpenFile(int AFrequency, int AChannels, int ABitrate,
                                                 const QString &AFilename, TAudioError *AError) {
  auto SetError = [AError](TAudioError ACode) {
    if (AError)
      *AError = ACode;
  };
  int Bitrate = ABitrate;
  // 1 to 999 is read as a quality and 1000 or more as bits per second. Zero or a negative value
  // skips this branch and is refused below, because EncoderAccepts wants at least 24000.
  if (Bitrate > 0 && Bitrate < 1000) {
    // A quality (0-100) picks a rate from the list, as the encoder knows no VBR.
    QList<int> Rates = GetRates(AFrequency, AChannels);
    if (Rates.isEmpty()) {
      SetError(TAudioError::aeFormat);
      return nullptr;
    }
    // After the reverse, index 0 is the lowest rate. Example with all 14 rates accepted and
    // quality 50: Q is 0.5, 0.5 × 13 is 6.5, which nearbyint rounds to 6 under the default
    // ties-to-even mode, so the rate is 80000. A quality above 100 clamps to the highest rate.
    std::reverse(Rates.begin(), Rates.end());
    const double Q = std::clamp(Bitrate, 0, 100) / 100.0;
    Bitrate = Rates.at(qsizetype(std::nearbyint(Q * double(Rates.size() - 1))));
  }
  // A bitrate the caller gave directly has not been tested yet, so it is checked here.
  if (!EncoderAccepts(AFrequency, AChannels, Bitrate)) {
    SetError(TAudioError::aeFormat);
    return nullptr;
  }
  auto Impl = std::make_unique<TImpl>();
  TAVEncoderOutput::TSettings S;
  S.Filename = AFilename;
  S.Codec = "wmav2";
  S.Muxer = "asf";
  S.SampleRate = AFrequency;
  S.Channels = AChannels;
  S.Bitrate = Bitrate;
  S.PacketSize = KPacketSize;
  S.LeadingSilence = KLeadingSilence;
  if (!Impl->FOut.Open(S)) {
    Impl->FOut.Abandon();
    SetError(TAudioError::aeCreate);
    return nullptr;
  }
  // The input format starts equal to the file's format, so no resampler exists until
  // SetInputFormat is given something different.
  Impl->FRate = Impl->FInRate = AFrequency;
  Impl->FChannels = Impl->FInChannels = AChannels;
  SetError(TAudioError::aeOK);
  return std::unique_ptr<TWMAWriter>(new TWMAWriter(std::move(Impl)));
}

// Any change of format drops the current resampler. Switching back to the file's own format leaves
// FSwr null, so Write passes the data through unchanged. Any other format gets an S16-to-S16
// converter between default channel layouts.
bool TWMAWriter::SetInputFormat(int ASampleRate, int AChannels) {
  if (ASampleRate <= 0 || AChannels <= 0 || AChannels > 8)
    return false;
  if (ASampleRate == FImpl->FInRate && AChannels == FImpl->FInChannels)
    return true;
  FImpl->FSwr.reset();
  FImpl->FInRate = ASampleRate;
  FImpl->FInChannels = AChannels;
  if (ASampleRate == FImpl->FRate && AChannels == FImpl->FChannels)
    return true;
  AVChannelLayout In{}, Out{};
  av_channel_layout_default(&In, AChannels);
  av_channel_layout_default(&Out, FImpl->FChannels);
  SwrContext *S = nullptr;
  const bool Ok = swr_alloc_set_opts2(&S, &Out, AV_SAMPLE_FMT_S16, FImpl->FRate, &In,
                                      AV_SAMPLE_FMT_S16, ASampleRate, 0, nullptr) >= 0 &&
                  swr_init(S) >= 0;
  av_channel_layout_uninit(&In);
  av_channel_layout_uninit(&Out);
  if (!Ok) {
    swr_free(&S);
    return false;
  }
  FImpl->FSwr.reset(S);
  return true;
}

bool TWMAWriter::Write(const void *AData, qint64 ASize) {
  if (!FImpl->FOut.IsOpen()) {
    FLastError = TAudioError::aeHandle;
    return false;
  }
  if (ASize <= 0)
    return true;
  bool Ok;
  if (FImpl->FSwr) {
    // ASize is in bytes at 2 bytes per sample, so 4096 bytes of stereo make 1024 frames. A
    // trailing partial frame is dropped, and the count is capped at 1 << 24 so it fits in an int.
    const int InFrames = int(std::min<qint64>(ASize / (2 * FImpl->FInChannels), 1 << 24));
    // The result is an upper bound on output frames, including samples held from earlier calls,
    // and FConverted is sized to hold that many frames.
    const int Max = swr_get_out_samples(FImpl->FSwr.get(), InFrames);
    FImpl->FConverted.resize(size_t(std::max(Max, 0)) * size_t(FImpl->FChannels));
    uint8_t *Out = reinterpret_cast<uint8_t *>(FImpl->FConverted.data());
    const uint8_t *In = static_cast<const uint8_t *>(AData);
    // A negative bound is treated as a conversion failure without calling swr_convert.
    const int N = Max < 0 ? -1 : swr_convert(FImpl->FSwr.get(), &Out, Max, &In, InFrames);
    Ok = N >= 0 && FImpl->FOut.Write(reinterpret_cast<const char *>(FImpl->FConverted.data()),
                                     qint64(N) * 2 * FImpl->FChannels);
  } else {
    // Without conversion the whole buffer is written as given, including any partial frame.
    Ok = FImpl->FOut.Write(static_cast<const char *>(AData), ASize);
  }
  if (!Ok) {
    FLastError = TAudioError::aeUnknown;
    return false;
  }
  return true;
}

bool TWMAWriter::Close() {
  // The resampler holds back a few samples until it is told the input has ended.
  if (FImpl->FSwr && FImpl->FOut.IsOpen()) {
    // The delay is measured in samples at the output rate, and 32 extra frames give headroom for
    // the final flush.
    const int Max = int(swr_get_delay(FImpl->FSwr.get(), FImpl->FRate)) + 32;
    FImpl->FConverted.resize(size_t(Max) * size_t(FImpl->FChannels));
    uint8_t *Out = reinterpret_cast<uint8_t *>(FImpl->FConverted.data());
    const int N = swr_convert(FImpl->FSwr.get(), &Out, Max, nullptr, 0);
    if (N > 0)
      FImpl->FOut.Write(reinterpret_cast<const char *>(FImpl->FConverted.data()),
                        qint64(N) * 2 * FImpl->FChannels);
    // Resetting here means a second Close, such as the one the destructor makes after an explicit
    // Close, does not flush again.
    FImpl->FSwr.reset();
  }
  // Succeeds only when Finish returns 0.
  return FImpl->FOut.Finish() == 0;
}
