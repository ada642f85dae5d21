#include "AudioLibraryInternal.h"

#include <QFile>

#include <algorithm>
#include <cstdio>

#include <vorbis/vorbisfile.h>

namespace {

// Ogg Vorbis through libvorbisfile, which ends every stream at its last granule position:
// FFmpeg's decoder drops up to a block of samples at the end of some files, so a stream would
// end before the length its container gives.
class TVorbisBackend final : public TDecoderBackend {
public:
  ~TVorbisBackend() override {
    if (FOpen)
      ov_clear(&FFile);
  }
  int SampleRate() const override { return FRate; }
  int Channels() const override { return FChannels; }
  qint64 LengthFrames() const override { return FLength; }
  bool Finished() const override { return FEnded || FDelivered >= FLength; }

  // aeFileForm when the file is no Ogg Vorbis stream this backend takes (another codec in Ogg,
  // or links of different formats): the caller tries FFmpeg then.
  TAudioError Open(const QString &AFilename) {
    FILE *F = std::fopen(QFile::encodeName(AFilename).constData(), "rbe");
    if (!F)
      return TAudioError::aeFileOpen;
    if (ov_open_callbacks(F, &FFile, nullptr, 0, OV_CALLBACKS_DEFAULT) != 0) {
      std::fclose(F);
      return TAudioError::aeFileForm;
    }
    FOpen = true;
    const vorbis_info *Info = ov_info(&FFile, 0);
    if (!Info || Info->rate <= 0 || Info->rate > 768000 || Info->channels <= 0 || Info->channels > 8)
      return TAudioError::aeFileForm;
    for (int Link = 1; Link < ov_streams(&FFile); ++Link) {
      const vorbis_info *Other = ov_info(&FFile, Link);
      if (!Other || Other->rate != Info->rate || Other->channels != Info->channels)
        return TAudioError::aeFileForm;
    }
    FRate = int(Info->rate);
    FChannels = Info->channels;
    FLength = std::max<qint64>(ov_pcm_total(&FFile, -1), 0);
    return TAudioError::aeOK;
  }

  qint64 Read(qint16 *ADest, qint64 AMaxFrames) override {
    AMaxFrames = std::min(AMaxFrames, FLength - FDelivered);
    qint64 Done = 0;
    int Holes = 0;
    while (Done < AMaxFrames && !FEnded) {
      int Section = 0;
      const long Bytes = ov_read(&FFile, reinterpret_cast<char *>(ADest + Done * FChannels),
                                 int(std::min<qint64>((AMaxFrames - Done) * FChannels * 2, 1 << 20)), 0, 2, 1,
                                 &Section);
      if (Bytes == OV_HOLE && ++Holes < 1000)
        continue; // a damaged page: the stream goes on after it
      if (Bytes <= 0) {
        FFailed = Bytes < 0;
        FEnded = true;
        break;
      }
      const qint64 Frames = Bytes / (2 * FChannels);
      ToWaveOrder(ADest + Done * FChannels, Frames);
      Done += Frames;
    }
    FDelivered += Done;
    if (Done == 0 && FFailed)
      return -1;
    return Done;
  }

private:
  // Vorbis orders more than two channels its own way; WAVE (and every encoder here) wants
  // front left, front right, centre, LFE, back, side.
  void ToWaveOrder(qint16 *AData, qint64 AFrames) const {
    static const int Orders[9][8] = {{},
                                     {0},
                                     {0, 1},
                                     {0, 2, 1},
                                     {0, 1, 2, 3},
                                     {0, 2, 1, 3, 4},
                                     {0, 2, 1, 5, 3, 4},
                                     {0, 2, 1, 6, 5, 3, 4},
                                     {0, 2, 1, 7, 5, 6, 3, 4}};
    if (FChannels < 3)
      return;
    const int *Order = Orders[FChannels];
    qint16 Frame[8];
    for (qint64 F = 0; F < AFrames; ++F) {
      qint16 *P = AData + F * FChannels;
      for (int C = 0; C < FChannels; ++C)
        Frame[C] = P[Order[C]];
      std::copy(Frame, Frame + FChannels, P);
    }
  }

  OggVorbis_File FFile{};
  bool FOpen = false;
  int FRate = 0;
  int FChannels = 0;
  qint64 FLength = 0;
  qint64 FDelivered = 0;
  bool FEnded = false;
  bool FFailed = false;
};

} // namespace

std::unique_ptr<TDecoderBackend> OpenVorbisBackend(const QString &AFilename, TAudioError &AError) {
  auto B = std::make_unique<TVorbisBackend>();
  AError = B->Open(AFilename);
  if (AError != TAudioError::aeOK)
    return nullptr;
  return B;
}
