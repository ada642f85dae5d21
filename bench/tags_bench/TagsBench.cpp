// Reads the stream properties and tags of 1000 tagged MP3 files with our library and with
// TagLib, in the same run, and prints files per second for each.
#include "PMKAudioFileUnit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtEndian>

#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <cstdio>

namespace {

constexpr int FileCount = 1000;

// An ID3v2 tag with six text frames, a comment, a TXXX item and a picture, with 1024 bytes of
// padding, then a Xing frame, 120 audio frames and an ID3v1 tag.
QByteArray MakeFile(int AIndex) {
  TPMKAudioFileID3v2TagClass Tag;
  auto Text = [&](const char *AKey, const QString &AValue) {
    Tag.AddTagItem(std::make_unique<TPMKID3v2TextField>(AKey, AValue));
  };
  Text("TIT2", QStringLiteral("Title number %1").arg(AIndex));
  Text("TPE1", QStringLiteral("Artist %1").arg(AIndex % 37));
  Text("TALB", QStringLiteral("Album %1").arg(AIndex % 11));
  Text("TRCK", QStringLiteral("%1/20").arg(AIndex % 20 + 1));
  Text("TCON", QStringLiteral("Rock"));
  Text("TDRC", QStringLiteral("2001"));
  Tag.AddTagItem(std::make_unique<TPMKID3v2CommentField>("eng", QString(), QStringLiteral("A comment")));
  Tag.AddTagItem(std::make_unique<TPMKID3v2TXXXWXXXField>("TXXX", QStringLiteral("AlbumArtist"), QStringLiteral("Various")));
  auto Picture = std::make_unique<TPMKID3v2AttachedPictureField>();
  Picture->SetMIMEType("image/jpeg");
  Picture->SetPictureType(3);
  Picture->SetData(QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(4096, char(AIndex)));
  Tag.AddTagItem(std::move(Picture));
  Tag.SetPaddingSize(1024);
  QByteArray Data = Tag.SaveToBytes();
  // MPEG 1 layer III, 128 kbit/s, 44100 Hz: a Xing frame, then 120 audio frames.
  const QByteArray Header("\xFF\xFB\x90\x00", 4);
  // 4 header bytes plus 413 give 417 bytes per frame.
  QByteArray Xing = Header + QByteArray(413, '\0');
  QByteArray X = QByteArray("Xing") + QByteArray("\x00\x00\x00\x0F", 4);
  char Word[4];
  // 121 frames and 121 * 417 = 50,457 bytes count the Xing frame together with the 120 audio
  // frames after it.
  qToBigEndian<quint32>(121, Word);
  X += QByteArray(Word, 4);
  qToBigEndian<quint32>(121 * 417, Word);
  X += QByteArray(Word, 4);
  X += QByteArray(104, '\0') + QByteArray("LAME3.99r");
  // The Xing data is written into the frame starting at offset 36.
  Xing.replace(36, X.size(), X);
  Data += Xing;
  for (int I = 0; I < 120; ++I)
    Data += Header + QByteArray(413, char(0x55 + I));
  QByteArray V1("TAG");
  // "TAG", three 30-byte fields, four year bytes, 30 more bytes and a last byte make 128 bytes.
  V1 += QByteArray("Title").leftJustified(30, '\0') + QByteArray("Artist").leftJustified(30, '\0') +
        QByteArray("Album").leftJustified(30, '\0') + QByteArray("2001") + QByteArray(30, '\0') + char(17);
  return Data + V1;
}

double FilesPerSecond(qint64 ANanoseconds) { return ANanoseconds > 0 ? FileCount * 1e9 / double(ANanoseconds) : 0; }

} // namespace

int main(int argc, char *argv[]) {
  QCoreApplication App(argc, argv);
  QTemporaryDir Dir;
  QStringList Names;
  for (int I = 0; I < FileCount; ++I) {
    // Zero-padded names, file0000.mp3 to file0999.mp3, in a folder removed on exit.
    const QString Name = Dir.filePath(QStringLiteral("file%1.mp3").arg(I, 4, 10, QLatin1Char('0')));
    QFile F(Name);
    if (!F.open(QIODevice::WriteOnly) || F.write(MakeFile(I)) < 0)
      return 1;
    Names.append(Name);
  }
  // A single sum is shared by both readers, so the printed checksum covers both libraries over all
  // five rounds.
  qint64 Checksum = 0;
  qint64 BestOurs = std::numeric_limits<qint64>::max();
  qint64 BestTagLib = std::numeric_limits<qint64>::max();
  for (int Round = 0; Round < 5; ++Round) {
    QElapsedTimer T;
    T.start();
    for (const QString &Name : Names) {
      TPMKAudioFile F;
      // The result of LoadFromFile is not checked here.
      F.LoadFromFile(Name);
      Checksum += F.ActiveFileClass()->Duration() + F.ActiveFileClass()->Bitrate();
      // The title size is added only when a TIT2 frame is found.
      if (const TPMKID3v2TextField *Title = F.ID3v2Tag()->TextFrame("TIT2"))
        Checksum += Title->Content().size();
      Checksum += qint64(F.ID3v2Tag()->TagList().size());
    }
    BestOurs = std::min(BestOurs, T.nsecsElapsed());
    T.restart();
    for (const QString &Name : Names) {
      // Stream properties are read at Average accuracy, with the ID3v2 tag checked for null before
      // use.
      TagLib::MPEG::File F(QFile::encodeName(Name).constData(), true, TagLib::AudioProperties::Average);
      if (const auto *P = F.audioProperties())
        Checksum += P->lengthInSeconds() + P->bitrate();
      if (TagLib::ID3v2::Tag *Tag = F.ID3v2Tag()) {
        Checksum += Tag->title().size();
        Checksum += Tag->frameList().size();
      }
    }
    // As for our reader, only the fastest of the five passes is kept.
    BestTagLib = std::min(BestTagLib, T.nsecsElapsed());
  }
  QTextStream Out(stdout);
  Out << "Read stream properties and tags of " << FileCount << " tagged MP3 files (best of 5 rounds)\n";
  Out << "  Splicewell: " << qRound(FilesPerSecond(BestOurs)) << " files/s\n";
  Out << "  TagLib:     " << qRound(FilesPerSecond(BestTagLib)) << " files/s\n";
  Out << "  (checksum " << Checksum << ")\n";
  return 0;
}
