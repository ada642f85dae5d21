/*
 * Decodes Musepack files to interleaved 16-bit samples through libmpcdec behind the
 * TDecoderBackend interface. OpenMusepackBackend builds the backend and calls Open, which sets up
 * a stdio reader and a demuxer and reads the stream header. Read then refills FBuffer one decoded
 * frame at a time via DecodeFrame, converts the samples, and caps the total at the header's
 * length. The destructor releases whichever of the demuxer and the reader were set up.
 */
#include "AudioLibraryInternal.h"

#include <QFile>

#include <algorithm>
#include <cmath>

#include <mpc/mpcdec.h>

namespace {

class TMusepackBackend final : public TDecoderBackend {
public:
  ~TMusepackBackend() override {
    if (FDemux)
      mpc_demux_exit(FDemux);
    if (FReaderOpen)
      mpc_reader_exit_stdio(&FReader);
  }
  int SampleRate() const override { return FRate; }
  int Channels() const override { return FChannels; }
  qint64 LengthFrames() const override { return FLength; }
  // Done once the header length has been delivered, or once decoding has ended and the last
  // buffered frame is used up.
  bool Finished() const override { return FDelivered >= FLength || (FEnded && FPendingPos >= FPendingFrames); }

  TAudioError Open(const QString &AFilename) {
    if (mpc_reader_init_stdio(&FReader, QFile::encodeName(AFilename).constData()) !=
        MPC_STATUS_OK)
      return TAudioError::aeFileOpen;
    FReaderOpen = true;
    FDemux = mpc_demux_init(&FReader);
    if (!FDemux)
      return TAudioError::aeFileForm;
    mpc_streaminfo Info;
    mpc_demux_get_info(FDemux, &Info);
    // Rejects zero rates, zero channels and anything beyond stereo.
    if (Info.sample_freq == 0 || Info.channels == 0 || Info.channels > 2)
      return TAudioError::aeFileForm;
    FRate = int(Info.sample_freq);
    FChannels = int(Info.channels);
    // The header's sample count less the encoder's leading silence is what the decoder plays.
    FLength = std::max<qint64>(mpc_streaminfo_get_length_samples(&Info), 0);
    return TAudioError::aeOK;
  }

  qint64 Read(qint16 *ADest, qint64 AMaxFrames) override {
    // Caps the request so the total never exceeds FLength; decoded samples past that count are
    // dropped.
    AMaxFrames = std::min(AMaxFrames, FLength - FDelivered);
    qint64 Done = 0;
    while (Done < AMaxFrames) {
      // When the buffer is used up, a frame is decoded and the loop re-checks the buffer.
      if (FPendingPos >= FPendingFrames) {
        if (FEnded || !DecodeFrame())
          break;
        continue;
      }
      const qint64 N = std::min<qint64>(FPendingFrames - FPendingPos, AMaxFrames - Done);
      const MPC_SAMPLE_FORMAT *Src = FBuffer + FPendingPos * FChannels;
      qint16 *Dst = ADest + Done * FChannels;
      for (qint64 I = 0; I < N * FChannels; ++I)
        Dst[I] = ToInt16(Src[I]);
      FPendingPos += N;
      Done += N;
    }
    FDelivered += Done;
    // A decode error surfaces as -1 only on a call that delivered nothing, so samples already
    // decoded are returned first.
    if (Done == 0 && FFailed)
      return -1;
    return Done;
  }

private:
  static qint16 ToInt16(MPC_SAMPLE_FORMAT AValue) {
#ifdef MPC_FIXED_POINT
    // Shifts fixed-point samples down to 16 significant bits.
    const int V = AValue >> (MPC_FIXED_POINT_SCALE_SHIFT - 15);
#else
    // Scales floats by 32768, so 1.0 rounds to 32768 and clamps to 32767.
    const int V = int(std::lrintf(AValue * 32768.0f));
#endif
    return qint16(std::clamp(V, -32768, 32767));
  }

  bool DecodeFrame() {
    mpc_frame_info Frame;
    Frame.buffer = FBuffer;
    if (mpc_demux_decode(FDemux, &Frame) != MPC_STATUS_OK) {
      FFailed = true;
      FEnded = true;
      return false;
    }
    // A bits value of -1 marks the end of the stream rather than an error.
    if (Frame.bits == -1) {
      FEnded = true;
      return false;
    }
    // Limits the sample count to what FBuffer holds at this channel count.
    FPendingFrames = std::min<qint64>(Frame.samples, MPC_DECODER_BUFFER_LENGTH / FChannels);
    FPendingPos = 0;
    return true;
  }

  mpc_reader FReader{};
  bool FReaderOpen = false;
  mpc_demux *FDemux = nullptr;
  int FRate = 0;
  int FChannels = 0;
  qint64 FLength = 0;
  qint64 FDelivered = 0;
  // Holds one decoded frame, with channels interleaved.
  MPC_SAMPLE_FORMAT FBuffer[MPC_DECODER_BUFFER_LENGTH];
  qint64 FPendingFrames = 0;
  qint64 FPendingPos = 0;
  bool FEnded = false;
  bool FFailed = false;
};

} // namespace

// Returns nullptr with AError set when Open fails. The destructor then frees whatever Open had
// already set up.
std::unique_ptr<TDecoderBackend> OpenMusepackBackend(const QString &AFilename, TAudioError &AError) {
  auto B = std::make_unique<TMusepackBackend>();
  AError = B->Open(AFilename);
  if (AError != TAudioError::aeOK)
    return nullptr;
  return B;
}
