#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <array>
#include <vector>

class QIODevice;

struct TMPEGMapFrame {
  qint64 Offset = 0;
  quint32 Length = 0;
};

// Bytes of the audio range that are no frame of the stream. skTags: behind the last frame, tags
// the audio file object did not take in (an APEv2 or ID3v1 tag in front of an appended ID3v2
// tag, say): not junk, and never removed.
enum class TMPEGStretchKind { skLeading, skInner, skTrailing, skCutFrame, skTags };

struct TMPEGStretch {
  qint64 Offset = 0;
  qint64 Length = 0;
  bool Zero = false; // zero bytes make up at least half of it (zeros cut into the frames around)
  TMPEGStretchKind Kind = TMPEGStretchKind::skInner;
  quint32 FrameLength = 0; // of a frame cut short: what it should have had
};

// Which frames of an MPEG audio range are whole and where the rest lies: the map both the
// checker's findings and the repairs work from. A frame belongs to the stream when its header
// is a usable header of the stream's version, layer and sampling rate and it either follows
// the previous frame directly or is followed by another such header (or ends the range), so a
// stray sync pattern inside damaged bytes does not count; a header whose frame runs past the
// range's end is a frame cut short.
class TMPEGFrameMap {
public:
  // Walks [AStart, AEnd) of AFile. False when no frame was found.
  bool Build(QIODevice &AFile, qint64 AStart, qint64 AEnd);

  qint64 Start = 0;
  qint64 End = 0;
  std::vector<TMPEGMapFrame> Frames; // whole frames, the header frame included
  std::vector<TMPEGStretch> Stretches;

  // The first frame carries a Xing/Info or VBRI header.
  bool HasHeaderFrame = false;
  bool HeaderIsVBRI = false;
  bool HeaderMisplaced = false; // Xing/Info found at another offset than the layout asks for
  int HeaderTagOffset = 0;      // where "Xing"/"Info"/"VBRI" starts in that frame
  quint32 HeaderFrames = 0;     // its counts (0 without the field), the header frame left out
  quint32 HeaderBytes = 0;
  bool HeaderHasFrames = false;
  bool HeaderHasBytes = false;
  std::array<quint8, 4> FirstAudioHeader{}; // the first frame that is not the header frame
  bool VaryingBitrate = false;
  bool LayerIII = false;

  qsizetype FirstAudioIndex() const { return HasHeaderFrame ? 1 : 0; }
  quint32 AudioFrames() const { return quint32(Frames.size() - size_t(FirstAudioIndex())); }
  // All whole frames' bytes, the header frame included.
  quint64 StreamBytes() const;
  quint32 LongestFrame() const;
  qint64 FirstFrameOffset() const { return Frames.empty() ? End : Frames.front().Offset; }
  qint64 LastFrameEnd() const { return Frames.empty() ? Start : Frames.back().Offset + Frames.back().Length; }
  int CountOf(TMPEGStretchKind AKind) const;
  // Junk or damage: every stretch but tags.
  int DamageCount() const { return int(Stretches.size()) - CountOf(TMPEGStretchKind::skTags); }
};
