// Joining MPEG audio files by copying their frames, without decoding and encoding again.
#pragma once

#include "PMKAudioFileMPEGFileUnit.h"
#include "SWSafeFileUnit.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// The stream format every source of a frame-copy join must share.
struct TMP3CopyFormat {
  TMPEGFrameData Header; // the first audio frame of the file
  int SampleRate = 0;
  int Channels = 0;
  int SamplesPerFrame = 0;
  bool FreeFormat = false;

  // "MPEG 1 Layer III, 44100 Hz, stereo"
  QString Text() const;
};

// One source, walked frame by frame: the audio frames to copy, in order.
struct TMP3CopySource {
  struct TFrame {
    qint64 Offset = 0;
    quint32 Size = 0;
    // Its main data starts before the source's first frame: those bytes are not in the
    // joined stream, so the frame is copied with its granules emptied (it plays as silence)
    // and MainDataBegin reaching back no further than the next frame's main data.
    bool Silenced = false;
    quint16 MainDataBegin = 0; // layer III: as read, or as a silenced frame keeps it
    quint16 MainData = 0;      // layer III: the frame's room for main data, after the side information
  };
  std::vector<TFrame> Frames;
  // From the source's own LAME tag, when it has one that decoders read delays from.
  bool HasDelays = false;
  int EncoderDelay = 0;
  int EndPadding = 0;
  QByteArray LAMETag; // its 36 bytes, from the encoder string on
  quint32 XingQuality = 0;
  qint64 JunkBytes = 0; // skipped between frames
  int SilencedFrames = 0;
};

class TMP3FrameCopy {
public:
  TMP3FrameCopy() = delete;

  // The format of AFilename's first audio frame; false with the reason when it holds none.
  static bool ReadFormat(const QString &AFilename, TMP3CopyFormat &AFormat, QString *AWhy);
  // Empty when ASources can be joined by copying frames; otherwise which file differs and how.
  static QString CheckSources(const QStringList &ASources);
  // Whether two formats can follow each other in one stream; ADiff says how they differ.
  static bool SameFormat(const TMP3CopyFormat &AFirst, const TMP3CopyFormat &AOther, QString *ADiff);

  // Walks every frame of AFilename between its tags. Frames of another format, the source's own
  // Xing/Info/VBRI frame and bytes between frames are left out.
  static bool ScanSource(const QString &AFilename, const TMP3CopyFormat &AFormat, TMP3CopySource &ASource,
                         QString *AError);

  // Frames at the end of a source that hold nothing but its encoder padding: left out when
  // another source follows and the join is not made over again.
  static int DroppableTail(const TMP3CopySource &ASource, int ASamplesPerFrame);

  // Where a source's audio starts and ends in what its frames decode to (counted from the start
  // of its first frame), as decoders that read its LAME tag play it.
  static qint64 AudioStart(const TMP3CopySource &ASource);
  static qint64 AudioEnd(const TMP3CopySource &ASource, int ASamplesPerFrame);

  // A decoder delays its output by this many samples; decoders that read the LAME tag count
  // it in with the encoder delay.
  static constexpr int DecoderDelay = 529;
};

// How one source passes into the next. A seam made over again replaces the last frames of the
// first source and the first frames of the next by frames encoded from both decoded, so that
// the encoder padding and delay between them go and the next source starts where the first one
// ends (within less than a frame, crossfaded, or behind the silence asked for). Otherwise the
// first source's padding frames go and the next one follows whole.
struct TMP3Seam {
  int EndA = 0;                   // the first source's frames before EndA are copied
  int FirstB = 0;                 // the next source's frames from FirstB on
  qint64 OffsetB = 0;             // where the next source's first frame would start in the joined stream, in samples
  std::vector<QByteArray> Frames; // written between the two (empty unless made over again)
  bool Remade = false;
  QString Why; // why it was not made over again
};

class TMP3SeamEncoder;

class TMP3SeamMaker {
public:
  TMP3SeamMaker() = delete;
  // A's frames from AFirstA on are in the stream, its first frame at AOffsetA samples; B
  // follows after ASilence samples. AEncoder (one for all the seams of a join, opened with
  // EncodeBitrate) is made here when null.
  static TMP3Seam Make(const TMP3CopyFormat &AFormat, const QString &AFileA, const TMP3CopySource &A, int AFirstA,
                       qint64 AOffsetA, const QString &AFileB, const TMP3CopySource &B, qint64 ASilence,
                       TMP3SeamEncoder *AEncoder = nullptr);
  // Bit rates the frames of a seam are encoded at (kbit/s) and written with (a header index).
  static int EncodeBitrate(const TMP3CopyFormat &AFormat);
  // A's frames before this are copied whatever the seam turns out to be.
  static int SafeEnd(const TMP3CopySource &A, int ASamplesPerFrame);
  static constexpr int RoomBitrateIndex = 14;
  // Lays out AFrames (each a frame with all its main data in itself) again at RoomBitrateIndex,
  // their main data moved back as far as the bit reservoir lets, and ATail at the very end of the
  // last frame's room, where the frame after them looks for the start of its own main data.
  static bool Pack(std::vector<QByteArray> &AFrames, const QByteArray &ATail);
};

// Makes the seams of a join in order, on a thread of its own, as the sources are walked and
// while the frames are copied.
class TMP3SeamQueue {
public:
  TMP3SeamQueue(const TMP3CopyFormat &AFormat, qint64 ASilence);
  ~TMP3SeamQueue();
  TMP3SeamQueue(const TMP3SeamQueue &) = delete;
  TMP3SeamQueue &operator=(const TMP3SeamQueue &) = delete;
  // The next source of the join; it stays valid and unchanged while the queue lives.
  void Add(const QString &AFile, const TMP3CopySource *ASource);
  // The seam between source AIndex (in the order added) and the next, as if AIndex's first
  // frame started the stream; waits until it is made.
  TMP3Seam Take(size_t AIndex);

private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

// Writes one joined stream: room for its Xing/Info frame, the sources' frames and silent
// frames, then the Xing/Info frame with its LAME tag over the room kept for it (layer III only).
class TMP3FrameWriter {
public:
  explicit TMP3FrameWriter(const TMP3CopyFormat &AFormat);

  bool Open(const QString &AFilename, QString *AError);
  // Copies the frames AFirst to AEnd (not included) of ASource from AFilename.
  // AProgress gets the share done (0-1); returning false stops the copy.
  bool AppendSource(const QString &AFilename, const TMP3CopySource &ASource, int AFirst, int AEnd,
                    const std::function<bool(double)> &AProgress, QString *AError);
  // Frames made here (a seam).
  bool AppendFrames(const std::vector<QByteArray> &AFrames, QString *AError);
  // AFrames silent frames of the stream's format.
  bool AppendSilence(qint64 AFrames, QString *AError);
  // Writes the Xing/Info frame: the frame and byte counts, the seek table, ADelay and
  // APadding, and the LAME tag of the first source (ALAMETag, may be empty).
  bool Finish(bool AHasDelays, int ADelay, int APadding, const QByteArray &ALAMETag, quint32 AQuality, QString *AError);

  qint64 FrameCount() const { return qint64(FFrameEnds.size()); }
  // Layer I and II streams get no Xing/Info frame: there it would be heard.
  bool HasTagFrame() const { return FTagFrameSize > 0; }
  int SamplesPerFrame() const { return FFormat.SamplesPerFrame; }
  // The size of the Xing/Info frame for AFormat.
  static int TagFrameSize(const TMP3CopyFormat &AFormat, int *ABitrateIndex = nullptr);
  // A frame with no audio data of AFormat's stream at ABitrateIndex.
  static QByteArray SilentFrame(const TMP3CopyFormat &AFormat, int ABitrateIndex);

private:
  bool Write(const char *AData, qint64 ASize, QString *AError);
  // AChecksum: add the frame to the music checksum here (a run of frames is added at once).
  void CountFrame(const quint8 *AFrame, quint32 ASize, bool AChecksum = true);

  TMP3CopyFormat FFormat;
  QFile FFile;
  int FTagFrameSize = 0;
  int FTagBitrateIndex = 0;
  std::vector<qint64> FFrameEnds; // bytes after the tag frame to each frame's end
  qint64 FBytes = 0;
  quint16 FMusicCrc = 0;
  int FFirstBitrateIndex = -1;
  bool FConstantBitrate = true;
  QByteArray FBuffer; // for the frames on their way from a source
  qint64 FWritten = 0;
  TSWEarlyWriteback FWriteback;
};
