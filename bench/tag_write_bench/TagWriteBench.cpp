// Rewrites the tag of a 10 MB MP3 whose ID3v2 tag grows past its padding, the way a join tags
// its result (fields into an empty audio file object, cache files, the MPEG writer), and lets
// mutagen do the same to the same file in the same run. Each rewrite starts from a fresh copy
// of the file; only the rewrite itself is timed, mutagen's inside Python.
//
//   tag_write_bench [--rewrites N] [--dir FOLDER] [--python PATH]

#include "PMKAudioFileUnit.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtEndian>

#include <algorithm>
#include <unistd.h>
#include <numeric>
#include <vector>

namespace {

QTextStream Out(stdout);

constexpr qint64 TargetSize = 10LL * 1024 * 1024;
constexpr int FrameSize = 417; // MPEG 1 layer III, 128 kbit/s, 44100 Hz
constexpr quint32 OldPadding = 512;

// The Python half: the same rewrite with mutagen, timed with perf_counter; prints the times in
// milliseconds, the first (warm-up) one left out.
const char *const MutagenScript = R"PY(
import os, shutil, sys, time
from mutagen.mp3 import MP3
from mutagen.id3 import TIT2, TPE1, TALB, TCON, TYER, TRCK, COMM, USLT
template, work, count, lyrics_path = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
with open(lyrics_path, encoding="utf-8") as f:
    lyrics = f.read()
times = []
for i in range(count + 1):
    shutil.copyfile(template, work)
    # On disc like a user's file, and like the copy the other side starts from.
    fd = os.open(work, os.O_RDONLY)
    os.fdatasync(fd)
    os.close(fd)
    start = time.perf_counter()
    audio = MP3(work)
    if audio.tags is None:
        audio.add_tags()
    tags = audio.tags
    tags.setall("TIT2", [TIT2(encoding=0, text="New title %d" % i)])
    tags.setall("TPE1", [TPE1(encoding=0, text="New artist")])
    tags.setall("TALB", [TALB(encoding=0, text="New album")])
    tags.setall("TCON", [TCON(encoding=0, text="Rock")])
    tags.setall("TYER", [TYER(encoding=0, text="2024")])
    tags.setall("TRCK", [TRCK(encoding=0, text="7")])
    tags.setall("COMM", [COMM(encoding=0, lang="eng", desc="", text="A new comment")])
    tags.setall("USLT", [USLT(encoding=0, lang="eng", desc="", text=lyrics)])
    audio.save(v2_version=3, v1=1)
    times.append((time.perf_counter() - start) * 1000.0)
print(" ".join("%.4f" % t for t in times[1:]))
)PY";

QByteArray BigEndian(quint32 AValue) {
  char B[4];
  qToBigEndian(AValue, B);
  return QByteArray(B, 4);
}

// An ID3v2.3 tag with a few frames and little padding, a Xing frame, audio frames up to 10 MB
// and an ID3v1 tag.
QByteArray MakeFile() {
  TPMKAudioFileID3v2TagClass Tag;
  auto Text = [&](const char *AKey, const QString &AValue) {
    Tag.AddTagItem(std::make_unique<TPMKID3v2TextField>(AKey, AValue));
  };
  Text("TIT2", QStringLiteral("Old title"));
  Text("TPE1", QStringLiteral("Old artist"));
  Text("TALB", QStringLiteral("Old album"));
  Text("TRCK", QStringLiteral("1"));
  Tag.SetPaddingSize(OldPadding);
  QByteArray Data = Tag.SaveToBytes();
  const qint64 Frames = TargetSize / FrameSize + 1;
  const QByteArray Header("\xFF\xFB\x90\x00", 4);
  QByteArray Xing = Header + QByteArray(FrameSize - 4, '\0');
  const QByteArray X = QByteArray("Xing") + BigEndian(3) + BigEndian(quint32(Frames)) + BigEndian(quint32(Frames * FrameSize));
  Xing.replace(36, X.size(), X);
  Data.reserve(Data.size() + Frames * FrameSize + 128);
  Data += Xing;
  for (qint64 I = 1; I < Frames; ++I)
    Data += Header + QByteArray(FrameSize - 4, char(0x11 * (I % 15)));
  QByteArray V1("TAG");
  V1 += QByteArray("Old title").leftJustified(30, '\0') + QByteArray("Old artist").leftJustified(30, '\0') +
        QByteArray("Old album").leftJustified(30, '\0') + QByteArray("2001") + QByteArray(28, '\0') + '\0' +
        char(1) + char(17);
  return Data + V1;
}

QString MakeLyrics() {
  QString L;
  for (int I = 0; L.size() < 8000; ++I)
    L += QStringLiteral("Line %1 of a song that is long enough to need a bigger tag\n").arg(I);
  return L;
}

struct TLayout {
  qint64 AudioStart = 0, AudioEnd = 0;
  QString Title;
};

TLayout LayoutOf(const QString &AFile) {
  TPMKAudioFile F;
  F.LoadFromFile(AFile);
  return {F.AudioStartPosition(), F.AudioEndPosition(), F.Title()};
}

// What the tagging of a join's result does.
void RewriteOurs(const QString &AFile, const QString &ACacheBase, int AIndex, const QString &ALyrics) {
  TPMKAudioFile Fields;
  Fields.SetTitle(QStringLiteral("New title %1").arg(AIndex));
  Fields.SetArtist(QStringLiteral("New artist"));
  Fields.SetAlbum(QStringLiteral("New album"));
  Fields.SetGenre(QStringLiteral("Rock"));
  const TPMKAudioFileDateRecord Year{2024, 0, 0, 0, 0, 0};
  Fields.SetReleaseDate(Year);
  Fields.SetRecordingDate(Year);
  Fields.SetCurrentTrack(7);
  Fields.SetComment(QStringLiteral("A new comment"));
  Fields.SetLyrics(ALyrics);
  const QString ID3v2Cache = ACacheBase + QStringLiteral(".ID32");
  const QString ID3v1Cache = ACacheBase + QStringLiteral(".ID31");
  Fields.SaveID3v2CacheAsFile(ID3v2Cache, true);
  Fields.CopyID3v2ToID3v1(true);
  Fields.SaveID3v1CacheAsFile(ID3v1Cache, true, false);
  TPMKAudioFile Target;
  Target.LoadFromFile(AFile);
  Target.ApplyID3AndLyricsTagsToMPEGFile(AFile, ID3v2Cache, QString(), ID3v1Cache, false);
  QFile::remove(ID3v2Cache);
  QFile::remove(ID3v1Cache);
}

bool FreshCopy(const QString &ATemplate, const QString &AWork, const QDateTime &AModified) {
  QFile::remove(AWork);
  if (!QFile::copy(ATemplate, AWork))
    return false;
  QFile F(AWork);
  // On disc like a user's file, and like the copy mutagen starts from.
  return F.open(QIODevice::ReadWrite) && F.setFileTime(AModified, QFileDevice::FileModificationTime) &&
         ::fdatasync(F.handle()) == 0;
}

double Median(std::vector<double> AValues) {
  if (AValues.empty())
    return 0;
  std::sort(AValues.begin(), AValues.end());
  const size_t N = AValues.size();
  return N % 2 ? AValues[N / 2] : (AValues[N / 2 - 1] + AValues[N / 2]) / 2;
}

double Mean(const std::vector<double> &AValues) {
  return AValues.empty() ? 0 : std::accumulate(AValues.begin(), AValues.end(), 0.0) / double(AValues.size());
}

void PrintLine(const char *AName, const std::vector<double> &ATimes) {
  Out << "  " << AName << qSetRealNumberPrecision(2) << Qt::fixed << Median(ATimes) << " ms per rewrite (median; mean "
      << Mean(ATimes) << ", best " << *std::min_element(ATimes.begin(), ATimes.end()) << ")\n";
}

} // namespace

int main(int argc, char *argv[]) {
  QCoreApplication App(argc, argv);
  int Count = 20;
  QString Folder;
  QString Python = QStringLiteral("/usr/bin/python3");
  const QStringList Args = App.arguments();
  for (qsizetype I = 1; I + 1 < Args.size(); I += 2) {
    if (Args[I] == QLatin1String("--rewrites"))
      Count = qMax(1, Args[I + 1].toInt());
    else if (Args[I] == QLatin1String("--dir"))
      Folder = Args[I + 1];
    else if (Args[I] == QLatin1String("--python"))
      Python = Args[I + 1];
  }
  QTemporaryDir Temp(Folder.isEmpty() ? QDir::tempPath() + QStringLiteral("/tag_write_bench-XXXXXX")
                                      : Folder + QStringLiteral("/tag_write_bench-XXXXXX"));
  if (!Temp.isValid())
    return 1;
  const QString Template = Temp.filePath(QStringLiteral("template.mp3"));
  const QString Work = Temp.filePath(QStringLiteral("work.mp3"));
  const QString LyricsFile = Temp.filePath(QStringLiteral("lyrics.txt"));
  const QByteArray Original = MakeFile();
  const QString Lyrics = MakeLyrics();
  {
    QFile T(Template), L(LyricsFile);
    if (!T.open(QIODevice::WriteOnly) || T.write(Original) != Original.size() || !L.open(QIODevice::WriteOnly) ||
        L.write(Lyrics.toUtf8()) < 0)
      return 1;
  }
  const QDateTime Old = QDateTime::fromSecsSinceEpoch(1000000000);
  const TLayout Before = LayoutOf(Template);

  // Our rewrites and mutagen's take turns in rounds, so that a change in the machine's load
  // during the run falls on both. The first rewrite of each side is a warm-up and not counted.
  constexpr int Rounds = 4;
  std::vector<double> Ours, Mutagen;
  for (int Round = 0; Round < Rounds; ++Round) {
    const int InRound = Count / Rounds + (Round < Count % Rounds ? 1 : 0);
    for (int I = Round == 0 ? -1 : 0; I < InRound; ++I) {
      if (!FreshCopy(Template, Work, Old))
        return 1;
      QElapsedTimer T;
      T.start();
      RewriteOurs(Work, Temp.filePath(QStringLiteral("cache")), I, Lyrics);
      const double Ms = double(T.nsecsElapsed()) / 1e6;
      if (I >= 0) {
        Ours.push_back(Ms);
        continue;
      }
      // The warm-up is also the check that the rewrite did what is measured.
      const TLayout After = LayoutOf(Work);
      const QByteArray Written = [&] {
        QFile F(Work);
        return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
      }();
      if (After.AudioStart <= Before.AudioStart || After.Title != QStringLiteral("New title -1") ||
          Written.mid(After.AudioStart, After.AudioEnd - After.AudioStart) !=
              Original.mid(Before.AudioStart, Before.AudioEnd - Before.AudioStart) ||
          QFileInfo(Work).lastModified() != Old || QFileInfo::exists(Work + QLatin1Char('~'))) {
        Out << "our rewrite did not give the expected file\n";
        return 1;
      }
    }

    if (InRound == 0)
      continue;
    QProcess P;
    P.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    P.start(Python, {QStringLiteral("-c"), QString::fromUtf8(MutagenScript), Template, Work,
                     QString::number(InRound), LyricsFile});
    if (!P.waitForFinished(-1) || P.exitStatus() != QProcess::NormalExit || P.exitCode() != 0) {
      Out << "mutagen run failed (" << Python << ")\n";
      return 1;
    }
    for (const QByteArray &Part : P.readAllStandardOutput().trimmed().split(' ')) {
      bool Ok = false;
      Mutagen.push_back(Part.toDouble(&Ok));
      if (!Ok)
        return 1;
    }
    if (LayoutOf(Work).AudioStart <= Before.AudioStart)
      return 1;
  }

  Out << "Rewrite the tag of a " << Original.size() << "-byte MP3, ID3v2 growing from " << Before.AudioStart
      << " bytes past its padding (" << Count << " rewrites each in " << Rounds
      << " alternating rounds, fresh copy before each)\n";
  PrintLine("Splicewell: ", Ours);
  PrintLine("mutagen:    ", Mutagen);
  Out << "  ratio mutagen/Splicewell (median): " << qSetRealNumberPrecision(2) << Median(Mutagen) / Median(Ours)
      << "\n";
  return 0;
}
