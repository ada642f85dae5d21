// Reads the stream properties and tags of 1000 files each of WAVE, Musepack, WavPack and Monkey's
// Audio with our library and with TagLib, in the same run, and prints files per second for each.
// The compressed files come from the encoders the join runs (mpcenc, wavpack, jmac), each copy
// with a tag of its own.
#include "PMKAudioFileUnit.h"
#include "PMKWAVFileUnit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtEndian>

#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/infotag.h>
#include <taglib/mpcfile.h>
#include <taglib/wavfile.h>
#include <taglib/wavpackfile.h>

#include <functional>
#include <limits>

namespace {

constexpr int FileCount = 1000;
// Each format is timed this many times and only the fastest round is kept.
constexpr int Rounds = 5;

QByteArray U32(quint32 AValue) {
  char B[4];
  // RIFF sizes and fields are little-endian, so the value is written as its four low-first bytes.
  qToLittleEndian(AValue, B);
  return QByteArray(B, 4);
}

// One second of 16-bit stereo at 44.1 kHz: a canonical header and the samples.
QByteArray Pcm() {
  // 176400 bytes is one second: 44100 frames × 2 channels × 2 bytes; the pattern depends on the
  // index, so the samples are neither silent nor constant.
  QByteArray Samples(176400, Qt::Uninitialized);
  for (int I = 0; I < Samples.size(); ++I)
    Samples[I] = char((I * 37) ^ (I >> 7));
  // The RIFF size is 36 plus the data size, i.e. the file less its first 8 bytes: 4 for "WAVE", 24
  // for the fmt chunk, 8 for the data chunk header.
  return QByteArray("RIFF") + U32(36 + Samples.size()) + "WAVEfmt " + U32(16) + QByteArray("\x01\x00\x02\x00", 4) +
         U32(44100) + U32(176400) + QByteArray("\x04\x00\x10\x00", 4) + "data" + U32(Samples.size()) + Samples;
}

QByteArray WaveFile(const QByteArray &APcm, int AIndex) {
  TPMKWavTag Tag;
  // Values depend on the index, so every copy has its own tag; the moduli repeat, e.g. index 40
  // gives Artist 3, Album 7, track 1.
  Tag.SetContentByKey(QStringLiteral("INAM"), QStringLiteral("Title number %1").arg(AIndex));
  Tag.SetContentByKey(QStringLiteral("IART"), QStringLiteral("Artist %1").arg(AIndex % 37));
  Tag.SetContentByKey(QStringLiteral("IPRD"), QStringLiteral("Album %1").arg(AIndex % 11));
  Tag.SetContentByKey(QStringLiteral("ITRK"), QString::number(AIndex % 20 + 1));
  Tag.SetContentByKey(QStringLiteral("IGNR"), QStringLiteral("Rock"));
  Tag.SetContentByKey(QStringLiteral("ICRD"), QStringLiteral("2001"));
  Tag.SetContentByKey(QStringLiteral("ICMT"), QStringLiteral("A comment"));
  const QByteArray List = Tag.ListChunk();
  QByteArray File = APcm + List;
  // The RIFF size at offset 4 is rewritten to the new length less 8, so it also covers the LIST
  // chunk appended after the data.
  File.replace(4, 4, U32(quint32(File.size() - 8)));
  return File;
}

QByteArray APETagged(const QByteArray &AStream, int AIndex) {
  TPMKAPEv2Tag Tag;
  Tag.SetContentByKey(QStringLiteral("Title"), QStringLiteral("Title number %1").arg(AIndex));
  Tag.SetContentByKey(QStringLiteral("Artist"), QStringLiteral("Artist %1").arg(AIndex % 37));
  Tag.SetContentByKey(QStringLiteral("Album"), QStringLiteral("Album %1").arg(AIndex % 11));
  Tag.SetContentByKey(QStringLiteral("Track"), QStringLiteral("%1/20").arg(AIndex % 20 + 1));
  Tag.SetContentByKey(QStringLiteral("Genre"), QStringLiteral("Rock"));
  Tag.SetContentByKey(QStringLiteral("Year"), QStringLiteral("2001"));
  Tag.SetContentByKey(QStringLiteral("Comment"), QStringLiteral("A comment"));
  // The APEv2 tag bytes go after the whole encoded stream.
  return AStream + Tag.SaveToBytes();
}

// The source encoded by AProgram; empty when it is not there or failed.
QByteArray Encode(const QTemporaryDir &ADir, const QString &AProgram, QStringList AArguments, const QString &AOut) {
  // Without the program, an empty result makes main leave the format out.
  if (QStandardPaths::findExecutable(AProgram).isEmpty())
    return {};
  QProcess P;
  P.start(AProgram, AArguments);
  // 120000 ms is a two-minute limit; a program that fails to start also fails here.
  if (!P.waitForFinished(120000) || P.exitCode() != 0)
    return {};
  // The encoded audio is read from the output file the encoder wrote, named relative to ADir.
  QFile F(ADir.filePath(AOut));
  return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

// Pairs the generated files with two readers; each reader returns a sum of what it read, so the
// work cannot be dropped.
struct TFormat {
  QString Name;
  QStringList Files;
  std::function<qint64(const QString &)> Ours;
  std::function<qint64(const QString &)> TagLib;
};

qint64 OursAudioFile(const QString &AName) {
  TPMKAudioFile F;
  F.LoadFromFile(AName);
  // The format class the audio file object picked during the load supplies the stream properties;
  // its APEv2 tag supplies the title and item count.
  const TPMKAbstractFile *C = F.ActiveFileClass();
  return C->Duration() + C->SampleRate() + C->Channels() + F.APEv2Tag()->GetContentByKey(QStringLiteral("Title")).size() +
         qint64(F.APEv2Tag()->TagList().size());
}

// The WAVE file class and its tag on one open file, as the audio file object reads them.
qint64 OursWave(const QString &AName) {
  QFile F(AName);
  if (!F.open(QIODevice::ReadOnly))
    return 0;
  TPMKWAVFile W;
  // The WAVE class is loaded from the start of the open file; a nonzero LISTPosition afterwards
  // means it found a LIST chunk.
  W.LoadFromStream(F, AName, 0);
  qint64 Sum = W.Duration() + W.SampleRate() + W.Channels();
  if (W.LISTPosition != 0) {
    TPMKWavTag Tag;
    // The chunk size found by the WAVE class is handed to the tag before it loads from that
    // position, measured from the start of the file.
    Tag.SetLISTSize(W.LISTSize);
    Tag.LoadFromStream(F, AName, W.LISTPosition, TSeekOrigin::soBeginning);
    Sum += Tag.PropertyGetter()->GetTitle().size() + qint64(Tag.TagList().size());
  }
  return Sum;
}

// Every item of the tag, as our side reads every item: the APE item map, the INFO field map.
qint64 TagLibItems(TagLib::RIFF::WAV::File &AFile) {
  // The plain overload is chosen for WAVE files over the template below, so WAVE counts INFO
  // fields and the other formats count APE items.
  return AFile.InfoTag() ? qint64(AFile.InfoTag()->fieldListMap().size()) : 0;
}
template <typename TFile> qint64 TagLibItems(TFile &AFile) {
  return AFile.APETag() ? qint64(AFile.APETag()->itemListMap().size()) : 0;
}

template <typename TFile> qint64 TagLibRead(const QString &AName) {
  // The second argument asks TagLib to read audio properties, at its Average accuracy.
  TFile F(QFile::encodeName(AName).constData(), true, TagLib::AudioProperties::Average);
  qint64 Sum = 0;
  if (const auto *P = F.audioProperties())
    Sum += P->lengthInSeconds() + P->sampleRate() + P->channels();
  if (const TagLib::Tag *T = F.tag())
    Sum += T->title().size() + TagLibItems(F);
  return Sum;
}

// E.g. 1000 files in 0.25e9 ns gives 4000 files per second; a time of zero gives 0.
double FilesPerSecond(qint64 ANanoseconds) { return ANanoseconds > 0 ? FileCount * 1e9 / double(ANanoseconds) : 0; }

} // namespace

int main(int argc, char *argv[]) {
  QCoreApplication App(argc, argv);
  QTemporaryDir Dir;
  QTextStream Out(stdout);
  // One second of PCM serves both as the WAVE stream and, written to source.wav, as the input of
  // every encoder.
  const QByteArray Source = Pcm();
  {
    QFile F(Dir.filePath(QStringLiteral("source.wav")));
    if (!F.open(QIODevice::WriteOnly) || F.write(Source) != Source.size())
      return 1;
  }
  const QString In = Dir.filePath(QStringLiteral("source.wav"));
  struct TMade {
    QString Name, Extension;
    QByteArray Stream;
  };
  // A format whose encoder is missing or failed gets an empty Stream here and is skipped below.
  const TMade Made[] = {
      {QStringLiteral("WAVE"), QStringLiteral("wav"), Source},
      {QStringLiteral("Musepack"), QStringLiteral("mpc"),
       Encode(Dir, QStringLiteral("mpcenc"), {QStringLiteral("--silent"), QStringLiteral("--standard"), In,
                                              Dir.filePath(QStringLiteral("source.mpc"))},
              QStringLiteral("source.mpc"))},
      {QStringLiteral("WavPack"), QStringLiteral("wv"),
       Encode(Dir, QStringLiteral("wavpack"), {QStringLiteral("-q"), QStringLiteral("-y"), In, QStringLiteral("-o"),
                                               Dir.filePath(QStringLiteral("source.wv"))},
              QStringLiteral("source.wv"))},
      {QStringLiteral("Monkey's Audio"), QStringLiteral("ape"),
       Encode(Dir, QStringLiteral("jmac"), {QStringLiteral("c2000"), In, Dir.filePath(QStringLiteral("source.ape"))},
              QStringLiteral("source.ape"))},
  };
  std::vector<TFormat> Formats;
  for (const TMade &M : Made) {
    if (M.Stream.isEmpty()) {
      Out << M.Name << ": no encoder, left out\n";
      continue;
    }
    TFormat Format;
    Format.Name = M.Name;
    for (int I = 0; I < FileCount; ++I) {
      // Each arg fills the lowest remaining placeholder, so index 7 of WAVE gives "wav-0007.wav".
      const QString Name = Dir.filePath(QStringLiteral("%1-%2.%3").arg(M.Extension).arg(I, 4, 10, QLatin1Char('0')).arg(M.Extension));
      QFile F(Name);
      // WAVE copies get a LIST chunk after the data; every other format gets an APEv2 tag
      // appended.
      const QByteArray Bytes = M.Extension == QLatin1String("wav") ? WaveFile(M.Stream, I) : APETagged(M.Stream, I);
      if (!F.open(QIODevice::WriteOnly) || F.write(Bytes) != Bytes.size())
        return 1;
      Format.Files.append(Name);
    }
    if (M.Extension == QLatin1String("wav")) {
      Format.Ours = OursWave;
      Format.TagLib = TagLibRead<TagLib::RIFF::WAV::File>;
    } else {
      Format.Ours = OursAudioFile;
      if (M.Extension == QLatin1String("mpc"))
        Format.TagLib = TagLibRead<TagLib::MPC::File>;
      else if (M.Extension == QLatin1String("wv"))
        Format.TagLib = TagLibRead<TagLib::WavPack::File>;
      else
        Format.TagLib = TagLibRead<TagLib::APE::File>;
    }
    Formats.push_back(std::move(Format));
  }

  qint64 Checksum = 0;
  Out << "Read stream properties and tags of " << FileCount << " files per format (best of " << Rounds << " rounds)\n";
  for (const TFormat &F : Formats) {
    // Start at the largest value so the first round's time always replaces it.
    qint64 BestOurs = std::numeric_limits<qint64>::max();
    qint64 BestTagLib = std::numeric_limits<qint64>::max();
    for (int Round = 0; Round < Rounds; ++Round) {
      QElapsedTimer T;
      T.start();
      // Both readers run inside every round, one after the other on the same files, so neither
      // gets all the later rounds to itself.
      for (const QString &Name : F.Files)
        Checksum += F.Ours(Name);
      BestOurs = std::min(BestOurs, T.nsecsElapsed());
      T.restart();
      for (const QString &Name : F.Files)
        Checksum += F.TagLib(Name);
      BestTagLib = std::min(BestTagLib, T.nsecsElapsed());
    }
    Out << "  " << F.Name.leftJustified(15) << " Splicewell: " << qRound(FilesPerSecond(BestOurs))
        << " files/s   TagLib: " << qRound(FilesPerSecond(BestTagLib)) << " files/s\n";
  }
  // Printing the checksum keeps every reader's result in use.
  Out << "  (checksum " << Checksum << ")\n";
  return 0;
}
