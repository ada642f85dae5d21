// Reads the stream properties and attributes of 1000 tagged WMA files with our library and with
// TagLib, in the same run, and prints files per second for each. The files come from ffmpeg's
// wmav2 encoder and are tagged through our attribute manager.
#include "PMKAudioFileASFTagUnit.h"
#include "PMKAudioFileID3v2AttachedPictureFrameUnit.h"
#include "PMKAudioFileUnit.h"
#include "PMKAudioFileWMAFileUnit.h"
#include "WMAManagerManagedUnit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <taglib/asffile.h>
#include <taglib/asftag.h>

#include <limits>

namespace {

constexpr int FileCount = 1000;

// Example: 1000 files in 500 ms give 2000 files/s; a zero time gives 0.
double FilesPerSecond(qint64 ANanoseconds) { return ANanoseconds > 0 ? FileCount * 1e9 / double(ANanoseconds) : 0; }

// Reads the file through the attribute manager, sets eight text attributes and a picture of 4
// fixed bytes plus 4096 bytes of char(AIndex), then writes them into the same file; false if the
// read fails or ApplyChanges throws EPMKAudioFile.
bool Tag(const QString &AName, int AIndex) {
  TWMAManagerManaged M;
  if (!M.ReadFile(AName))
    return false;
  M.UpdateItem(QStringLiteral("Title"), QStringLiteral("Title number %1").arg(AIndex), false);
  M.UpdateItem(QStringLiteral("Author"), QStringLiteral("Artist %1").arg(AIndex % 37), false);
  M.UpdateItem(QStringLiteral("WM/AlbumTitle"), QStringLiteral("Album %1").arg(AIndex % 11), false);
  M.UpdateItem(QStringLiteral("WM/TrackNumber"), QStringLiteral("%1/20").arg(AIndex % 20 + 1), false);
  M.UpdateItem(QStringLiteral("WM/Genre"), QStringLiteral("Rock"), false);
  M.UpdateItem(QStringLiteral("WM/Year"), QStringLiteral("2001"), false);
  M.UpdateItem(QStringLiteral("Description"), QStringLiteral("A comment"), false);
  M.UpdateItem(QStringLiteral("WM/AlbumArtist"), QStringLiteral("Various"), false);
  TPMKID3v2AttachedPictureField Picture;
  Picture.SetMIMEType("image/jpeg");
  Picture.SetPictureType(3);
  Picture.SetData(QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(4096, char(AIndex)));
  M.AddPictureFromAPIC(Picture);
  try {
    M.ApplyChanges(AName);
  } catch (const EPMKAudioFile &) {
    return false;
  }
  return true;
}

} // namespace

int main(int argc, char *argv[]) {
  QCoreApplication App(argc, argv);
  QTemporaryDir Dir;
  const QString Source = Dir.filePath(QStringLiteral("source.wma"));
  // execute returns ffmpeg's exit code, or a negative value if it cannot start, so any nonzero
  // result stops the run. The source is a five-second 440 Hz stereo sine in wmav2 at 128k.
  if (QProcess::execute(QStringLiteral("ffmpeg"),
                        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                         QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=5"), QStringLiteral("-ac"),
                         QStringLiteral("2"), QStringLiteral("-c:a"), QStringLiteral("wmav2"), QStringLiteral("-b:a"),
                         QStringLiteral("128k"), Source}) != 0) {
    QTextStream(stderr) << "ffmpeg could not make the source file\n";
    return 1;
  }
  QStringList Names;
  for (int I = 0; I < FileCount; ++I) {
    const QString Name = Dir.filePath(QStringLiteral("file%1.wma").arg(I, 4, 10, QLatin1Char('0')));
    // Each file is a fresh copy of the source tagged with its own index; any failed copy or tag
    // ends the run before timing.
    if (!QFile::copy(Source, Name) || !Tag(Name, I))
      return 1;
    Names.append(Name);
  }
  // Each reader's sums collect over all five rounds and are printed so the reads feed the output;
  // the two figures are not compared.
  qint64 Ours = 0;
  qint64 Theirs = 0;
  qint64 BestOurs = std::numeric_limits<qint64>::max();
  qint64 BestTagLib = std::numeric_limits<qint64>::max();
  for (int Round = 0; Round < 5; ++Round) {
    QElapsedTimer T;
    T.start();
    for (const QString &Name : Names) {
      // The audio file object reads the stream properties and the attributes; the tag takes
      // them from the file class's attribute list.
      TPMKAudioFile F;
      F.LoadFromFile(Name);
      Ours += F.ActiveFileClass()->Duration() + F.ActiveFileClass()->Bitrate();
      // The cast is null when the active file class is not the WMA one, and then only duration and
      // bitrate count.
      if (const auto *W = dynamic_cast<const TPMKAudioFileWMAFile *>(F.ActiveFileClass())) {
        TPMKAudioFileASFTag Tag;
        Tag.LoadFromManager(W->WMAManager());
        Ours += Tag.PropertyGetter()->GetTitle().size() + Tag.PropertyGetter()->GetCurrentTrack();
        Ours += qint64(Tag.TagList().size()) + Tag.WMAIterator()->APICCount();
      }
    }
    BestOurs = std::min(BestOurs, T.nsecsElapsed());
    T.restart();
    for (const QString &Name : Names) {
      TagLib::ASF::File F(QFile::encodeName(Name).constData(), true, TagLib::AudioProperties::Average);
      if (const auto *P = F.audioProperties())
        Theirs += P->lengthInSeconds() + P->bitrate();
      if (TagLib::ASF::Tag *Tag = F.tag()) {
        Theirs += Tag->title().size() + Tag->track();
        Theirs += Tag->attributeListMap().size();
        if (Tag->contains("WM/Picture"))
          Theirs += Tag->attribute("WM/Picture").size();
      }
    }
    // Only each reader's fastest round is reported.
    BestTagLib = std::min(BestTagLib, T.nsecsElapsed());
  }
  QTextStream Out(stdout);
  Out << "Read stream properties and attributes of " << FileCount << " tagged WMA files (best of 5 rounds)\n";
  Out << "  Splicewell: " << qRound(FilesPerSecond(BestOurs)) << " files/s\n";
  Out << "  TagLib:     " << qRound(FilesPerSecond(BestTagLib)) << " files/s\n";
  Out << "  (checksums " << Ours << ", " << Theirs << ")\n";
  return 0;
}
