// Two measurements in one run:
//  1. stream properties and tags of 1000 FLAC and 1000 Ogg Vorbis files, with our readers and
//     with TagLib (files per second, best of 5 rounds);
//  2. rewriting the comments of a 30 MB FLAC whose picture grows each time, with our writer and
//     with metaflac doing the same (remove the picture, import the larger one, set a title).
// The streams come from flac and oggenc, so both need to be installed.
//
//   vorbis_bench [--rewrites N]

#include "PMKAudioFileFLACFileUnit.h"
#include "PMKAudioFileID3v2AttachedPictureFrameUnit.h"
#include "PMKOggFileUnit.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtEndian>

#include <taglib/flacfile.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Shared by CompareReads and main; CompareReads flushes it after each report so results appear
// while later steps run.
QTextStream Out(stdout);
// Files per format in the read test; PerSecond divides by it, so main requires both name lists to
// have exactly this many entries.
constexpr int FileCount = 1000;

// Builds a whole 16-bit stereo 44.1 kHz WAV in memory, ASeconds long, at 4 bytes a frame: 1.0 s
// gives 44100 frames and 176400 sample bytes, 175.0 s gives 30870000. With ANoise false both
// channels carry the same sine.
QByteArray Wave(double ASeconds, bool ANoise) {
  const quint32 Frames = quint32(ASeconds * 44100);
  QByteArray Data(int(Frames * 4), '\0');
  quint32 Seed = 1;
  for (quint32 I = 0; I < Frames; ++I) {
    // Two channels of their own noise: nothing for the encoder to take from one to the other.
    Seed = Seed * 1103515245 + 12345;
    // The upper 16 bits of the seed become the sample; the sine case ignores the seed, though it
    // still advances twice per frame.
    const qint16 Left = ANoise ? qint16(Seed >> 16) : qint16(6000 * std::sin(I * 0.0627));
    Seed = Seed * 1103515245 + 12345;
    const qint16 Right = ANoise ? qint16(Seed >> 16) : Left;
    qToLittleEndian(Left, Data.data() + I * 4);
    qToLittleEndian(Right, Data.data() + I * 4 + 2);
  }
  auto U32 = [](quint32 AValue) {
    char B[4];
    qToLittleEndian(AValue, B);
    return QByteArray(B, 4);
  };
  QByteArray Fmt = U32(16);
  Fmt += QByteArray("\x01\x00\x02\x00", 4) + U32(44100) + U32(44100 * 4) + QByteArray("\x04\x00\x10\x00", 4);
  // The RIFF size counts what follows its own 8 bytes: the four WAVE bytes, the fmt chunk with its
  // header (24), the data header (8) and the samples, hence 36 plus the data.
  return QByteArray("RIFF") + U32(quint32(36 + Data.size())) + QByteArray("WAVEfmt ") + Fmt + QByteArray("data") +
         U32(quint32(Data.size())) + Data;
}

// Succeeds only if the program starts, finishes within 600000 ms, exits normally and returns 0; a
// program that is not installed never starts, so waitForFinished returns false.
bool Run(const QString &AProgram, const QStringList &AArgs) {
  QProcess P;
  P.start(AProgram, AArgs);
  return P.waitForFinished(600000) && P.exitStatus() == QProcess::NormalExit && P.exitCode() == 0;
}

// Writes the WAV to in.wav in ADir, replacing the previous one, then encodes it to ATarget; any
// AEncoder other than flac goes to oggenc. False if the WAV cannot be written or the encoder
// fails.
bool Encode(const QString &ADir, const QString &AEncoder, const QString &ATarget, double ASeconds, bool ANoise) {
  const QString WaveName = ADir + QStringLiteral("/in.wav");
  QFile W(WaveName);
  if (!W.open(QIODevice::WriteOnly) || W.write(Wave(ASeconds, ANoise)) < 0)
    return false;
  W.close();
  if (AEncoder == QLatin1String("flac"))
    return Run(QStringLiteral("flac"), {QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("-o"), ATarget, WaveName});
  return Run(QStringLiteral("oggenc"), {QStringLiteral("-Q"), QStringLiteral("-o"), ATarget, WaveName});
}

QByteArray ReadAll(const QString &AName) {
  QFile F(AName);
  return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

// Returns exactly ASize bytes: 27 fixed leading bytes, AFill repeated ASize - 29 times and two
// closing bytes, so Jpeg(4096, x) is 27 + 4067 + 2.
QByteArray Jpeg(int ASize, char AFill) {
  QByteArray B("\xFF\xD8\xFF\xC0\x00\x11\x08\x01\x00\x01\x00\x03", 12);
  B += QByteArray(15, '\x01');
  return B + QByteArray(ASize - B.size() - 2, AFill) + QByteArray("\xFF\xD9", 2);
}

// The comments every file gets, a few of them different per file.
void Fill(TPMKAudioFileVorbisCommentTag &ATag, int AIndex) {
  // Index 45 gives Artist 8, Album 1 and track 6/20: artists and albums repeat across files while
  // every title is distinct.
  ATag.SetContentByKey(QStringLiteral("TITLE"), QStringLiteral("Title number %1").arg(AIndex));
  ATag.SetContentByKey(QStringLiteral("ARTIST"), QStringLiteral("Artist %1").arg(AIndex % 37));
  ATag.SetContentByKey(QStringLiteral("ALBUM"), QStringLiteral("Album %1").arg(AIndex % 11));
  ATag.SetContentByKey(QStringLiteral("TRACKNUMBER"), QStringLiteral("%1/20").arg(AIndex % 20 + 1));
  ATag.SetContentByKey(QStringLiteral("GENRE"), QStringLiteral("Rock"));
  ATag.SetContentByKey(QStringLiteral("DATE"), QStringLiteral("2001"));
  ATag.SetContentByKey(QStringLiteral("COMMENT"), QStringLiteral("A comment"));
  ATag.SetContentByKey(QStringLiteral("ALBUMARTIST"), QStringLiteral("Various"));
}

QStringList MakeFiles(const QString &ADir, const QByteArray &ABase, bool AFLAC) {
  QStringList Names;
  // A writable copy, since QBuffer takes a QByteArray pointer; each pass opens a new read buffer
  // on it, so every file starts from the base's first byte.
  QByteArray Base = ABase;
  for (int I = 0; I < FileCount; ++I) {
    TPMKAudioFileVorbisCommentTag Tag;
    Fill(Tag, I);
    QBuffer In(&Base);
    In.open(QIODevice::ReadOnly);
    QByteArray Data;
    QBuffer OutBuf(&Data);
    OutBuf.open(QIODevice::WriteOnly);
    if (AFLAC) {
      TPMKID3v2AttachedPictureField APIC;
      APIC.SetMIMEType("image/jpeg");
      APIC.SetPictureType(3);
      // char(I) wraps every 256 files, so neighbouring files get different pictures.
      APIC.SetData(Jpeg(4096, char(I)));
      Tag.AddPictureFromAPIC(APIC);
      Tag.SetIsFLAC(true);
      TPMKAudioFileFLACFile::WriteTaggedStream(In, OutBuf, Tag, false, QString());
    } else {
      TPMKAudioFileOGGVorbisFile::WriteWithCommentList(In, OutBuf, Tag.SaveToBytes(), QString());
    }
    // Names run file0000 to file0999; the extension keeps FLAC and Ogg apart in the one directory.
    const QString Name = ADir + QStringLiteral("/file%1.%2").arg(I, 4, 10, QLatin1Char('0')).arg(AFLAC ? QStringLiteral("flac") : QStringLiteral("ogg"));
    QFile F(Name);
    // Any failed write returns an empty list, which main reports because its size is not
    // FileCount.
    if (!F.open(QIODevice::WriteOnly) || F.write(Data) != Data.size())
      return {};
    Names.append(Name);
  }
  return Names;
}

// Example: 1000 files in 250 ms (250000000 ns) give 4000 files/s; a zero time gives 0 rather than
// dividing by zero.
double PerSecond(qint64 ANanoseconds) { return ANanoseconds > 0 ? FileCount * 1e9 / double(ANanoseconds) : 0; }

template <typename AOurs, typename ATheirs>
void CompareReads(const char *AKind, const QStringList &ANames, AOurs AReadOurs, ATheirs AReadTagLib) {
  qint64 Checksum = 0;
  qint64 BestOurs = std::numeric_limits<qint64>::max();
  qint64 BestTagLib = std::numeric_limits<qint64>::max();
  for (int Round = 0; Round < 5; ++Round) {
    QElapsedTimer T;
    T.start();
    for (const QString &Name : ANames)
      Checksum += AReadOurs(Name);
    BestOurs = std::min(BestOurs, T.nsecsElapsed());
    T.restart();
    for (const QString &Name : ANames)
      Checksum += AReadTagLib(Name);
    BestTagLib = std::min(BestTagLib, T.nsecsElapsed());
  }
  Out << "Read stream properties and tags of " << FileCount << " " << AKind << " files (best of 5 rounds)\n";
  Out << "  Splicewell: " << qRound(PerSecond(BestOurs)) << " files/s\n";
  Out << "  TagLib:     " << qRound(PerSecond(BestTagLib)) << " files/s\n";
  Out << "  (checksum " << Checksum << ")\n";
  Out.flush();
}

} // namespace

int main(int argc, char *argv[]) {
  QCoreApplication App(argc, argv);
  int Rewrites = 6;
  const QStringList Args = App.arguments();
  // Index 0 is the program, so --rewrites must come later with a value after it; a non-number
  // reads as 0 and qMax raises it to 1.
  if (const qsizetype I = Args.indexOf(QStringLiteral("--rewrites")); I > 0 && I + 1 < Args.size())
    Rewrites = qMax(1, Args.at(I + 1).toInt());
  // Bases, test files, copies and covers all live here and are removed when Dir is destroyed as
  // main returns.
  QTemporaryDir Dir;
  const QString FlacBase = Dir.filePath(QStringLiteral("base.flac"));
  const QString OggBase = Dir.filePath(QStringLiteral("base.ogg"));
  if (!Encode(Dir.path(), QStringLiteral("flac"), FlacBase, 1.0, false) ||
      !Encode(Dir.path(), QStringLiteral("oggenc"), OggBase, 1.0, false)) {
    Out << "flac and oggenc are needed to make the test streams\n";
    return 1;
  }
  const QStringList FlacNames = MakeFiles(Dir.path(), ReadAll(FlacBase), true);
  const QStringList OggNames = MakeFiles(Dir.path(), ReadAll(OggBase), false);
  if (FlacNames.size() != FileCount || OggNames.size() != FileCount) {
    Out << "could not write the test files\n";
    return 1;
  }

  CompareReads(
      "FLAC", FlacNames,
      [](const QString &AName) {
        QFile F(AName);
        if (!F.open(QIODevice::ReadOnly))
          return qint64(0);
        TPMKAudioFileFLACFile File;
        File.LoadFromStream(F, AName, 0);
        TPMKAudioFileVorbisCommentTag Tag;
        File.ReadVorbisTag(F, Tag);
        // The sum mixes duration, bitrate, sample rate, title length, field count and picture
        // count; a file that fails to open adds 0.
        return qint64(File.Duration() + File.Bitrate() + File.SampleRate()) +
               Tag.PropertyGetter()->GetTitle().size() + qint64(Tag.TagList().size()) + Tag.VorbisIterator()->APICCount();
      },
      [](const QString &AName) {
        // TagLib parses the file in the constructor, reading audio properties at its Average
        // style.
        TagLib::FLAC::File F(QFile::encodeName(AName).constData(), true, TagLib::AudioProperties::Average);
        qint64 Sum = 0;
        if (const auto *P = F.audioProperties())
          Sum += P->lengthInSeconds() + P->bitrate() + P->sampleRate();
        if (TagLib::Ogg::XiphComment *X = F.xiphComment())
          Sum += X->title().size() + X->fieldCount();
        return Sum + qint64(F.pictureList().size());
      });
  CompareReads(
      "Ogg Vorbis", OggNames,
      [](const QString &AName) {
        QFile F(AName);
        if (!F.open(QIODevice::ReadOnly))
          return qint64(0);
        TPMKAudioFileOGGVorbisFile File;
        File.LoadFromStream(F, AName, 0);
        TPMKAudioFileVorbisCommentTag Tag;
        // The Ogg ReadVorbisTag takes no stream, and no picture count enters this sum.
        File.ReadVorbisTag(Tag);
        return qint64(File.Duration() + File.Bitrate() + File.SampleRate()) + Tag.PropertyGetter()->GetTitle().size() +
               qint64(Tag.TagList().size());
      },
      [](const QString &AName) {
        TagLib::Ogg::Vorbis::File F(QFile::encodeName(AName).constData(), true, TagLib::AudioProperties::Average);
        qint64 Sum = 0;
        if (const auto *P = F.audioProperties())
          Sum += P->lengthInSeconds() + P->bitrate() + P->sampleRate();
        if (TagLib::Ogg::XiphComment *X = F.tag())
          Sum += X->title().size() + X->fieldCount();
        return Sum;
      });

  // A 30 MB FLAC: noise compresses badly, so 175 s of it come to about that size.
  const QString Ours = Dir.filePath(QStringLiteral("ours.flac"));
  // Theirs is a copy of the freshly encoded file, so both writers start from identical bytes.
  const QString Theirs = Dir.filePath(QStringLiteral("theirs.flac"));
  if (!Encode(Dir.path(), QStringLiteral("flac"), Ours, 175.0, true) || !QFile::copy(Ours, Theirs)) {
    Out << "could not make the large FLAC file\n";
    return 1;
  }
  const qint64 Size = QFile(Ours).size();
  qint64 OursTotal = 0, TheirsTotal = 0;
  for (int Round = 1; Round <= Rewrites; ++Round) {
    // Round 1 gives a 102400-byte picture, round 6 gives 614400; the fill byte changes with the
    // round.
    const QByteArray Picture = Jpeg(Round * 100 * 1024, char(Round));
    // metaflac imports pictures from a file, so each cover is written to disk here, before the
    // timer starts.
    const QString PictureName = Dir.filePath(QStringLiteral("cover%1.jpg").arg(Round));
    QFile P(PictureName);
    if (!P.open(QIODevice::WriteOnly) || P.write(Picture) != Picture.size())
      return 1;
    P.close();
    const QString Title = QStringLiteral("Rewrite %1").arg(Round);

    QElapsedTimer T;
    T.start();
    {
      QFile F(Ours);
      if (!F.open(QIODevice::ReadOnly))
        return 1;
      TPMKAudioFileFLACFile File;
      File.LoadFromStream(F, Ours, 0);
      TPMKAudioFileVorbisCommentTag Tag;
      File.ReadVorbisTag(F, Tag);
      // The stream is closed before SaveTag rewrites the file at the same path.
      F.close();
      // After Reset only the new title and picture are added, as metaflac below removes the tags
      // and picture blocks before setting the same title and picture.
      Tag.Reset();
      Tag.SetContentByKey(QStringLiteral("TITLE"), Title);
      TPMKID3v2AttachedPictureField APIC;
      APIC.SetMIMEType("image/jpeg");
      APIC.SetPictureType(3);
      APIC.SetData(Picture);
      Tag.AddPictureFromAPIC(APIC);
      TPMKAudioFileFLACFile::SaveTag(Ours, &Tag, false, false);
    }
    OursTotal += T.nsecsElapsed();
    T.restart();
    // Two metaflac runs per round, and both process start-ups count in its time.
    if (!Run(QStringLiteral("metaflac"), {QStringLiteral("--remove"), QStringLiteral("--block-type=PICTURE"), Theirs}) ||
        !Run(QStringLiteral("metaflac"), {QStringLiteral("--remove-all-tags"), QStringLiteral("--set-tag=TITLE=") + Title,
                                          QStringLiteral("--import-picture-from=3||||") + PictureName, Theirs})) {
      Out << "metaflac failed\n";
      return 1;
    }
    TheirsTotal += T.nsecsElapsed();
  }
  Out << "Rewrite the comments and a growing picture (100 KB more each time) of a " << Size / (1024 * 1024)
      << " MB FLAC, " << Rewrites << " times (mean)\n";
  // Totals are in nanoseconds: 600000000 ns over 6 rewrites prints 100.0 ms.
  Out << "  Splicewell: " << QString::number(OursTotal / 1e6 / Rewrites, 'f', 1) << " ms\n";
  Out << "  metaflac:   " << QString::number(TheirsTotal / 1e6 / Rewrites, 'f', 1) << " ms\n";
  Out << "  (sizes " << QFile(Ours).size() << " and " << QFile(Theirs).size() << " bytes)\n";
  return 0;
}
