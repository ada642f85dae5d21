/*
 * Rewrites an MPEG audio file into a repaired copy. Needed turns analysis flags into a repair set,
 * and Locate finds the audio range and any damaged tag. RepairStream maps the frames and plans the
 * output as a list of pieces, each either a range of the input or bytes made here. It then writes
 * the pieces and maps the output again to check it. The Xing/Info or VBRI header frame is the only
 * piece whose bytes can change. A complete Xing/Info frame is patched in place after writing,
 * because its music checksum is a CRC16 folded over the audio pieces as they are copied.
 * RepairFile runs all of this into a safe-replace target, optionally keeping a backup of the
 * original.
 */
#include "MPEGRepairUnit.h"

#include "MPEGAnalyserThreadUnit.h"
#include "MPEGFileFactsUnit.h"
#include "MPEGFrameMapUnit.h"
#include "PMKAudioFileUnit.h"
#include "PMKMPEGInfoFrameUnit.h"
#include "SWSafeFileUnit.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <exception>
#include <vector>

namespace {

// Writes the message only when the caller passed somewhere to put it.
void SetError(QString *AError, const QString &AText) {
  if (AError)
    *AError = AText;
}

// One stretch of the output: bytes of the input, or bytes made here.
struct TPiece {
  // When Bytes is empty this is the input range starting at From and running Length bytes; for a
  // made piece From is 0 and Length is the size of Bytes.
  qint64 From = 0;
  qint64 Length = 0;
  QByteArray Bytes;
  bool Audio = false; // between the header frame and the stream's end: the LAME music checksum
};

// Ordered plan of the output: Copy appends input ranges, and Made appends bytes and hands back
// their index so the header piece can be swapped later.
class TPieces {
public:
  // Zero or negative lengths add nothing. For example, Copy(100, 50, true) then Copy(150, 20,
  // true) leave one piece covering 100..170. A gap, a made piece or a different Audio flag starts
  // a new piece, so the CRC covers exactly the audio ranges.
  void Copy(qint64 AFrom, qint64 ALength, bool AAudio) {
    if (ALength <= 0)
      return;
    if (!FList.empty()) {
      TPiece &Last = FList.back();
      if (Last.Bytes.isEmpty() && Last.Audio == AAudio && Last.From + Last.Length == AFrom) {
        Last.Length += ALength;
        return;
      }
    }
    FList.push_back({AFrom, ALength, {}, AAudio});
  }
  // Returns an index rather than a reference, since later push_backs can move the vector's
  // elements.
  size_t Made(const QByteArray &ABytes) {
    FList.push_back({0, ABytes.size(), ABytes, false});
    return FList.size() - 1;
  }
  std::vector<TPiece> &List() { return FList; }

private:
  std::vector<TPiece> FList;
};

// A VBRI frame's counts and table rewritten in place: one entry per group of frames, each the
// bytes of its group divided by the table's scale. Its frame count takes in its own frame. False (frame untouched) when
// the table the frame has room for cannot hold the stream.
bool PatchVBRI(QByteArray &AFrame, quint32 AFrames, quint32 ABytes, const std::vector<quint64> &AOffsets,
               quint64 AAudioEnd) {
  // The VBRI block is read at a fixed 36 bytes past the frame start. The entry count, scale and
  // entry size are big-endian 16-bit fields at 18, 20 and 22 within it, and the table starts at
  // 26.
  constexpr int T = 4 + 32;
  if (AFrame.size() < T + 26 || !AFrame.sliced(T, 4).startsWith("VBRI"))
    return false;
  auto U16 = [&](int AAt) { return qFromBigEndian<quint16>(AFrame.constData() + AAt); };
  const int Entries = U16(T + 18), Scale = std::max<int>(1, U16(T + 20)), Size = U16(T + 22);
  // Entry sizes outside 1 to 4 bytes, or a table reaching past the frame, refuse the patch.
  if (Size < 1 || Size > 4 || T + 26 + qint64(Entries) * Size > AFrame.size())
    return false;
  // Works on a copy, so a refusal part way through the table leaves AFrame as it was.
  QByteArray Out = AFrame;
  qToBigEndian<quint32>(ABytes, Out.data() + T + 10);
  qToBigEndian<quint32>(AFrames, Out.data() + T + 14);
  if (Entries > 0) {
    // The table spreads the audio frames; AFrames counts the header frame too.
    const quint64 Audio = AOffsets.size();
    // This is a ceiling division. 1000 audio frames over 100 entries gives 10 per entry; 1001
    // gives 11, so entries from 91 on start at the audio end and come out 0.
    const quint64 PerEntry = (Audio + quint64(Entries) - 1) / quint64(Entries);
    if (PerEntry > 0xFFFF)
      return false;
    qToBigEndian<quint16>(quint16(std::max<quint64>(PerEntry, 1)), Out.data() + T + 24);
    for (int I = 0; I < Entries; ++I) {
      const quint64 A = std::min<quint64>(quint64(I) * PerEntry, AOffsets.size());
      const quint64 B = std::min<quint64>(quint64(I + 1) * PerEntry, AOffsets.size());
      const quint64 From = A < AOffsets.size() ? AOffsets[A] : AAudioEnd;
      const quint64 To = B < AOffsets.size() ? AOffsets[B] : AAudioEnd;
      const quint64 Value = (To - From) / quint64(Scale);
      // A value too wide for Size bytes refuses the patch; for example, 70000 does not fit 2-byte
      // entries.
      if (Size < 4 && Value >> (8 * Size))
        return false;
      for (int K = 0; K < Size; ++K)
        Out[T + 26 + I * Size + K] = char((Value >> (8 * (Size - 1 - K))) & 0xFF);
    }
  }
  AFrame = Out;
  return true;
}

// Copies in chunks of at most 1 MiB and folds each chunk into *ACRC when one is given, so one CRC
// runs across all audio pieces in write order. An empty read or a short write fails.
bool CopyRange(QIODevice &AIn, QIODevice &AOut, qint64 AFrom, qint64 ALength, quint16 *ACRC) {
  if (!AIn.seek(AFrom))
    return false;
  QByteArray Buffer;
  while (ALength > 0) {
    Buffer = AIn.read(std::min<qint64>(ALength, 1 << 20));
    if (Buffer.isEmpty())
      return false;
    if (ACRC)
      *ACRC = TPMKMPEGInfoFrame::CRC16(reinterpret_cast<const quint8 *>(Buffer.constData()), Buffer.size(), *ACRC);
    if (AOut.write(Buffer) != Buffer.size())
      return false;
    ALength -= Buffer.size();
  }
  return true;
}

} // namespace

// Truncated sets both DamagedFrames and VBRHeader; a null file gets an empty set.
TMPEGRepairSet TMPEGRepair::Needed(const TMPEGNode &ANode) {
  TMPEGRepairSet R;
  if (ANode.NullFile)
    return R;
  R.LeadingJunk = ANode.IllegalStartData;
  R.TrailingJunk = ANode.TrailingJunk;
  R.DamagedFrames = ANode.DamagedStretches > 0 || ANode.SyncErrors > 0 || ANode.Truncated;
  R.VBRHeader = ANode.VBRCountMismatch || ANode.BrokenXINGHeader || ANode.CBRButVBR || ANode.IsVBRButNotDetected ||
                ANode.Truncated;
  R.BadTags = ANode.BadAPE || ANode.BadLyrics3;
  return R;
}

// Exceptions from loading become the error text and a false result. When both an APE and a Lyrics3
// block are bad, only the APE start is recorded.
bool TMPEGRepair::Locate(const QString &AFilename, TMPEGRepairPlace &APlace, QString *AError) {
  try {
    TPMKAudioFile Audio;
    const TMPEGFileFacts F = TMPEGFileFacts::Load(Audio, AFilename);
    APlace = {};
    APlace.AudioStart = F.AudioStart;
    APlace.AudioEnd = F.AudioEnd;
    if (F.BadAPE) {
      APlace.BadTag = true;
      APlace.BadTagStart = F.BadAPEStart;
    } else if (F.BadLyrics3) {
      APlace.BadTag = true;
      APlace.BadTagStart = F.BadLyrics3Start;
    }
    return true;
  } catch (const std::exception &E) {
    SetError(AError, QString::fromLocal8Bit(E.what()));
    return false;
  }
}

bool TMPEGRepair::RepairStream(QIODevice &AIn, QIODevice &AOut, const TMPEGRepairPlace &APlace,
                               const TMPEGRepairSet &ARepairs, QStringList &ADone, QString *AError) {
  ADone.clear();
  const qint64 Size = AIn.size();
  // Clamping keeps every range inside the input. An AudioStart of 500 in a 300-byte input becomes
  // 300, and AudioEnd is then 300 as well.
  const qint64 AudioStart = std::clamp<qint64>(APlace.AudioStart, 0, Size);
  const qint64 AudioEnd = std::clamp<qint64>(APlace.AudioEnd, AudioStart, Size);
  qint64 StreamEnd = AudioEnd;
  // A damaged tag with a known start inside the audio ends the frame map there; with -1 the stream
  // runs to AudioEnd.
  if (APlace.BadTag && APlace.BadTagStart >= AudioStart && APlace.BadTagStart < AudioEnd)
    StreamEnd = APlace.BadTagStart;
  TMPEGFrameMap Map;
  if (!Map.Build(AIn, AudioStart, StreamEnd)) {
    SetError(AError, QStringLiteral("no MPEG audio frames found"));
    return false;
  }
  // A damaged tag whose start is unknown lies in the bytes behind the last frame.
  const bool StripTag = ARepairs.BadTags && APlace.BadTag;
  // Dropping damaged frames keeps whole frames only, so leading and trailing junk go with them. A
  // bad tag with an unknown start sits in the trailing bytes, so stripping it drops those bytes.
  const bool DropLead = ARepairs.LeadingJunk || ARepairs.DamagedFrames;
  const bool DropTrail = ARepairs.TrailingJunk || ARepairs.DamagedFrames || (StripTag && StreamEnd == AudioEnd);

  TPieces Out;
  // Everything in front of AudioStart is kept unchanged, so the audio starts at the same offset in
  // the output.
  Out.Copy(0, AudioStart, false);
  // First is the header frame when there is one, otherwise the first audio frame.
  const qint64 First = Map.Frames.front().Offset;
  if (!DropLead)
    Out.Copy(AudioStart, First - AudioStart, false);
  else if (First > AudioStart)
    ADone.append(QStringLiteral("Removed %1 leading bytes").arg(First - AudioStart));

  // The audio frames, with their offsets from the first one as they will lie in the output.
  const size_t From = size_t(Map.FirstAudioIndex());
  // Offsets[k] is audio frame k's distance from the end of the header frame (or from the first
  // frame), counting kept gaps. The header length is added later to measure them from the header's
  // start.
  const size_t Audio = Map.Frames.size() - From;
  std::vector<quint64> Offsets;
  Offsets.reserve(Audio);
  QByteArray Header;
  if (Map.HasHeaderFrame) {
    if (!AIn.seek(Map.Frames.front().Offset)) {
      SetError(AError, QStringLiteral("cannot read the file"));
      return false;
    }
    Header = AIn.read(Map.Frames.front().Length);
  }
  // The header piece is always added, empty when there is no header frame, so a made Info frame
  // can be placed into it later.
  const size_t HeaderPiece = Out.Made(Header);
  quint64 Rel = 0, AudioBytes = 0;
  qint64 Previous = Map.HasHeaderFrame ? Map.Frames.front().Offset + Map.Frames.front().Length : First;
  for (size_t I = From; I < Map.Frames.size(); ++I) {
    const TMPEGMapFrame &F = Map.Frames[I];
    if (!ARepairs.DamagedFrames) {
      // Damage between frames stays where it is.
      Out.Copy(Previous, F.Offset - Previous, true);
      Rel += quint64(F.Offset - Previous);
    }
    Offsets.push_back(Rel);
    Out.Copy(F.Offset, F.Length, true);
    Rel += F.Length;
    AudioBytes += F.Length;
    Previous = F.Offset + F.Length;
  }
  // AudioSpan includes kept gaps, while AudioBytes counts frames only. Two 418-byte frames with a
  // kept 10-byte gap give AudioSpan 846 and AudioBytes 836.
  const quint64 AudioSpan = Rel;
  if (ARepairs.DamagedFrames) {
    qint64 Count = 0, Bytes = 0;
    for (const TMPEGStretch &S : Map.Stretches)
      if (S.Kind == TMPEGStretchKind::skInner) {
        ++Count;
        Bytes += S.Length;
      }
    if (Count > 0)
      ADone.append(QStringLiteral("Dropped %1 damaged stretches (%2 bytes)").arg(Count).arg(Bytes));
  }
  const qint64 Last = Map.LastFrameEnd();
  // Tags behind the last frame that the audio file object did not take in stay.
  qint64 TagsAt = StreamEnd;
  // With several tag stretches, the last one listed sets TagsAt.
  for (const TMPEGStretch &S : Map.Stretches)
    if (S.Kind == TMPEGStretchKind::skTags)
      TagsAt = S.Offset;
  if (!DropTrail) {
    Out.Copy(Last, TagsAt - Last, false);
  } else if (TagsAt > Last) {
    const bool Cut = Map.CountOf(TMPEGStretchKind::skCutFrame) > 0;
    ADone.append(Cut ? QStringLiteral("Dropped the last frame, cut short, and %1 bytes behind the last whole frame")
                           .arg(TagsAt - Last)
                     : QStringLiteral("Removed %1 trailing bytes").arg(TagsAt - Last));
  }
  Out.Copy(TagsAt, StreamEnd - TagsAt, false);
  // A damaged tag whose start is known goes as a whole; one whose start is not went with the
  // bytes behind the last frame.
  if (StripTag && StreamEnd < AudioEnd)
    ADone.append(QStringLiteral("Removed the damaged tag block (%1 bytes)").arg(AudioEnd - StreamEnd));
  else
    Out.Copy(StreamEnd, AudioEnd - StreamEnd, false);
  // The trailing tags the audio file object recognised are copied unchanged.
  Out.Copy(AudioEnd, Size - AudioEnd, false);

  // The header frame: kept, rewritten with the true counts, or made.
  const quint32 Frames = quint32(Audio);
  // A new header frame of the stream's layout; its length does not depend on the counts, so a
  // second pass with the length of the first one gives the true byte count and table.
  auto MakeHeader = [&](quint64 AGuess) {
    QByteArray Made;
    quint64 Length = AGuess;
    // Runs at most two builds. With a guess of 0 and a first build of 417 bytes, the second pass
    // shifts every offset by 417 and counts 417 plus the audio bytes. A build whose size equals
    // the guess stops at once.
    for (int Pass = 0; Pass < 2; ++Pass) {
      std::vector<quint64> Shifted(Offsets.size());
      for (size_t I = 0; I < Offsets.size(); ++I)
        Shifted[I] = Offsets[I] + Length;
      Made = TPMKMPEGInfoFrame::Build(Map.FirstAudioHeader.data(), Frames, quint32(Length + AudioBytes),
                                      TPMKMPEGInfoFrame::SeekTable(Shifted, Length + AudioSpan), Map.VaryingBitrate);
      if (Made.isEmpty() || quint64(Made.size()) == Length)
        break;
      Length = quint64(Made.size());
    }
    return Made;
  };
  bool PatchLater = false;
  bool HeaderChanged = false;
  bool HeaderAdded = false;
  if (Map.HasHeaderFrame) {
    // The header frame counts its own bytes as well as the audio frames.
    const quint64 TrueBytes = quint64(Header.size()) + AudioBytes;
    const bool Wrong = !Map.HeaderHasFrames || !Map.HeaderHasBytes || Map.HeaderMisplaced ||
                       Map.HeaderFrames != Frames || Map.HeaderBytes != TrueBytes;
    // Dropped stretches move the frames the seek table points at.
    const bool Moved = ARepairs.DamagedFrames && Map.CountOf(TMPEGStretchKind::skInner) > 0;
    // Any repair leaves a file whose header tells the truth about it.
    HeaderChanged = (ARepairs.VBRHeader && (Wrong || Moved)) || (!ADone.isEmpty() && (Wrong || Moved));
    if (HeaderChanged) {
      if (Map.HeaderIsVBRI) {
        // A VBRI count includes the header frame itself, hence Frames + 1. If the table cannot
        // hold the stream, a new header is built at the old frame's length.
        if (!PatchVBRI(Header, Frames + 1, quint32(TrueBytes), Offsets, AudioSpan))
          Header.clear();
      } else if (!Map.HeaderMisplaced && Map.HeaderHasFrames && Map.HeaderHasBytes) {
        PatchLater = true; // the LAME tag's music checksum needs the audio written first
      } else {
        Header.clear();
      }
      if (Header.isEmpty()) {
        Header = MakeHeader(Map.Frames.front().Length);
        if (Header.isEmpty()) {
          SetError(AError, QStringLiteral("the VBR header of this stream cannot be rewritten"));
          return false;
        }
      }
      // Bytes and Length are set together so the piece writes the frame. Under PatchLater these
      // are still the original bytes.
      Out.List()[HeaderPiece].Bytes = Header;
      Out.List()[HeaderPiece].Length = Header.size();
      ADone.append(QStringLiteral("Rewrote the VBR header: %1 frames, %2 bytes")
                       .arg(Frames)
                       .arg(quint64(Header.size()) + AudioBytes));
    }
  } else if (ARepairs.VBRHeader && Map.LayerIII) {
    Header = MakeHeader(0);
    if (Header.isEmpty()) {
      SetError(AError, QStringLiteral("no Info frame fits this stream"));
      return false;
    }
    HeaderAdded = true;
    Out.List()[HeaderPiece].Bytes = Header;
    Out.List()[HeaderPiece].Length = Header.size();
    ADone.append(
        QStringLiteral("Added an Info frame: %1 frames, %2 bytes").arg(Frames).arg(Header.size() + AudioBytes));
  } else if (ARepairs.VBRHeader && ADone.isEmpty() && !ARepairs.LeadingJunk && !ARepairs.TrailingJunk &&
             !ARepairs.DamagedFrames && !ARepairs.BadTags) {
    SetError(AError, QStringLiteral("an Info frame is only added to a layer III stream"));
    return false;
  }
  // No change is needed, so AOut is left untouched.
  if (ADone.isEmpty())
    return true;

  // Out it goes.
  quint16 MusicCRC = 0;
  qint64 HeaderAt = -1;
  for (size_t I = 0; I < Out.List().size(); ++I) {
    const TPiece &P = Out.List()[I];
    if (I == HeaderPiece)
      HeaderAt = AOut.pos();
    // Made pieces and the header piece are written as bytes, the header even when empty. Input
    // ranges are copied, and only Audio pieces feed the CRC.
    if (!P.Bytes.isEmpty() || I == HeaderPiece) {
      if (AOut.write(P.Bytes) != P.Bytes.size()) {
        SetError(AError, QStringLiteral("cannot write the repaired file"));
        return false;
      }
    } else if (!CopyRange(AIn, AOut, P.From, P.Length, P.Audio ? &MusicCRC : nullptr)) {
      SetError(AError, QStringLiteral("cannot copy the audio into the repaired file"));
      return false;
    }
  }
  // MusicCRC now covers every audio byte written. The patched frame goes back over its old place
  // at HeaderAt, and the position returns to the end.
  if (PatchLater) {
    const quint64 TrueBytes = quint64(Header.size()) + AudioBytes;
    std::vector<quint64> Shifted(Offsets.size());
    for (size_t I = 0; I < Offsets.size(); ++I)
      Shifted[I] = Offsets[I] + quint64(Header.size());
    if (!TPMKMPEGInfoFrame::Patch(Header, Map.HeaderTagOffset, Frames, quint32(TrueBytes),
                                  TPMKMPEGInfoFrame::SeekTable(Shifted, quint64(Header.size()) + AudioSpan),
                                  MusicCRC) ||
        !AOut.seek(HeaderAt) || AOut.write(Header) != Header.size() || !AOut.seek(AOut.size())) {
      SetError(AError, QStringLiteral("cannot rewrite the VBR header"));
      return false;
    }
  }

  // Walked again: the frames that were kept are all there, and nothing damaged was left that
  // was meant to go.
  const qint64 Tail = (Size - AudioEnd) + ((!StripTag || StreamEnd == AudioEnd) ? AudioEnd - StreamEnd : 0);
  TMPEGFrameMap Check;
  const bool Built = Check.Build(AOut, AudioStart, AOut.size() - Tail);
  // The output must have the same audio frame count, and a header frame exactly when one was
  // written. If damage was to go, none may remain. A changed or added header must carry the new
  // counts.
  bool Sound = Built && Check.AudioFrames() == Frames && Check.HasHeaderFrame == !Header.isEmpty();
  if (Sound && ARepairs.DamagedFrames)
    Sound = Check.DamageCount() == 0;
  if (Sound && (HeaderChanged || HeaderAdded))
    Sound = Check.HeaderFrames == Frames && Check.HeaderBytes == quint64(Header.size()) + AudioBytes;
  if (!Sound) {
    SetError(AError, QStringLiteral("the repaired stream did not check out"));
    return false;
  }
  return true;
}

// QFileInfo::exists follows links, so a dangling link is caught by isSymLink. The names tried are
// name.bak, then name.1.bak, name.2.bak and so on.
QString TMPEGRepair::BackupName(const QString &AFilename) {
  QString Name = AFilename + QStringLiteral(".bak");
  for (int I = 1; QFileInfo::exists(Name) || QFileInfo(Name).isSymLink(); ++I)
    Name = AFilename + QStringLiteral(".%1.bak").arg(I);
  return Name;
}

// The order is locate, open the replacement, repair into it, back up, then commit. On every
// failure Done is cleared, so the outcome never lists changes that were not made.
TMPEGRepairOutcome TMPEGRepair::RepairFile(const QString &AFilename, const TMPEGRepairSet &ARepairs, bool ABackup) {
  TMPEGRepairOutcome R;
  TMPEGRepairPlace Place;
  if (!Locate(AFilename, Place, &R.Error))
    return R;
  TSWSafeReplace Replace(AFilename);
  if (!Replace.Open(&R.Error))
    return R;
  QFile In;
  if (!TSWFileChecks::OpenForReading(In, Replace.Target(), &R.Error))
    return R;
  R.OldSize = In.size();
  if (!RepairStream(In, Replace.File(), Place, ARepairs, R.Done, &R.Error)) {
    R.Done.clear();
    Replace.Discard();
    return R;
  }
  if (R.Done.isEmpty()) {
    Replace.Discard();
    R.Ok = true;
    R.NewSize = R.OldSize;
    return R;
  }
  R.NewSize = Replace.File().size();
  if (ABackup) {
    const QString Backup = BackupName(Replace.Target());
    if (!QFile::copy(Replace.Target(), Backup)) {
      R.Error = QStringLiteral("cannot make the backup copy %1").arg(TSWFileNames::Shown(Backup));
      R.Done.clear();
      Replace.Discard();
      return R;
    }
    R.BackupName = Backup;
  }
  // Closed before Commit, so no handle on the target stays open while it is replaced.
  In.close();
  // When Commit fails the original still stands, so the fresh backup is removed.
  if (!Replace.Commit(&R.Error)) {
    R.Done.clear();
    if (!R.BackupName.isEmpty())
      QFile::remove(R.BackupName);
    R.BackupName.clear();
    return R;
  }
  R.Ok = true;
  return R;
}
