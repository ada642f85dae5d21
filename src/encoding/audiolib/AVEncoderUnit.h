#pragma once

#include "AudioLibraryInternal.h"

// An in-process libavcodec encoder and libavformat muxer fed with 16-bit interleaved PCM,
// re-chunked through a FIFO to the encoder's frame size.
class TAVEncoderOutput {
public:
  struct TSettings {
    QString Filename;
    const char *Codec = nullptr;
    const char *Muxer = nullptr;
    int SampleRate = 0;
    int Channels = 0;
    int Bitrate = 0;
    int PacketSize = 0;     // muxer packet size; 0 keeps the muxer's default
    int LeadingSilence = 0; // frames of silence put in front of the caller's audio
  };
  ~TAVEncoderOutput();
  bool Open(const TSettings &ASettings);
  // Drops a half-opened output and removes the file it created.
  void Abandon();
  bool Write(const char *AData, qint64 ASize);
  // 0 when the file is complete, -1 on failure. Idempotent.
  int Finish();
  bool IsOpen() const { return FOpen && !FFailed; }

private:
  bool EncodeFromFifo(int ACount);
  bool Drain();
  bool Fail();

  QString FFilename;
  TAVCodecContextPtr FCodec;
  struct TOutputFree {
    void operator()(AVFormatContext *p) const { avformat_free_context(p); }
  };
  std::unique_ptr<AVFormatContext, TOutputFree> FFormat;
  TAVAudioFifoPtr FFifo;
  TAVFramePtr FFrame;
  TAVPacketPtr FPacket;
  AVChannelLayout FLayout{};
  std::vector<float> FPlanes;
  int FChannels = 0;
  int FFrameSize = 0;
  qint64 FPts = 0;
  bool FOpen = false;
  bool FFailed = false;
  bool FFileCreated = false;
};
