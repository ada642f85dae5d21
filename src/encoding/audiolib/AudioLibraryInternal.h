#pragma once

#include "AudioLibraryUnit.h"

#include <QtGlobal>

#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libswresample/swresample.h>
}

struct TAVFormatInputFree {
  void operator()(AVFormatContext *p) const { avformat_close_input(&p); }
};
using TAVFormatInputPtr = std::unique_ptr<AVFormatContext, TAVFormatInputFree>;
struct TAVCodecContextFree {
  void operator()(AVCodecContext *p) const { avcodec_free_context(&p); }
};
using TAVCodecContextPtr = std::unique_ptr<AVCodecContext, TAVCodecContextFree>;
struct TAVPacketFree {
  void operator()(AVPacket *p) const { av_packet_free(&p); }
};
using TAVPacketPtr = std::unique_ptr<AVPacket, TAVPacketFree>;
struct TAVFrameFree {
  void operator()(AVFrame *p) const { av_frame_free(&p); }
};
using TAVFramePtr = std::unique_ptr<AVFrame, TAVFrameFree>;
struct TSwrFree {
  void operator()(SwrContext *p) const { swr_free(&p); }
};
using TSwrPtr = std::unique_ptr<SwrContext, TSwrFree>;
struct TAVAudioFifoFree {
  void operator()(AVAudioFifo *p) const { av_audio_fifo_free(p); }
};
using TAVAudioFifoPtr = std::unique_ptr<AVAudioFifo, TAVAudioFifoFree>;

// One decoder behind a stream: 16-bit interleaved frames at a fixed rate and channel count.
class TDecoderBackend {
public:
  virtual ~TDecoderBackend() = default;
  virtual int SampleRate() const = 0;
  virtual int Channels() const = 0;
  virtual qint64 LengthFrames() const = 0;
  // Up to AMaxFrames frames into ADest; 0 at the end, -1 on a decoding failure.
  virtual qint64 Read(qint16 *ADest, qint64 AMaxFrames) = 0;
  // True once Read can give nothing more.
  virtual bool Finished() const = 0;
};

std::unique_ptr<TDecoderBackend> OpenMusepackBackend(const QString &AFilename, TAudioError &AError);
std::unique_ptr<TDecoderBackend> OpenFFmpegBackend(const QString &AFilename, TAudioError &AError);
std::unique_ptr<TDecoderBackend> OpenVorbisBackend(const QString &AFilename, TAudioError &AError);

// Where encoded PCM goes: a process's standard input, a WAVE file or an in-process encoder.
class TPcmSink {
public:
  virtual ~TPcmSink() = default;
  virtual bool Write(const char *AData, qint64 ASize) = 0;
  // False once the sink can take no more (process ended, write failed).
  virtual bool Alive() = 0;
  virtual bool Died() const { return false; }
  // Completes the output; the process's exit code, 0 for a good file, -1 on failure.
  virtual int Finish() = 0;
  virtual void Kill() {}
};

// The streamed WAVE header command-line encoders read from standard input.
QByteArray StreamedWaveHeader(int ASampleRate, int AChannels, quint32 ADataSize = 0xFFFFFFFFu);

// Silences FFmpeg's own console messages (once per process).
void QuietLibraryLog();

// "file:" keeps libavformat from reading a protocol name out of a path with a colon.
QByteArray AVFileUrl(const QString &AFilename);

std::unique_ptr<TPcmSink> CreateAACSink(const QString &AFilename, int ASampleRate, int AChannels,
                                        int ABitrate);
