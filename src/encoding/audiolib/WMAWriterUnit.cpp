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

bool EncoderAccepts(int AFrequency, int AChannels, int ABitrate) {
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
};

TWMAWriter::TWMAWriter(std::unique_ptr<TImpl> AImpl) : FImpl(std::move(AImpl)) {}

TWMAWriter::~TWMAWriter() { Close(); }

QList<int> TWMAWriter::GetRates(int AFrequency, int AChannels, quint32 AFlags) {
  QList<int> Rates;
  if (AFlags & 0x10000)
    return Rates;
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
  if (Bitrate > 0 && Bitrate < 1000) {
    // A quality (0-100) picks a rate from the list, as the encoder knows no VBR.
    QList<int> Rates = GetRates(AFrequency, AChannels);
    if (Rates.isEmpty()) {
      SetError(TAudioError::aeFormat);
      return nullptr;
    }
    std::reverse(Rates.begin(), Rates.end());
    const double Q = std::clamp(Bitrate, 0, 100) / 100.0;
    Bitrate = Rates.at(qsizetype(std::nearbyint(Q * double(Rates.size() - 1))));
  }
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
  SetError(TAudioError::aeOK);
  return std::unique_ptr<TWMAWriter>(new TWMAWriter(std::move(Impl)));
}

bool TWMAWriter::Write(const void *AData, qint64 ASize) {
  if (!FImpl->FOut.IsOpen()) {
    FLastError = TAudioError::aeHandle;
    return false;
  }
  if (ASize <= 0)
    return true;
  if (!FImpl->FOut.Write(static_cast<const char *>(AData), ASize)) {
    FLastError = TAudioError::aeUnknown;
    return false;
  }
  return true;
}

bool TWMAWriter::Close() { return FImpl->FOut.Finish() == 0; }
