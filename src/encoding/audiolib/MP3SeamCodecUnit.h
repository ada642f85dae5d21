// Decoding a few MPEG audio frames and encoding a few again: the seams of a join that
// otherwise copies frames as they are.
#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

class TMP3SeamCodec {
public:
  TMP3SeamCodec() = delete;

  // Whether layer III frames can be made here (FFmpeg built with its LAME encoder).
  static bool CanEncode();

  // Decodes AFrames, whole frames of one stream in order, to interleaved float samples:
  // ASamplesPerFrame per frame, zeros for a frame the decoder gives nothing for (one whose bit
  // reservoir reaches before the first frame given).
  static bool Decode(const std::vector<QByteArray> &AFrames, int AChannels, int ASamplesPerFrame,
                     std::vector<float> &APcm, QString *AError);

  // Encodes interleaved APcm as layer III at ABitrate kbit/s, constant, each frame's data in the
  // frame itself (no bit reservoir), so that frames can be taken out of the stream alone.
  // ADelay: how many samples the decoded frames lag the input.
  static bool Encode(const std::vector<float> &APcm, int ASampleRate, int AChannels, int ABitrate,
                     std::vector<QByteArray> &AFrames, int &ADelay, QString *AError);
};
