// Reads the stream properties and tags of 1000 tagged M4A files with our library (the file class
// alone, and the audio file object as the join list reads a file) and with TagLib, in the same
// run, and prints files per second for each.
#include "PMKAudioFileUnit.h"
#include "PMKM4AFileUnit.h"
#include "PMKM4ATagUnit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtEndian>

#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>

#include <limits>

namespace {

// Each pass reads all 1000 files, so the files-per-second figure is 1000 divided by the pass time.
constexpr int FileCount = 1000;

// Gives four bytes, most significant first, which is how the atom sizes and fields below are laid
// out; 40 becomes 00 00 00 28.
QByteArray U32(quint32 V) {
  char B[4];
  qToBigEndian(V, B);
  return QByteArray(B, 4);
}
QByteArray U16(quint16 V) {
  char B[2];
  qToBigEndian(V, B);
  return QByteArray(B, 2);
}
// The size field counts the 8-byte header plus the body, so a 12-byte body gives a size of 20;
// AName is appended up to its terminating NUL and must be exactly four characters to keep the
// header at 8 bytes.
QByteArray Atom(const char *AName, const QByteArray &ABody) { return U32(quint32(8 + ABody.size())) + AName + ABody; }
// Puts four zero bytes (version and flags) in front of the body before wrapping it as an atom.
QByteArray FullAtom(const char *AName, const QByteArray &ABody) { return Atom(AName, U32(0) + ABody); }

// An AAC track of 60 s as an iTunes-style file lays it out: the movie first (header, one sound
// track with its sample tables, the tag), then 200 kB of media data in 40 chunks.
QByteArray MakeFile(int AIndex) {
  // The tag is built with our own tag class, saved to bytes below and placed inside the movie's
  // udta atom, so each file carries the same items with index-dependent text.
  TM4ATag Tag;
  Tag.SetContentByKey("\xA9" "nam", QStringLiteral("Title number %1").arg(AIndex));
  Tag.SetContentByKey("\xA9" "ART", QStringLiteral("Artist %1").arg(AIndex % 37));
  Tag.SetContentByKey("\xA9" "alb", QStringLiteral("Album %1").arg(AIndex % 11));
  Tag.SetContentByKey("\xA9" "gen", QStringLiteral("Rock"));
  Tag.SetContentByKey("\xA9" "day", QStringLiteral("2001"));
  Tag.SetContentByKey("\xA9" "cmt", QStringLiteral("A comment"));
  Tag.SetContentByKey("aART", QStringLiteral("Various"));
  Tag.SetTrackContentByKey("trkn", {AIndex % 20 + 1, 20});
  Tag.SetCustomContentByKey(QStringLiteral("MusicBrainz Album Id"), QStringLiteral("0f1e2d3c-album"));
  // One picture of 4100 bytes whose filler byte depends on the index, so the cover data differs
  // from file to file.
  auto Covers = std::make_unique<TPMKM4APictureContainerAtom>();
  auto Picture = std::make_unique<TPictureDataAtom>();
  Picture->SetPictureType(13);
  Picture->SetData(QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(4096, char(AIndex)));
  Covers->AddPicture(std::move(Picture));
  Tag.AddItem(std::move(Covers));
  const QByteArray Meta = Tag.SaveToBytes();

  // 40 chunks of 5000 bytes give 200,000 bytes of media data.
  constexpr int Chunks = 40;
  constexpr int ChunkBytes = 5000;
  // The chunk offsets in stco are absolute file positions that depend on the size of moov itself,
  // so the movie is built by a function of the data start; its size does not depend on that value,
  // since every offset takes four bytes.
  auto Movie = [&](quint32 ADataStart) {
    QByteArray Offsets = U32(Chunks);
    for (int C = 0; C < Chunks; ++C)
      Offsets += U32(ADataStart + quint32(C * ChunkBytes));
    // ES descriptor: decoder config with an average bitrate of 26.6 kbit/s and AAC LC, 44.1 kHz, stereo.
    const QByteArray Esds = FullAtom("esds", QByteArray::fromHex("031900010004114015000000000138800000680005021210060102"));
    const QByteArray Entry = Atom("mp4a", QByteArray(6, '\0') + U16(1) + U16(0) + U16(0) + U32(0) + U16(2) + U16(16) +
                                              U16(0) + U16(0) + U32(44100u << 16) + Esds);
    // stts gives 2560 samples of 1024 units each, stsc puts 64 samples in every chunk, and stsz
    // gives one common sample size of 5000 / 64 = 78 bytes (integer division) for all 2560
    // samples.
    const QByteArray Stbl = Atom("stbl", FullAtom("stsd", U32(1) + Entry) + FullAtom("stts", U32(1) + U32(Chunks * 64) + U32(1024)) +
                                             FullAtom("stsc", U32(1) + U32(1) + U32(64) + U32(1)) +
                                             FullAtom("stsz", U32(ChunkBytes / 64) + U32(Chunks * 64)) + FullAtom("stco", Offsets));
    // A timescale of 44100 and a duration of 44100 * 60 make 60 seconds.
    const QByteArray Mdhd = FullAtom("mdhd", U32(0) + U32(0) + U32(44100) + U32(44100 * 60) + U16(0x55C4) + U16(0));
    const QByteArray Hdlr = FullAtom("hdlr", U32(0) + "soun" + QByteArray(12, '\0') + QByteArray(1, '\0'));
    const QByteArray Trak = Atom("trak", FullAtom("tkhd", QByteArray(80, '\0')) +
                                             Atom("mdia", Mdhd + Hdlr + Atom("minf", FullAtom("smhd", U32(0)) + Stbl)));
    // A timescale of 1000 and a duration of 60000 also make 60 seconds, matching mdhd.
    const QByteArray Mvhd = FullAtom("mvhd", U32(0) + U32(0) + U32(1000) + U32(60000) + QByteArray(80, '\0'));
    return Atom("moov", Mvhd + Trak + Atom("udta", Meta));
  };
  const QByteArray Type = Atom("ftyp", QByteArray("M4A ") + U32(0) + "M4A mp42isom");
  // The first build, with a start of 0, only measures moov; adding ftyp and the 8-byte mdat header
  // points the first offset at the first byte of the media data.
  const quint32 Start = quint32(Type.size() + Movie(0).size() + 8);
  QByteArray Data(Chunks * ChunkBytes, '\0');
  // The fill (I * 7 + AIndex) & 0xFF varies within a file and between files.
  for (int I = 0; I < Data.size(); ++I)
    Data[I] = char((I * 7 + AIndex) & 0xFF);
  return Type + Movie(Start) + Atom("mdat", Data);
}

// Half a second (5e8 ns) gives 1000 * 1e9 / 5e8 = 2000 files/s; a zero time gives 0 instead of
// dividing by it.
double FilesPerSecond(qint64 ANanoseconds) { return ANanoseconds > 0 ? FileCount * 1e9 / double(ANanoseconds) : 0; }

} // namespace

int main(int argc, char *argv[]) {
  QCoreApplication App(argc, argv);
  QTemporaryDir Dir;
  QStringList Names;
  for (int I = 0; I < FileCount; ++I) {
    const QString Name = Dir.filePath(QStringLiteral("file%1.m4a").arg(I, 4, 10, QLatin1Char('0')));
    QFile F(Name);
    // A file that cannot be opened or written ends the run with exit code 1.
    if (!F.open(QIODevice::WriteOnly) || F.write(MakeFile(I)) < 0)
      return 1;
    Names.append(Name);
  }
  // Each reader adds what it read into its own sum over all five rounds, so none of the reads can
  // be dropped and the three sums can be compared.
  qint64 ChecksumOurs = 0;
  qint64 ChecksumTagLib = 0;
  // Starting at the largest value lets the first round's time replace it; only the fastest of the
  // five rounds is kept.
  qint64 BestOurs = std::numeric_limits<qint64>::max();
  qint64 BestTagLib = std::numeric_limits<qint64>::max();
  qint64 ChecksumObject = 0;
  qint64 BestObject = std::numeric_limits<qint64>::max();
  for (int Round = 0; Round < 5; ++Round) {
    QElapsedTimer T;
    T.start();
    for (const QString &Name : Names) {
      QFile F(Name);
      if (!F.open(QIODevice::ReadOnly))
        return 1;
      // The file class and the tag read from the same open file; title and item count are added
      // only when LoadTag succeeds.
      TM4AFile File;
      File.LoadFromStream(F, Name, 0);
      ChecksumOurs += File.Duration() + File.SampleRate();
      TM4ATag Tag;
      if (File.LoadTag(F, Tag)) {
        ChecksumOurs += Tag.PropertyGetter()->GetTitle().size();
        ChecksumOurs += qint64(Tag.TagList().size());
      }
    }
    BestOurs = std::min(BestOurs, T.nsecsElapsed());
    T.restart();
    for (const QString &Name : Names) {
      // Stream properties are read at Average accuracy.
      TagLib::MP4::File F(QFile::encodeName(Name).constData(), true, TagLib::AudioProperties::Average);
      if (const auto *P = F.audioProperties())
        ChecksumTagLib += P->lengthInSeconds() + P->sampleRate();
      if (TagLib::MP4::Tag *Tag = F.tag()) {
        ChecksumTagLib += Tag->title().size();
        ChecksumTagLib += Tag->itemMap().size();
      }
    }
    BestTagLib = std::min(BestTagLib, T.nsecsElapsed());
    T.restart();
    for (const QString &Name : Names) {
      TPMKAudioFile File;
      // A file that fails to load ends the run with exit code 1.
      if (!File.LoadFromFile(Name))
        return 1;
      ChecksumObject += File.ActiveFileClass()->Duration() + File.ActiveFileClass()->SampleRate();
      ChecksumObject += File.Title().size() + qint64(File.M4ATag()->TagList().size());
    }
    BestObject = std::min(BestObject, T.nsecsElapsed());
  }
  QTextStream Out(stdout);
  Out << "Read stream properties and tags of " << FileCount << " tagged M4A files (best of 5 rounds)\n";
  Out << "  Splicewell: " << qRound(FilesPerSecond(BestOurs)) << " files/s\n";
  Out << "  Splicewell audio file object: " << qRound(FilesPerSecond(BestObject)) << " files/s\n";
  Out << "  TagLib:     " << qRound(FilesPerSecond(BestTagLib)) << " files/s\n";
  // All read the same duration, rate, title length and item count.
  Out << "  (checksums " << ChecksumOurs << ", " << ChecksumObject << " and " << ChecksumTagLib << ")\n";
  return 0;
}
