// Fills the join list model from 2,000 and 20,000 tagged MP3 files in nested album folders, as
// "Add Folders" does: the folder scan, then the files read into rows (tags, stream properties and
// the decoder's length) on one thread and on several, then the whole load as the window runs it,
// with the longest pause of the event loop meanwhile.
//
//   list_bench [COUNT...] [--threads N] [--keep DIR]
#include "JoinListLoaderUnit.h"
#include "JoinListModelUnit.h"
#include "PMKAudioFileID3v2TagUnit.h"
#include "PMKAudioFileID3v2TextFrameUnit.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

namespace {

QTextStream Out(stdout);

// MPEG 1 layer III, 128 kbit/s, 44100 Hz, mono: 40 frames of silence (about one second).
QByteArray SilentFrames() {
  const QByteArray Frame = QByteArray("\xFF\xFB\x90\xC4", 4) + QByteArray(417 - 4, '\0');
  QByteArray Data;
  for (int I = 0; I < 40; ++I)
    Data += Frame;
  return Data;
}

QByteArray MakeFile(int AIndex, const QByteArray &AAudio) {
  TPMKAudioFileID3v2TagClass Tag;
  const auto Text = [&](const char *AKey, const QString &AValue) {
    Tag.AddTagItem(std::make_unique<TPMKID3v2TextField>(AKey, AValue));
  };
  Text("TIT2", QStringLiteral("Song number %1").arg(AIndex % 20 + 1));
  Text("TPE1", QStringLiteral("Artist %1").arg(AIndex / 200));
  Text("TALB", QStringLiteral("Album %1").arg(AIndex / 20));
  Text("TRCK", QStringLiteral("%1/20").arg(AIndex % 20 + 1));
  Text("TCON", QStringLiteral("Rock"));
  Text("TYER", QStringLiteral("%1").arg(1970 + AIndex % 50));
  Tag.SetPaddingSize(512);
  return Tag.SaveToBytes() + AAudio;
}

// Artist folders of album folders of 20 tracks: "Artist 3/Album 61 (CD 2)/07 Song.mp3".
bool MakeTree(const QString &ARoot, int ACount) {
  const QByteArray Audio = SilentFrames();
  for (int I = 0; I < ACount; ++I) {
    const QString Folder = ARoot + QStringLiteral("/Artist %1/Album %2 (CD %3)").arg(I / 200).arg(I / 20).arg(I / 20 % 2 + 1);
    if (I % 20 == 0 && !QDir().mkpath(Folder))
      return false;
    QFile F(Folder + QStringLiteral("/%1 Song.mp3").arg(I % 20 + 1, 2, 10, QLatin1Char('0')));
    if (!F.open(QIODevice::WriteOnly) || F.write(MakeFile(I, Audio)) < 0)
      return false;
  }
  return true;
}

double Seconds(const QElapsedTimer &AClock) { return double(AClock.nsecsElapsed()) / 1e9; }

void Run(const QString &ARoot, int ACount, int AThreads) {
  const std::vector<TJoinListSource> Sources{{ARoot, TJoinListSource::TKind::skTree, QStringLiteral("*.MP3;")}};
  QElapsedTimer Clock;
  Clock.start();
  const QStringList Files = TJoinListLoader::CollectFiles(Sources, nullptr);
  const double Scan = Seconds(Clock);
  if (Files.size() != ACount) {
    Out << "  the scan found " << Files.size() << " files instead of " << ACount << Qt::endl;
    return;
  }
  Out << QStringLiteral("  folder scan                      %1 s").arg(Scan, 6, 'f', 3) << Qt::endl;

  for (const int Threads : {1, AThreads}) {
    qsizetype Rows = 0, Problems = 0;
    Clock.restart();
    TJoinListLoader::ReadRows(Files, Threads, nullptr, [&](std::vector<TJoinListRow> &&ABatch) {
      Rows += qsizetype(ABatch.size());
      for (const TJoinListRow &R : ABatch)
        Problems += R.Problem != TRowProblem::rpNone || R.Title.isEmpty() || R.LengthSeconds <= 0;
    });
    Out << QStringLiteral("  rows read on %1 thread(s)         %2 s  (%3 files/s)")
               .arg(Threads)
               .arg(Seconds(Clock), 6, 'f', 3)
               .arg(double(Rows) / Seconds(Clock), 0, 'f', 0);
    if (Problems > 0 || Rows != ACount)
      Out << "  -- " << Rows << " rows, " << Problems << " incomplete";
    Out << Qt::endl;
  }

  // The window's way: a loader feeding the model while the event loop runs; a 10 ms timer
  // measures the longest time the loop was kept from running.
  TJoinListModel Model;
  TJoinListLoader Loader;
  Loader.SetThreadCount(AThreads);
  QObject::connect(&Loader, &TJoinListLoader::RowsReady,
                   [&Model](const std::vector<TJoinListRow> &ARows) { Model.AddRows(ARows); });
  QEventLoop Loop;
  QObject::connect(&Loader, &TJoinListLoader::Finished, &Loop, &QEventLoop::quit);
  QTimer Tick;
  Tick.setInterval(10);
  QElapsedTimer Gap;
  qint64 LongestGap = 0;
  QObject::connect(&Tick, &QTimer::timeout, [&] {
    LongestGap = std::max(LongestGap, Gap.elapsed());
    Gap.restart();
  });
  Clock.restart();
  Gap.start();
  Tick.start();
  Loader.Start(Sources);
  Loop.exec();
  Tick.stop();
  Out << QStringLiteral("  listed with tag columns          %1 s  (%2 rows, event loop paused at most %3 ms)")
             .arg(Seconds(Clock), 6, 'f', 3)
             .arg(Model.Count())
             .arg(LongestGap)
      << Qt::endl;
}

} // namespace

int main(int argc, char *argv[]) {
  QCoreApplication App(argc, argv);
  QList<int> Counts;
  int Threads = std::max(2, QThread::idealThreadCount());
  QString Keep;
  const QStringList Args = App.arguments().mid(1);
  for (qsizetype I = 0; I < Args.size(); ++I) {
    if (Args[I] == QLatin1String("--threads") && I + 1 < Args.size())
      Threads = Args[++I].toInt();
    else if (Args[I] == QLatin1String("--keep") && I + 1 < Args.size())
      Keep = Args[++I];
    else if (Args[I].toInt() > 0)
      Counts.append(Args[I].toInt());
  }
  if (Counts.isEmpty())
    Counts = {2000, 20000};
  Out << "Join list fill: " << QThread::idealThreadCount() << " processor(s), reading on " << Threads
      << " threads; the files sit in the page cache (written just before, or read by an earlier run)." << Qt::endl;
  for (const int Count : Counts) {
    QTemporaryDir Temp;
    // --keep DIR reuses (or makes once) DIR/<count> instead of a temporary tree.
    const QString Root = Keep.isEmpty() ? Temp.path() : Keep + QStringLiteral("/%1").arg(Count);
    if (!QFileInfo::exists(Root)) {
      Out << Count << " files: writing..." << Qt::endl;
      if (!MakeTree(Root, Count)) {
        Out << "could not write the test files in " << Root << Qt::endl;
        return 1;
      }
    } else if (Keep.isEmpty() && !MakeTree(Root, Count)) {
      Out << "could not write the test files in " << Root << Qt::endl;
      return 1;
    }
    Out << Count << " files:" << Qt::endl;
    Run(Root, Count, Threads);
  }
  return 0;
}
