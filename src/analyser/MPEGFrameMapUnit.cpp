#include "MPEGFrameMapUnit.h"

#include "MPEGCheckerObjectUnit.h"
#include "PMKAudioFileMPEGFileUnit.h"

#include <QIODevice>

#include <algorithm>

namespace {

// Version, layer and sampling rate: what every frame of one stream shares.
bool SameStream(const quint8 *A, const quint8 *B) { return (A[1] & 0x1E) == (B[1] & 0x1E) && (A[2] & 0x0C) == (B[2] & 0x0C); }

quint32 LengthOf(const quint8 *H) {
  if (!TPMKAudioFileMPEGFile::IsFrameHeader(H))
    return 0;
  const quint32 L = TPMKAudioFileMPEGFile::GetFrameLength(TPMKAudioFileMPEGFile::DecodeHeader(H));
  return L >= 4 ? L : 0;
}

} // namespace

bool TMPEGFrameMap::Build(QIODevice &AFile, qint64 AStart, qint64 AEnd) {
  *this = TMPEGFrameMap();
  TMPEGBlockReader R(AFile);
  End = std::clamp<qint64>(AEnd, 0, R.Size());
  Start = std::clamp<qint64>(AStart, 0, End);
  bool HaveRef = false;
  quint8 Ref[4] = {};
  // The frame length of a header at APos of the stream (of ALike when given), 0 when there is none.
  auto HeaderAt = [&](qint64 APos, quint8 *AHeader, const quint8 *ALike) -> quint32 {
    if (APos + 4 > End)
      return 0;
    R.Seek(APos);
    if (R.Read4(AHeader) != 4)
      return 0;
    if (ALike && !SameStream(AHeader, ALike))
      return 0;
    return LengthOf(AHeader);
  };

  qint64 Pos = Start;
  bool InChain = false;
  qint64 StretchStart = -1;
  qint64 StretchZeros = 0;
  auto CloseStretch = [&](qint64 AAt) {
    if (StretchStart >= 0 && AAt > StretchStart)
      Stretches.push_back({StretchStart, AAt - StretchStart, StretchZeros * 2 >= AAt - StretchStart,
                           TMPEGStretchKind::skInner});
    StretchStart = -1;
  };
  int FirstBitrate = -1;
  while (Pos < End) {
    quint8 H[4] = {};
    const quint32 L = HeaderAt(Pos, H, HaveRef ? Ref : nullptr);
    if (L > 0) {
      const qint64 Next = Pos + L;
      if (Next > End && InChain) {
        CloseStretch(Pos);
        Stretches.push_back({Pos, End - Pos, false, TMPEGStretchKind::skCutFrame, L});
        Pos = End;
        break;
      }
      bool Accept = Next <= End && (InChain || Next == End);
      if (!Accept && Next <= End) {
        quint8 N[4] = {};
        Accept = HeaderAt(Next, N, H) > 0;
      }
      if (Accept) {
        if (!HaveRef) {
          std::copy(H, H + 4, Ref);
          HaveRef = true;
        }
        CloseStretch(Pos);
        Frames.push_back({Pos, L});
        const int Bitrate = H[2] >> 4;
        if (Frames.size() == 2)
          FirstBitrate = Bitrate; // the first frame may be the header frame
        else if (Frames.size() > 2 && Bitrate != FirstBitrate)
          VaryingBitrate = true;
        Pos = Next;
        InChain = true;
        continue;
      }
    }
    if (StretchStart < 0) {
      StretchStart = Pos;
      StretchZeros = 0;
    }
    quint8 B = 0;
    R.Seek(Pos);
    if (R.ReadU8(B) && B == 0)
      ++StretchZeros;
    InChain = false;
    ++Pos;
  }
  CloseStretch(End);
  if (Frames.empty())
    return false;

  for (TMPEGStretch &S : Stretches) {
    if (S.Kind == TMPEGStretchKind::skCutFrame)
      continue;
    if (S.Offset < Frames.front().Offset)
      S.Kind = TMPEGStretchKind::skLeading;
    else if (S.Offset >= LastFrameEnd())
      S.Kind = TMPEGStretchKind::skTrailing;
  }

  // The header frame, read by the checker's own frame reader.
  TMPEGFrame First;
  R.Seek(Frames.front().Offset);
  First.ReadFrameHeader(R);
  First.ReadVBRIHeader(R);
  First.ReadXingHeader(R);
  if (First.FIsXing) {
    HasHeaderFrame = true;
    HeaderMisplaced = First.FErrorInXingHeader;
    HeaderTagOffset = 4 + First.FXingTagOffset;
    HeaderHasFrames = First.FXINGFlags.Frames;
    HeaderHasBytes = First.FXINGFlags.Bytes;
    HeaderFrames = quint32(First.FXingFrames);
    HeaderBytes = quint32(First.FXingBytes);
  } else if (First.FIsVBRI) {
    HasHeaderFrame = HeaderIsVBRI = true;
    HeaderTagOffset = 4 + 32;
    HeaderHasFrames = HeaderHasBytes = true;
    HeaderFrames = First.FVBRIFrames;
    HeaderBytes = First.FVBRIBytes;
  }
  const size_t Audio = std::min(size_t(FirstAudioIndex()), Frames.size() - 1);
  R.Seek(Frames[Audio].Offset);
  R.Read(FirstAudioHeader.data(), 4);
  LayerIII = ((FirstAudioHeader[1] >> 1) & 3) == 1;
  if (!HasHeaderFrame && !Frames.empty() && Frames.size() >= 2) {
    // Without a header frame the first frame counts among the bitrates too.
    R.Seek(Frames.front().Offset);
    quint8 H[4] = {};
    R.Read4(H);
    if ((H[2] >> 4) != FirstBitrate)
      VaryingBitrate = true;
  }
  return true;
}

quint64 TMPEGFrameMap::StreamBytes() const {
  quint64 Sum = 0;
  for (const TMPEGMapFrame &F : Frames)
    Sum += F.Length;
  return Sum;
}

quint32 TMPEGFrameMap::LongestFrame() const {
  quint32 Longest = 0;
  for (const TMPEGMapFrame &F : Frames)
    Longest = std::max(Longest, F.Length);
  return Longest;
}

int TMPEGFrameMap::CountOf(TMPEGStretchKind AKind) const {
  return int(std::count_if(Stretches.begin(), Stretches.end(), [&](const TMPEGStretch &S) { return S.Kind == AKind; }));
}
