#include "MPEGFrameMapUnit.h"

#include "MPEGCheckerObjectUnit.h"
#include "PMKAudioFileMPEGFileUnit.h"

#include <QIODevice>

#include <algorithm>

namespace {

// Version, layer and sampling rate: what every frame of one stream shares.
bool SameStream(const quint8 *A, const quint8 *B) {
  return (A[1] & 0x1E) == (B[1] & 0x1E) && (A[2] & 0x0C) == (B[2] & 0x0C);
}

quint32 LengthOf(const quint8 *H) {
  if (!TPMKAudioFileMPEGFile::IsFrameHeader(H))
    return 0;
  const quint32 L = TPMKAudioFileMPEGFile::GetFrameLength(TPMKAudioFileMPEGFile::DecodeHeader(H));
  return L >= 4 ? L : 0;
}

// The first tag signature in [AFrom, AEnd): an ID3v2 header, an APEv2 header or footer, a
// Lyrics3v2 start or an ID3v1 tag that fits; -1 when there is none.
qint64 FindTags(TMPEGBlockReader &AReader, qint64 AFrom, qint64 AEnd) {
  constexpr qint64 Chunk = 1 << 16;
  for (qint64 At = AFrom; At < AEnd; At += Chunk) {
    const qint64 Length = std::min(Chunk + 16, AEnd - At);
    QByteArray Bytes(Length, Qt::Uninitialized);
    AReader.Seek(At);
    Bytes.truncate(AReader.Read(reinterpret_cast<quint8 *>(Bytes.data()), Length));
    qint64 Best = -1;
    auto Take = [&](qsizetype AIndex) {
      if (AIndex >= 0 && AIndex < Chunk && (Best < 0 || AIndex < Best))
        Best = AIndex;
    };
    for (qsizetype I = Bytes.indexOf("ID3"); I >= 0; I = Bytes.indexOf("ID3", I + 1))
      if (I + 3 < Bytes.size() && Bytes[I + 3] >= 2 && Bytes[I + 3] <= 4) {
        Take(I);
        break;
      }
    Take(Bytes.indexOf("APETAGEX"));
    Take(Bytes.indexOf("LYRICSBEGIN"));
    for (qsizetype I = Bytes.indexOf("TAG"); I >= 0; I = Bytes.indexOf("TAG", I + 1))
      if (At + I + 128 <= AEnd) {
        Take(I);
        break;
      }
    if (Best >= 0)
      return At + Best;
  }
  return -1;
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
      Stretches.push_back(
          {StretchStart, AAt - StretchStart, StretchZeros * 2 >= AAt - StretchStart, TMPEGStretchKind::skInner});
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
  // Behind the last frame, from the first tag signature on, the bytes are tags.
  if (!Stretches.empty()) {
    TMPEGStretch &S = Stretches.back();
    if (S.Kind == TMPEGStretchKind::skTrailing || S.Kind == TMPEGStretchKind::skCutFrame) {
      const qint64 From = S.Offset + (S.Kind == TMPEGStretchKind::skCutFrame ? 4 : 0);
      const qint64 Tags = FindTags(R, From, End);
      if (Tags >= 0) {
        const TMPEGStretch TagPart{Tags, End - Tags, false, TMPEGStretchKind::skTags};
        if (Tags == S.Offset)
          S = TagPart;
        else {
          S.Length = Tags - S.Offset;
          if (S.Kind == TMPEGStretchKind::skTrailing) {
            // Whether the junk in front of the tags is mostly zero.
            qint64 Zeros = 0;
            R.Seek(S.Offset);
            for (qint64 I = 0; I < S.Length; ++I) {
              quint8 B = 1;
              if (R.ReadU8(B) && B == 0)
                ++Zeros;
            }
            S.Zero = Zeros * 2 >= S.Length;
          }
          Stretches.push_back(TagPart);
        }
      }
    }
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
    // A VBRI header counts its own frame; the counts here leave the header frame out.
    HeaderFrames = First.FVBRIFrames > 0 ? First.FVBRIFrames - 1 : 0;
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
