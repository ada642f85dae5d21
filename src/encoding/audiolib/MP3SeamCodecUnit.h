// Decoding a few MPEG audio frames and encoding a few again: the seams of a join that
// otherwise copies frames as they are.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class TMP3SeamCodec {
public:
  TMP3SeamCodec() = delete;

  // Decodes AFrames, whole frames of one stream in order, to interleaved float samples:
  // ASamplesPerFrame per frame, zeros for a frame the decoder gives nothing for (one whose bit
  // reservoir reaches before the first frame given).
  static bool Decode(const std::vector<QByteArray> &AFrames, int AChannels, int ASamplesPerFrame,
                     std::vector<float> &APcm, QString *AError);
};

// One layer III encoder for all the seams of a join, fed each seam's audio in turn: constant
// bitrate, each frame's data in the frame itself (no bit reservoir), so that frames can be
// taken out of the stream alone. Frame N of its output decodes to the input from
// N * FrameSize() - Delay() on.
class TMP3SeamEncoder {
public:
  TMP3SeamEncoder(int ASampleRate, int AChannels, int ABitrate);
  ~TMP3SeamEncoder();
  TMP3SeamEncoder(const TMP3SeamEncoder &) = delete;
  TMP3SeamEncoder &operator=(const TMP3SeamEncoder &) = delete;

  bool IsOpen() const;
  int Delay() const;
  int FrameSize() const;
  qint64 SamplesIn() const { return FSamplesIn; }
  // Output frames so far, counted from the first.
  qint64 FramesOut() const { return FFirst + qint64(FFrames.size()); }

  // Interleaved samples, a whole number of frames.
  bool Feed(const std::vector<float> &APcm, QString *AError);
  // Frame AIndex of the output, empty when it has not come out or was let go.
  QByteArray Frame(qint64 AIndex) const;
  // Frames before AIndex are no longer needed.
  void Release(qint64 AIndex);

private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
  qint64 FSamplesIn = 0;
  qint64 FFirst = 0; // index of FFrames' first
  std::vector<QByteArray> FFrames;
};
