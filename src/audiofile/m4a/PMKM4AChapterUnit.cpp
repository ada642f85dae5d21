/*
 * Reads and writes the chapters of an MPEG-4 file. Read loads the movie atom as a TM4ANode tree.
 * It takes chapters from a text track that the sound track's "tref/chap" names, decoding a title
 * from each sample, and falls back to a "udta/chpl" list. Rewrite removes every chapter list,
 * reference and referenced text track, then adds a new text track with its reference and a new
 * list. It shifts the chunk offsets behind the movie atom by the change in its size and writes:
 * bytes before the movie, the new movie, the rest of the source, and an "mdat" of titles. The
 * output is read back and refused if its titles differ; Write runs Rewrite through
 * TM4ATagWriter::ReplaceFile.
 */
#include "PMKM4AChapterUnit.h"

#include "M4AHelperUnit.h"
#include "PMKM4AFileUnit.h"
#include "PMKM4AMovieTreeUnit.h"
#include "PMKM4ATagWriterUnit.h"
#include "SWSafeFileUnit.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <functional>

namespace {

// Bounds for what a chapter track may claim.
constexpr quint64 MaxChapterSamples = 100000;
// A sample shorter than 2 bytes or longer than this is not read, so that chapter gets an empty
// title.
constexpr quint64 MaxTitleBytes = 4096;

// It always returns false, so a caller can return its result directly.
bool Fail(QString *AError, const QString &AText) {
  if (AError)
    *AError = AText;
  return false;
}

// ---------------------------------------------------------------- the movie atom as a tree

using TNode = TM4ANode;
using M4AMovieTree::Box;
using M4AMovieTree::Child;
using M4AMovieTree::FullBody;
using M4AMovieTree::Get;
using M4AMovieTree::Handler;
using M4AMovieTree::Leaf;
using M4AMovieTree::MediaTimeScale;
using M4AMovieTree::Path;
using M4AMovieTree::Put;
using M4AMovieTree::PutAt;
using M4AMovieTree::ReadMovie;
using M4AMovieTree::Serialize;
using M4AMovieTree::SoundTrack;
using M4AMovieTree::TrackID;
using M4AMovieTree::VersionedField;

// The "chap" body is a row of 32-bit track IDs, and trailing bytes short of 4 are ignored. The
// result is empty when there is no "tref/chap".
std::vector<quint32> ChapterRefs(TNode &ATrak) {
  std::vector<quint32> Ids;
  if (const TNode *C = Path(ATrak, {"tref", "chap"}))
    for (qsizetype I = 0; I + 4 <= C->Body.size(); I += 4)
      Ids.push_back(quint32(Get(C->Body, I, 4)));
  return Ids;
}

// The chunk offsets of one "stco" or "co64" body.
std::vector<quint64> ChunkOffsets(const TNode &ATable) {
  // co64 entries take 8 bytes and stco entries 4. The count sits at byte 4, behind the version and
  // flags, and the entries start at byte 8.
  const int Width = ATable.Name == "co64" ? 8 : 4;
  const quint64 Count = Get(ATable.Body, 4, 4);
  std::vector<quint64> Entries;
  // For example, a 20-byte stco body holds (20 - 8) / 4 = 3 entries, so a stated count of 4 yields
  // none.
  if (Count > quint64(std::max<qsizetype>(0, ATable.Body.size() - 8)) / quint64(Width))
    return Entries; // cut short: nothing trusted
  for (quint64 I = 0; I < Count; ++I)
    Entries.push_back(Get(ATable.Body, qsizetype(8 + I * quint64(Width)), Width));
  return Entries;
}

// When a table holds both, stco is used.
TNode *ChunkTable(TNode &ATrak) {
  TNode *Stbl = Path(ATrak, {"mdia", "minf", "stbl"});
  if (!Stbl)
    return nullptr;
  if (TNode *T = Child(*Stbl, "stco"))
    return T;
  return Child(*Stbl, "co64");
}

// The walk is depth-first and includes ANode itself, so every chunk offset table in the movie is
// visited once.
void ForEachTable(TNode &ANode, const std::function<void(TNode &)> &AVisit) {
  if (ANode.Name == "stco" || ANode.Name == "co64")
    AVisit(ANode);
  for (TNode &C : ANode.Children)
    ForEachTable(C, AVisit);
}

// ---------------------------------------------------------------- reading

QString DecodeTitle(QByteArrayView AText) {
  // A UTF-16 byte order mark chooses the decoder and is stripped; text without one is read as
  // UTF-8.
  if (AText.size() >= 2 && quint8(AText[0]) == 0xFE && quint8(AText[1]) == 0xFF)
    return QStringDecoder(QStringDecoder::Utf16BE).decode(AText.sliced(2));
  if (AText.size() >= 2 && quint8(AText[0]) == 0xFF && quint8(AText[1]) == 0xFE)
    return QStringDecoder(QStringDecoder::Utf16LE).decode(AText.sliced(2));
  return QString::fromUtf8(AText);
}

// The samples of a text track: each a 16-bit length and the title.
TPMKChapterList ReadChapterTrack(QIODevice &AStream, TNode &ATrak) {
  TNode *Stbl = Path(ATrak, {"mdia", "minf", "stbl"});
  TNode *Stts = Stbl ? Child(*Stbl, "stts") : nullptr;
  TNode *Stsz = Stbl ? Child(*Stbl, "stsz") : nullptr;
  TNode *Stsc = Stbl ? Child(*Stbl, "stsc") : nullptr;
  TNode *Table = ChunkTable(ATrak);
  const quint32 Scale = MediaTimeScale(ATrak);
  // All three sample tables, a chunk table and a nonzero time scale are needed, or the track
  // yields no chapters.
  if (!Stts || !Stsz || !Stsc || !Table || Scale == 0)
    return {};
  // Sample times.
  std::vector<std::pair<quint64, quint64>> Times; // start, duration in the track's scale
  quint64 Time = 0;
  // stts holds (count, delta) pairs from byte 8, and each pair expands to count samples of that
  // duration.
  const quint64 TimeEntries = Get(Stts->Body, 4, 4);
  // The test 16 + I * 8 <= size checks that entry I's 8 bytes lie inside the body.
  for (quint64 I = 0; I < TimeEntries && qsizetype(16 + I * 8) <= Stts->Body.size(); ++I) {
    const quint64 Count = Get(Stts->Body, qsizetype(8 + I * 8), 4);
    const quint64 Delta = Get(Stts->Body, qsizetype(12 + I * 8), 4);
    // Capping at MaxChapterSamples bounds the memory a huge stated count could take.
    for (quint64 K = 0; K < Count && Times.size() < MaxChapterSamples; ++K) {
      Times.emplace_back(Time, Delta);
      Time += Delta;
    }
  }
  // Sample sizes.
  const quint64 FixedSize = Get(Stsz->Body, 4, 4);
  // Limiting SampleCount to the timed samples keeps Times[Sample] in range below.
  const quint64 SampleCount = std::min<quint64>(Get(Stsz->Body, 8, 4), Times.size());
  auto SizeOf = [&](quint64 AIndex) -> quint64 {
    // A nonzero fixed size means every sample has it and no per-sample table is read.
    return FixedSize ? FixedSize : Get(Stsz->Body, qsizetype(12 + AIndex * 4), 4);
  };
  // The per-sample table must hold SampleCount 4-byte entries from byte 12, or the track is
  // rejected.
  if (!FixedSize && quint64(Stsz->Body.size()) < 12 + SampleCount * 4)
    return {};
  // Samples in chunks.
  const std::vector<quint64> Chunks = ChunkOffsets(*Table);
  // stsc holds 12-byte runs from byte 8: first chunk (1-based), samples per chunk, description
  // index.
  const quint64 RunCount = Get(Stsc->Body, 4, 4);
  TPMKChapterList Result;
  quint64 Sample = 0;
  for (quint64 R = 0; R < RunCount && qsizetype(20 + R * 12) <= Stsc->Body.size() && Sample < SampleCount; ++R) {
    const quint64 First = Get(Stsc->Body, qsizetype(8 + R * 12), 4);
    const quint64 PerChunk = Get(Stsc->Body, qsizetype(12 + R * 12), 4);
    // A run lasts until the next run's first chunk; the last run reaches the last chunk,
    // Chunks.size() + 1 being its exclusive end.
    const quint64 Next = R + 1 < RunCount && qsizetype(32 + R * 12) <= Stsc->Body.size()
                             ? Get(Stsc->Body, qsizetype(20 + R * 12), 4)
                             : quint64(Chunks.size()) + 1;
    // A first chunk of 0 would index before the offset table, and 0 samples per chunk would stall
    // the walk; either rejects the track.
    if (First == 0 || PerChunk == 0)
      return {};
    // The bound on Chunks.size() means an empty or cut offset table gives no chapters from these
    // runs.
    for (quint64 C = First; C < Next && C <= Chunks.size() && Sample < SampleCount; ++C) {
      // Samples in a chunk lie back to back, so each starts where the previous one ended.
      quint64 At = Chunks[C - 1];
      for (quint64 K = 0; K < PerChunk && Sample < SampleCount; ++K, ++Sample) {
        const quint64 Size = SizeOf(Sample);
        QByteArray Bytes;
        // A sample that cannot be read still yields a chapter with its times and an empty title.
        if (Size >= 2 && Size <= MaxTitleBytes && AStream.seek(qint64(At)))
          Bytes = AStream.read(qint64(Size));
        // The stated length is cut to the bytes actually read behind the 2-byte prefix: a prefix
        // of 50 with 30 bytes read gives 28.
        const quint64 Length = std::min<quint64>(Get(Bytes, 0, 2), quint64(std::max<qsizetype>(0, Bytes.size() - 2)));
        TPMKChapter Ch;
        // The 128-bit product cannot overflow; a start of 90000 in a scale of 1000 is 90 seconds
        // in ticks.
        Ch.Start = qint64(__int128(Times[Sample].first) * TPMKChapter::TicksPerSecond / Scale);
        Ch.End = qint64(__int128(Times[Sample].first + Times[Sample].second) * TPMKChapter::TicksPerSecond / Scale);
        Ch.Title = DecodeTitle(QByteArrayView(Bytes).sliced(std::min<qsizetype>(2, Bytes.size()), qsizetype(Length)));
        Result.push_back(Ch);
        At += Size;
      }
    }
  }
  return Result;
}

TPMKChapterList ReadChapterList(const TNode &AList) {
  const QByteArray &B = AList.Body;
  // The count is one byte, and each entry is an 8-byte start, a 1-byte length and the title.
  qsizetype Pos = B.isEmpty() || B[0] == 0 ? 4 : 8; // version 1 has four more bytes
  const quint64 Count = Get(B, Pos, 1);
  ++Pos;
  TPMKChapterList Result;
  // The loop stops once the 9 bytes for another entry's start and length are missing.
  for (quint64 I = 0; I < Count && Pos + 9 <= B.size(); ++I) {
    TPMKChapter C;
    C.Start = qint64(Get(B, Pos, 8));
    const qsizetype Length = qsizetype(Get(B, Pos + 8, 1));
    Pos += 9;
    // A title is cut to the bytes left; Pos may then pass the end, which ends the loop.
    C.Title = QString::fromUtf8(QByteArrayView(B).sliced(Pos, std::min(Length, B.size() - Pos)));
    Pos += Length;
    Result.push_back(C);
  }
  return Result;
}

// The first "trak" with that ID wins.
TNode *TrackByID(TNode &AMovie, quint32 AID) {
  for (TNode &C : AMovie.Children)
    if (C.Name == "trak" && TrackID(C) == AID)
      return &C;
  return nullptr;
}

// ---------------------------------------------------------------- writing

// A title as the chapter list holds it: UTF-8 of at most 255 bytes, never cut inside a character.
QByteArray ListTitle(const QString &ATitle) {
  QByteArray T = ATitle.toUtf8();
  if (T.size() > 255) {
    qsizetype N = 255;
    // Continuation bytes look like 10xxxxxx, so stepping back over them lands on the start of a
    // character. A 3-byte character at bytes 254 to 256 leaves 254 bytes.
    while (N > 0 && (quint8(T[N]) & 0xC0) == 0x80)
      --N;
    T.truncate(N);
  }
  return T;
}

TNode ChapterList(const TPMKChapterList &AChapters) {
  // These are version 1 and the 4 zero bytes behind it, matching the 8-byte offset ReadChapterList
  // uses for version 1.
  QByteArray B = FullBody(1, 0);
  Put(B, 0, 4);
  // The count is a single byte, so the list holds at most MaxListChapters.
  const size_t Count = std::min<size_t>(AChapters.size(), TM4AChapters::MaxListChapters);
  Put(B, Count, 1);
  for (size_t I = 0; I < Count; ++I) {
    // Negative starts are written as 0, in the ticks the reader takes back unchanged.
    Put(B, quint64(std::max<qint64>(0, AChapters[I].Start)), 8);
    const QByteArray T = ListTitle(AChapters[I].Title);
    Put(B, quint64(T.size()), 1);
    B.append(T);
  }
  return Leaf("chpl", B);
}

// The chapter track's samples: a 16-bit length, the UTF-8 title, and the atom that says UTF-8.
QByteArray TitleSample(const QString &ATitle) {
  // The length field has 16 bits, so the title is cut to 65535 bytes. The reader takes only the
  // counted bytes and ignores the "encd" atom behind them.
  QByteArray T = ATitle.toUtf8().left(0xFFFF);
  QByteArray S;
  Put(S, quint64(T.size()), 2);
  S.append(T);
  Put(S, 12, 4);
  S.append("encd");
  Put(S, 0x100, 4);
  return S;
}

// ASizes has one size per chapter. All samples sit in one chunk at ADataAt; Rewrite passes 0 and
// patches the offset later.
TNode ChapterTrack(quint32 AID, quint32 AScale, quint32 AMovieScale, const TPMKChapterList &AChapters,
                   const std::vector<quint64> &ASizes, quint64 ADataAt) {
  // Sample times: the track runs from 0, each chapter to the next one's start.
  std::vector<quint64> Starts;
  for (const TPMKChapter &C : AChapters)
    Starts.push_back(quint64(std::max<qint64>(0, TPMKChapter::ToScale(C.Start, AScale))));
  // The first sample starts at 0, so any time before the first chapter belongs to it.
  Starts.front() = 0;
  // EndTime lies at least one unit past the last start, so the last sample lasts at least 1.
  const quint64 EndTime = std::max<quint64>(
      Starts.back() + 1, quint64(std::max<qint64>(0, TPMKChapter::ToScale(AChapters.back().End, AScale))));
  QByteArray Stts = FullBody(0, 0);
  Put(Stts, AChapters.size(), 4);
  for (size_t I = 0; I < Starts.size(); ++I) {
    const quint64 Next = I + 1 < Starts.size() ? Starts[I + 1] : EndTime;
    Put(Stts, 1, 4);
    // Each sample lasts until the next start. Starts out of order give 1: starts 0, 3000 and 2000
    // give 3000, then 1, then EndTime - 2000.
    Put(Stts, std::clamp<quint64>(Next > Starts[I] ? Next - Starts[I] : 1, 1, 0xFFFFFFFFu), 4);
  }
  QByteArray Stsz = FullBody(0, 0);
  // A fixed size of 0 means the per-sample sizes follow.
  Put(Stsz, 0, 4);
  Put(Stsz, ASizes.size(), 4);
  for (const quint64 S : ASizes)
    Put(Stsz, S, 4);
  QByteArray Stsc = FullBody(0, 0);
  // There is a single run: from chunk 1, every sample in that chunk, description 1.
  Put(Stsc, 1, 4);
  Put(Stsc, 1, 4);
  Put(Stsc, ASizes.size(), 4);
  Put(Stsc, 1, 4);
  // With ADataAt 0, as Rewrite passes it, this is always a 4-byte stco.
  const bool Wide = ADataAt > 0xFFFFFFFFu;
  QByteArray Offsets = FullBody(0, 0);
  Put(Offsets, 1, 4);
  Put(Offsets, ADataAt, Wide ? 8 : 4);
  // A QuickTime text sample description: display flags, justification, colours, text box, font.
  QByteArray Description = FullBody(0, 0);
  Put(Description, 1, 4);
  QByteArray Entry(6, '\0');
  Put(Entry, 1, 2);
  Entry.append(QByteArray(7, '\0') + QByteArray(1, '\1') + QByteArray(35, '\0'));
  QByteArray EntryAtom;
  Put(EntryAtom, quint64(Entry.size()) + 8, 4);
  EntryAtom.append("text");
  Description.append(EntryAtom + Entry);

  // The track duration in the movie's scale; a scale of 0 is taken as 1.
  const quint64 MovieDuration = quint64(__int128(EndTime) * AMovieScale / std::max<quint32>(1, AScale));
  QByteArray Tkhd = FullBody(0, 0x2); // in the movie, not enabled: a player shows no text
  Put(Tkhd, 0, 4);
  Put(Tkhd, 0, 4);
  Put(Tkhd, AID, 4);
  Put(Tkhd, 0, 4);
  Put(Tkhd, std::min<quint64>(MovieDuration, 0xFFFFFFFFu), 4);
  Tkhd.append(QByteArray(16, '\0')); // reserved, layer, group, volume, reserved
  for (const quint32 M : {0x10000u, 0u, 0u, 0u, 0x10000u, 0u, 0u, 0u, 0x40000000u})
    Put(Tkhd, M, 4);
  Put(Tkhd, 0, 8); // width, height
  QByteArray Mdhd = FullBody(0, 0);
  Put(Mdhd, 0, 8);
  Put(Mdhd, AScale, 4);
  Put(Mdhd, std::min<quint64>(EndTime, 0xFFFFFFFFu), 4);
  Put(Mdhd, 0x55C4, 2); // "und"
  Put(Mdhd, 0, 2);
  QByteArray Hdlr = FullBody(0, 0);
  Put(Hdlr, 0, 4);
  Hdlr.append("text");
  Hdlr.append(QByteArray(12, '\0'));
  // The 9 bytes include the terminating NUL.
  Hdlr.append("Chapters", 9);
  QByteArray Gmin = FullBody(0, 0);
  for (const quint32 V : {0x40u, 0x8000u, 0x8000u, 0x8000u, 0u, 0u})
    Put(Gmin, V, 2);
  QByteArray Text;
  Put(Text, 1, 2);
  for (const quint32 V : {0u, 0u, 0u, 1u, 0u, 0u, 0u, 0x4000u})
    Put(Text, V, 4);
  Put(Text, 0, 2);
  QByteArray Dref = FullBody(0, 0);
  Put(Dref, 1, 4);
  Put(Dref, 12, 4);
  Dref.append("url ");
  Put(Dref, 1, 4); // the data is in this file

  // The finished track is tkhd, then mdia holding mdhd, hdlr and minf; minf holds gmhd, dinf and
  // the sample tables.
  return Box("trak",
             {Leaf("tkhd", Tkhd),
              Box("mdia", {Leaf("mdhd", Mdhd), Leaf("hdlr", Hdlr),
                           Box("minf", {Leaf("gmhd", Serialize(Leaf("gmin", Gmin)) + Serialize(Leaf("text", Text))),
                                        Box("dinf", {Leaf("dref", Dref)}),
                                        Box("stbl", {Leaf("stsd", Description), Leaf("stts", Stts), Leaf("stsc", Stsc),
                                                     Leaf("stsz", Stsz), Leaf(Wide ? "co64" : "stco", Offsets)})})})});
}

} // namespace

// The first referenced text track with at least one chapter wins; the chpl list is used only when
// none has any.
TPMKChapterList TM4AChapters::Read(QIODevice &AStream) {
  TM4AFile File;
  TNode Movie;
  if (!ReadMovie(AStream, File, Movie, nullptr))
    return {};
  if (TNode *Sound = SoundTrack(Movie))
    for (const quint32 Id : ChapterRefs(*Sound))
      if (TNode *Track = TrackByID(Movie, Id); Track && Handler(*Track) == "text") {
        TPMKChapterList L = ReadChapterTrack(AStream, *Track);
        if (!L.empty())
          return L;
      }
  if (TNode *List = Path(Movie, {"udta", "chpl"})) {
    TPMKChapterList L = ReadChapterList(*List);
    // The list has starts only: each chapter ends where the next begins, the last with the movie.
    const qint64 MovieEnd = File.Duration() > 0 ? qint64(File.Duration()) * TPMKChapter::TicksPerSecond : 0;
    // The last chapter ends with the movie, but never before its own start.
    for (size_t I = 0; I < L.size(); ++I)
      L[I].End = I + 1 < L.size() ? L[I + 1].Start : std::max(L[I].Start, MovieEnd);
    return L;
  }
  return {};
}

TPMKChapterList TM4AChapters::Read(const QString &AFilename) {
  TSWReadFile F;
  if (!TSWFileChecks::OpenForReading(F, AFilename, nullptr))
    return {};
  return Read(F);
}

bool TM4AChapters::Write(const QString &AFilename, const TPMKChapterList &AChapters, QString *AError) {
  return TM4ATagWriter::ReplaceFile(
      AFilename,
      [&](QIODevice &ASource, QIODevice &ADest, QString *ARewriteError) {
        return Rewrite(ASource, ADest, AChapters, ARewriteError);
      },
      AError);
}

bool TM4AChapters::Rewrite(QIODevice &ASource, QIODevice &ADest, const TPMKChapterList &AChapters, QString *AError) {
  QIODevice &Source = ASource;
  QIODevice &Dest = ADest;
  QString Error;
  const auto Refuse = [&](const QString &AText) { return Fail(AError, AText); };
  TM4AFile File;
  // Chunk offset tables are loaded too, since the checks below look into File.
  File.SetLoadSTCO(true);
  TNode Movie;
  if (!ReadMovie(Source, File, Movie, &Error))
    return Refuse(Error);
  if (File.Fragmented())
    return Refuse(QStringLiteral("The file is fragmented; the offsets of its fragments are not adjusted"));
  if (File.Damaged())
    return Refuse(QStringLiteral("The file's atom structure is damaged"));
  if (!TM4ATagWriter::OffsetsAccountedFor(File, &Error))
    return Refuse(Error);
  TNode *Sound = SoundTrack(Movie);
  if (!Sound)
    return Refuse(QStringLiteral("The file has no sound track"));
  const TM4AAtom *OldMovie = File.MovieAtom();

  // Away with the chapters there are: the list, the references and the text tracks they name.
  std::vector<quint32> OldIds;
  // References from every track count, not only the sound track's.
  for (TNode &T : Movie.Children)
    if (T.Name == "trak")
      for (const quint32 Id : ChapterRefs(T))
        OldIds.push_back(Id);
  std::vector<quint64> OldChapterData;
  // The removed tracks' chunk offsets are kept to decide below whether their title data can go.
  std::erase_if(Movie.Children, [&](TNode &T) {
    if (T.Name != "trak" || Handler(T) != "text" || std::find(OldIds.begin(), OldIds.end(), TrackID(T)) == OldIds.end())
      return false;
    if (TNode *Table = ChunkTable(T))
      for (const quint64 E : ChunkOffsets(*Table))
        OldChapterData.push_back(E);
    return true;
  });
  // "chap" goes from every reference atom, and a "tref" left empty goes too.
  for (TNode &T : Movie.Children)
    if (TNode *Ref = T.Name == "trak" ? Child(T, "tref") : nullptr) {
      std::erase_if(Ref->Children, [](const TNode &C) { return C.Name == "chap"; });
      if (Ref->Children.empty())
        std::erase_if(T.Children, [](const TNode &C) { return C.Name == "tref"; });
    }
  if (TNode *UserData = Child(Movie, "udta"))
    std::erase_if(UserData->Children, [](const TNode &C) { return C.Name == "chpl"; });

  // The old titles' own "mdat" at the end of the file goes when nothing else points into it.
  quint64 SourceEnd = quint64(Source.size());
  const TM4AAtom *Last = nullptr;
  // Last is the top-level atom that starts latest in the file.
  for (int I = 0; I < File.AtomCount(); ++I)
    if (File.Atom(I)->ParentID() < 0 && (!Last || File.Atom(I)->Offset() > Last->Offset()))
      Last = File.Atom(I);
  // The old title "mdat" is dropped only when it is last, lies behind the movie, holds every old
  // title chunk, and no remaining table points into it. Copying then stops at its offset.
  if (Last && Last->Name() == "mdat" && Last->Offset() >= OldMovie->End() && !OldChapterData.empty()) {
    bool OnlyTitles = std::all_of(OldChapterData.begin(), OldChapterData.end(),
                                  [&](quint64 E) { return E >= Last->Offset() && E < Last->End(); });
    ForEachTable(Movie, [&](TNode &T) {
      for (const quint64 E : ChunkOffsets(T))
        OnlyTitles = OnlyTitles && !(E >= Last->Offset() && E < Last->End());
    });
    if (OnlyTitles)
      SourceEnd = Last->Offset();
  }
  // A last atom that reaches "to the end" would take in the titles behind it: it gets its size.
  qint64 SizeFieldAt = -1;
  // The movie atom is rebuilt anyway, so only another last atom needs this. Its size field has 4
  // bytes, so anything larger is refused.
  if (!AChapters.empty() && Last && Last != OldMovie && Last->SizeForm() == TM4ASizeForm::sfToEnd &&
      Last->Offset() < SourceEnd) {
    if (Last->End() - Last->Offset() > 0xFFFFFFFFu)
      return Refuse(QStringLiteral("The last atom reaches to the end of the file and is too large to be given a size"));
    SizeFieldAt = qint64(Last->Offset());
  }

  QByteArray Titles;
  TNode *NewTrack = nullptr;
  if (!AChapters.empty()) {
    TNode *Header = Child(Movie, "mvhd");
    if (!Header || Header->Body.size() < 100)
      return Refuse(QStringLiteral("The file's movie header is damaged"));
    // The next track ID is the last 4 bytes of mvhd; the new ID is the larger of it and every
    // existing ID plus 1.
    quint32 NewId = quint32(Get(Header->Body, Header->Body.size() - 4, 4));
    for (TNode &T : Movie.Children)
      if (T.Name == "trak")
        NewId = std::max(NewId, TrackID(T) + 1);
    // The stored next ID is NewId + 1, so 0xFFFFFFFF would wrap; 0 is not taken as an ID.
    if (NewId == 0 || NewId == 0xFFFFFFFFu)
      return Refuse(QStringLiteral("The file has no room for another track"));
    PutAt(Header->Body, Header->Body.size() - 4, NewId + 1, 4);
    // The movie time scale sits at byte 12 in version 0 and at byte 20 in version 1.
    const quint32 MovieScale = quint32(VersionedField(Header->Body, 12, 20, 4));
    // The chapter track uses the sound track's media scale, or 1000 when that is 0.
    const quint32 Scale = MediaTimeScale(*Sound) ? MediaTimeScale(*Sound) : 1000;
    std::vector<quint64> Sizes;
    for (const TPMKChapter &C : AChapters) {
      const QByteArray S = TitleSample(C.Title);
      Sizes.push_back(quint64(S.size()));
      Titles.append(S);
    }
    // The reference goes in first: adding atoms to the movie moves its tracks in memory.
    TNode Reference = Box("tref", {Leaf("chap", QByteArray())});
    Put(Reference.Children.front().Body, NewId, 4);
    const auto Media =
        std::find_if(Sound->Children.begin(), Sound->Children.end(), [](const TNode &C) { return C.Name == "mdia"; });
    // The reference goes before the sound track's "mdia".
    Sound->Children.insert(Media, std::move(Reference));
    // Adding a track below may reallocate Movie.Children, which would leave Sound dangling.
    Sound = nullptr;
    // The chunk offset is filled in below, once the new movie atom's size is known.
    Movie.Children.push_back(ChapterTrack(NewId, Scale, MovieScale ? MovieScale : Scale, AChapters, Sizes, 0));
    TNode *UserData = Child(Movie, "udta");
    if (!UserData) {
      Movie.Children.push_back(Box("udta", {}));
      UserData = &Movie.Children.back();
    }
    UserData->Children.push_back(ChapterList(AChapters));
    // The track is looked up only after the last addition to the movie, so the pointer stays
    // valid.
    NewTrack = TrackByID(Movie, NewId);
  }

  // Every chunk offset behind the old movie atom moves with the data.
  const quint64 MovieStart = OldMovie->Offset();
  const quint64 MovieEnd = OldMovie->End();
  // Patching offsets in place never changes a table's length, so this size change holds for the
  // final movie.
  const qint64 Delta = qint64(Serialize(Movie).size()) - qint64(MovieEnd - MovieStart);
  bool Moved = true;
  ForEachTable(Movie, [&](TNode &T) {
    // The new track's offset is set apart below, and the first failure stops all further moves.
    if (!Moved || (NewTrack && &T == ChunkTable(*NewTrack)))
      return;
    std::vector<quint64> Entries = ChunkOffsets(T);
    const int Width = T.Name == "co64" ? 8 : 4;
    for (size_t I = 0; I < Entries.size() && Moved; ++I) {
      // MoveChunkOffset shifts an entry behind the old movie by Delta and reports in Error when it
      // cannot.
      Moved = TM4ATagWriter::MoveChunkOffset(Entries[I], MovieStart, MovieEnd, Delta, Width, &Error);
      PutAt(T.Body, qsizetype(8 + I * size_t(Width)), Entries[I], Width);
    }
  });
  if (!Moved)
    return Refuse(Error);
  // The titles follow the copied source, shifted by Delta, behind an 8-byte "mdat" header. A
  // SourceEnd of 5,000,000 and a Delta of +600 give 5,000,608.
  const quint64 TitlesAt = quint64(qint64(SourceEnd) + Delta) + 8;
  if (NewTrack) {
    TNode *Table = ChunkTable(*NewTrack);
    if (TitlesAt > 0xFFFFFFFFu)
      return Refuse(QStringLiteral("The chapter titles would lie beyond what a 32-bit chunk offset reaches"));
    PutAt(Table->Body, 8, TitlesAt, 4);
  }
  const QByteArray NewMovie = Serialize(Movie);

  // Bytes are copied in pieces of at most 1 MiB; a short read or write fails the copy.
  const auto Copy = [&](quint64 AFrom, quint64 ATo) {
    if (!Source.seek(qint64(AFrom)))
      return false;
    for (quint64 Pos = AFrom; Pos < ATo;) {
      const qint64 N = qint64(std::min<quint64>(ATo - Pos, 1 << 20));
      const QByteArray Buffer = Source.read(N);
      if (Buffer.size() != N || Dest.write(Buffer) != N)
        return false;
      Pos += quint64(N);
    }
    return true;
  };
  QByteArray TitleAtom;
  // With no chapters there is no title atom, so Rewrite only removes the old chapters.
  if (!Titles.isEmpty()) {
    Put(TitleAtom, quint64(Titles.size()) + 8, 4);
    TitleAtom.append("mdat");
    TitleAtom.append(Titles);
  }
  // The order of these steps is the one the offsets above assume.
  if (!Dest.seek(0) || !Copy(0, MovieStart) || Dest.write(NewMovie) != NewMovie.size() ||
      !Copy(MovieEnd, std::max(MovieEnd, SourceEnd)) || Dest.write(TitleAtom) != TitleAtom.size())
    return Refuse(QStringLiteral("Error writing the new file: %1").arg(Dest.errorString()));
  if (SizeFieldAt >= 0) {
    QByteArray Size;
    // The atom's current extent replaces its "to the end" size, so it no longer takes in the
    // titles.
    Put(Size, Last->End() - Last->Offset(), 4);
    // A size field behind the old movie has moved by Delta.
    const qint64 At = SizeFieldAt >= qint64(MovieEnd) ? SizeFieldAt + Delta : SizeFieldAt;
    if (!Dest.seek(At) || Dest.write(Size) != 4)
      return Refuse(QStringLiteral("Error writing the new file: %1").arg(Dest.errorString()));
  }

  // Read back: a sound tree and the chapters meant.
  TM4AFile Check;
  Check.SetLoadSTCO(true);
  // The check reads Dest back from its start, so Dest must be readable as well as writable.
  Check.LoadFromStream(Dest, QString(), 0);
  const TPMKChapterList Back = Read(Dest);
  bool Same = Check.Exists() && !Check.Damaged() && Back.size() == AChapters.size();
  for (size_t I = 0; Same && I < Back.size(); ++I)
    Same = Back[I].Title == QString::fromUtf8(AChapters[I].Title.toUtf8().left(0xFFFF));
  return Same || Refuse(QStringLiteral("The rewritten file did not read back as written"));
}
