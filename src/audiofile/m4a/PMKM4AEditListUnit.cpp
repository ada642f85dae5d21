#include "PMKM4AEditListUnit.h"

#include "PMKM4AFileUnit.h"
#include "PMKM4AMovieTreeUnit.h"

#include <QFile>

#include <algorithm>

namespace {

using M4AMovieTree::Box;
using M4AMovieTree::Child;
using M4AMovieTree::FullBody;
using M4AMovieTree::Get;
using M4AMovieTree::Leaf;
using M4AMovieTree::Put;
using M4AMovieTree::PutAt;

bool Fail(QString *AError, const QString &AText) {
  if (AError)
    *AError = AText;
  return false;
}

// "mvhd" and "tkhd" start alike: version and flags, creation and modification time, AMiddle bytes
// (the time scale; the track number and a reserved word), the duration. Version 1 holds the
// times and the duration in 64 bits; a duration that needs them turns a version 0 atom into one.
bool SetDuration(QByteArray &ABody, int AMiddle, quint64 AValue) {
  const int Version = int(Get(ABody, 0, 1));
  if (Version > 1 || ABody.size() < (Version == 0 ? 16 + AMiddle : 28 + AMiddle))
    return false;
  if (Version == 0 && AValue > 0xFFFFFFFFu) {
    QByteArray Wide = FullBody(1, quint32(Get(ABody, 1, 3)));
    Put(Wide, Get(ABody, 4, 4), 8);
    Put(Wide, Get(ABody, 8, 4), 8);
    Wide.append(ABody.mid(12, AMiddle));
    Put(Wide, 0, 8);
    Wide.append(ABody.mid(16 + AMiddle));
    ABody = Wide;
  }
  if (Get(ABody, 0, 1) == 0)
    PutAt(ABody, 12 + AMiddle, AValue, 4);
  else
    PutAt(ABody, 20 + AMiddle, AValue, 8);
  return true;
}

} // namespace

bool TM4AEditList::Read(QIODevice &AFile, std::vector<TM4AEdit> &AEdits) {
  AEdits.clear();
  TM4AFile File;
  TM4ANode Movie;
  if (!M4AMovieTree::ReadMovie(AFile, File, Movie, nullptr) || File.Damaged())
    return false;
  TM4ANode *Track = M4AMovieTree::SoundTrack(Movie);
  TM4ANode *MovieHeader = Child(Movie, "mvhd");
  TM4ANode *List = Track ? M4AMovieTree::Path(*Track, {"edts", "elst"}) : nullptr;
  if (!Track || !MovieHeader || !List)
    return false;
  const quint64 MovieScale = M4AMovieTree::VersionedField(MovieHeader->Body, 12, 20, 4);
  const quint64 MediaScale = M4AMovieTree::MediaTimeScale(*Track);
  const QByteArray &Body = List->Body;
  if (MovieScale == 0 || MediaScale == 0 || Body.size() < 8 || Get(Body, 0, 1) > 1)
    return false;
  const int Width = Get(Body, 0, 1) == 1 ? 8 : 4;
  const qsizetype EntrySize = 2 * Width + 4;
  const quint64 Count = Get(Body, 4, 4);
  if (Count > quint64((Body.size() - 8) / EntrySize))
    return false;
  for (quint64 I = 0; I < Count; ++I) {
    const qsizetype At = 8 + qsizetype(I) * EntrySize;
    const quint64 Duration = Get(Body, At, Width);
    const quint64 Raw = Get(Body, At + Width, Width);
    const qint64 MediaTime = Width == 4 ? qint64(qint32(quint32(Raw))) : qint64(Raw);
    if (MediaTime < 0)
      continue;
    // A zero duration is written for "the rest of the media" (fragmented files).
    const quint64 Scaled = Duration == 0 || Duration > (1ull << 48)
                               ? ~quint64(0)
                               : quint64(static_cast<unsigned __int128>(Duration) * MediaScale / MovieScale);
    AEdits.push_back(TM4AEdit{MediaTime, Scaled});
  }
  return true;
}

bool TM4AEditList::Rewrite(QIODevice &AFile, const std::vector<TM4AEdit> &AEdits, qint64 &ANewSize, QString *AError) {
  ANewSize = AFile.size();
  // Bounds that keep every sum far from overflowing.
  constexpr quint64 MaxDuration = 1ull << 48;
  if (AEdits.empty() || AEdits.size() > 0xFFFFu)
    return Fail(AError, QStringLiteral("No edit list to write"));
  quint64 Total = 0;
  bool Wide = false;
  for (const TM4AEdit &E : AEdits) {
    if (E.MediaTime < 0 || quint64(E.MediaTime) > MaxDuration || E.Duration == 0 || E.Duration > MaxDuration)
      return Fail(AError, QStringLiteral("An edit is out of range"));
    Total += E.Duration;
    Wide = Wide || E.Duration > 0xFFFFFFFFu || E.MediaTime > 0x7FFFFFFF;
  }

  TM4AFile File;
  TM4ANode Movie;
  QString Error;
  if (!M4AMovieTree::ReadMovie(AFile, File, Movie, &Error))
    return Fail(AError, Error);
  const TM4AAtom *Old = File.MovieAtom();
  // Growing the movie atom in place moves nothing else only when it is the last atom.
  if (File.Damaged() || File.Fragmented() || Old->End() != quint64(AFile.size()) ||
      !File.MOOVAtomAppearsAfterMDATAtom())
    return Fail(AError, QStringLiteral("The movie atom is not the file's last atom behind its media data"));
  const auto Tracks =
      std::count_if(Movie.Children.begin(), Movie.Children.end(), [](const TM4ANode &C) { return C.Name == "trak"; });
  TM4ANode *Track = M4AMovieTree::SoundTrack(Movie);
  if (Tracks != 1 || !Track)
    return Fail(AError, QStringLiteral("The file does not hold exactly one sound track"));
  TM4ANode *MovieHeader = Child(Movie, "mvhd");
  TM4ANode *TrackHeader = Child(*Track, "tkhd");
  if (!MovieHeader || !TrackHeader)
    return Fail(AError, QStringLiteral("The file's headers are missing"));
  // Edit durations count in the movie's time scale and media times in the track's: one scale
  // keeps the samples exact.
  const quint64 Scale = M4AMovieTree::VersionedField(MovieHeader->Body, 12, 20, 4);
  if (Scale == 0 || Scale != M4AMovieTree::MediaTimeScale(*Track))
    return Fail(AError, QStringLiteral("The movie's time scale is not its sound track's"));
  if (!SetDuration(MovieHeader->Body, 4, Total) || !SetDuration(TrackHeader->Body, 8, Total))
    return Fail(AError, QStringLiteral("The file's headers are damaged"));

  // Media rate 1.0: the segment plays at normal speed.
  QByteArray List = FullBody(Wide ? 1 : 0, 0);
  Put(List, AEdits.size(), 4);
  for (const TM4AEdit &E : AEdits) {
    Put(List, E.Duration, Wide ? 8 : 4);
    Put(List, quint64(E.MediaTime), Wide ? 8 : 4);
    Put(List, 0x10000, 4);
  }
  TM4ANode Edits = Box("edts", {Leaf("elst", List)});
  const auto Existing =
      std::find_if(Track->Children.begin(), Track->Children.end(), [](const TM4ANode &C) { return C.Name == "edts"; });
  if (Existing != Track->Children.end()) {
    *Existing = std::move(Edits);
  } else {
    // Its place is right behind the track header.
    const auto Header = std::find_if(Track->Children.begin(), Track->Children.end(),
                                     [](const TM4ANode &C) { return C.Name == "tkhd"; });
    Track->Children.insert(Header + 1, std::move(Edits));
  }

  const QByteArray NewMovie = M4AMovieTree::Serialize(Movie);
  if (!AFile.seek(qint64(Old->Offset())) || AFile.write(NewMovie) != NewMovie.size())
    return Fail(AError, QStringLiteral("Error writing the movie atom: %1").arg(AFile.errorString()));
  ANewSize = qint64(Old->Offset()) + NewMovie.size();
  return true;
}

bool TM4AEditList::Write(const QString &AFilename, const std::vector<TM4AEdit> &AEdits, QString *AError) {
  // A file the program has just written for itself: changed in place.
  QFile F(AFilename);
  if (!F.open(QIODevice::ReadWrite))
    return Fail(AError, QStringLiteral("Cannot open %1: %2").arg(AFilename, F.errorString()));
  qint64 Size = 0;
  if (!Rewrite(F, AEdits, Size, AError))
    return false;
  if (!F.resize(Size) || !F.flush())
    return Fail(AError, QStringLiteral("Error writing %1: %2").arg(AFilename, F.errorString()));
  // Read back: a sound tree whose movie lasts what the edits add up to.
  TM4AFile Check;
  TM4ANode Movie;
  quint64 Total = 0;
  for (const TM4AEdit &E : AEdits)
    Total += E.Duration;
  TM4ANode *Header = nullptr;
  if (!M4AMovieTree::ReadMovie(F, Check, Movie, nullptr) || Check.Damaged() || !(Header = Child(Movie, "mvhd")) ||
      M4AMovieTree::VersionedField(Header->Body, 16, 24, Get(Header->Body, 0, 1) == 0 ? 4 : 8) != Total)
    return Fail(AError, QStringLiteral("%1 did not read back as written").arg(AFilename));
  return true;
}
