/*
 * Checks the container registry from three sides. Content probes must pick a container row from
 * the first bytes of a stream, with and without an ID3v2 tag in front. File extensions and types
 * must each lead back to exactly one row. The session's fixed audio filter and the Add Folders
 * format list must match the rows. The byte heads are built by hand, with little-endian helpers
 * for the formats that need them.
 */
#include "../tags/ID3v2TestBytes.h"
#include "MPEGTestBytes.h"
#include "PMKContainerRegistryUnit.h"
#include "QtPrinters.h"
#include "SWSessionUnit.h"

#include <QBuffer>
#include <QSet>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

using T = TPMKAudioFileFileTypes;

// Returns the value as two little-endian bytes, for the size and version fields of the hand-built
// heads.
QByteArray LE16(quint16 AValue) {
  QByteArray B(2, '\0');
  qToLittleEndian<quint16>(AValue, B.data());
  return B;
}

QByteArray LE32(quint32 AValue) {
  QByteArray B(4, '\0');
  qToLittleEndian<quint32>(AValue, B.data());
  return B;
}

// Wraps a copy of the bytes in a read-only QBuffer, because QBuffer needs a mutable array, and
// asks the registry which row the content belongs to; nullptr means no probe accepted it.
const TPMKContainerRow *ProbeOf(const QByteArray &ABytes) {
  QByteArray Data = ABytes;
  QBuffer B(&Data);
  B.open(QIODevice::ReadOnly);
  return TPMKContainerRegistry::ForContent(B);
}

// The first bytes of a stream of each container, as little of it as its probe needs.
struct TProbeCase {
  const char *Name;
  QByteArray Head;
  T Type;
};

// Each case holds only as many bytes as its probe needs to decide, so a probe that reads past them
// fails the case.
std::vector<TProbeCase> ProbeCases() {
  return {
      {"MPEG: two frames in a row", MPEGBytes::Frames(MPEGBytes::Header128, 417, 2), T::aftMPEG},
      {"FLAC", QByteArray("fLaC") + QByteArray(38, '\0'), T::aftFLAC},
      {"Ogg Vorbis: first page with the identification packet",
       QByteArray("OggS") + QByteArray(1, '\0') + QByteArray(1, '\x02') + QByteArray(20, '\0') + QByteArray(1, '\x01') +
           QByteArray(1, '\x1E') + QByteArray("\x01vorbis") + QByteArray(23, '\0'),
       T::aftOGG},
      {"M4A: ftyp atom", MPEGBytes::BE32(20) + QByteArray("ftypM4A ") + MPEGBytes::BE32(0) + QByteArray("M4A "),
       T::aftM4A},
      {"WMA: ASF header object",
       QByteArray("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16) + QByteArray(14, '\0'),
       T::aftWMA},
      {"WAVE", QByteArray("RIFF") + LE32(36) + QByteArray("WAVEfmt ") + LE32(16) + QByteArray(16, '\0'), T::aftWAVE},
      {"Musepack SV8", QByteArray("MPCK") + QByteArray(12, '\0'), T::aftMPEGPlus},
      {"Monkey's Audio", QByteArray("MAC ") + LE16(3990) + QByteArray(10, '\0'), T::aftMonkey},
      {"WavPack block", QByteArray("wvpk") + LE32(24) + LE16(0x410) + QByteArray(22, '\0'), T::aftWavePack},
      {"AAC: ADTS header", QByteArray("\xFF\xF1\x50\x80\x02\x1F\xFC", 7) + QByteArray(9, '\0'), T::aftAAC},
  };
}

} // namespace

TEST(ContainerRegistry, ContentProbesNameTheirContainerAlsoBehindAnID3v2Tag) {
  // A version 3 ID3v2 tag with one title frame, put in front of each head to check that the probes
  // look past the tag.
  const QByteArray ID3v2 = ID3v2Bytes::Tag(3, ID3v2Bytes::Frame("TIT2", ID3v2Bytes::Latin1Text("Song")), 0, 64);
  for (const TProbeCase &C : ProbeCases()) {
    SCOPED_TRACE(C.Name);
    const QByteArray Streams[] = {C.Head, ID3v2 + C.Head};
    for (const QByteArray &Data : Streams) {
      const TPMKContainerRow *Row = ProbeOf(Data);
      ASSERT_NE(Row, nullptr);
      EXPECT_EQ(Row->Type, C.Type) << Row->Name;
    }
  }
  // Nothing a probe could take for its container: no row, not the first one that half fits.
  const QByteArray Others[] = {QByteArray(), QByteArray(4096, 'x'), MPEGBytes::Header128 + QByteArray(60, '\0'),
                               ID3v2 + QByteArray(100, '\0')};
  for (const QByteArray &Data : Others) {
    SCOPED_TRACE(Data.left(8).toHex().toStdString());
    EXPECT_EQ(ProbeOf(Data), nullptr);
  }
}

TEST(ContainerRegistry, EveryExtensionNamesOneRowAndTheAudioFilterListsThemAll) {
  QSet<QString> Seen;
  QSet<QString> Audio;
  for (const TPMKContainerRow *Row : TPMKContainerRegistry::Rows()) {
    SCOPED_TRACE(Row->Name);
    for (const char *E : Row->Extensions) {
      const QString Extension = QLatin1String(E);
      EXPECT_FALSE(Seen.contains(Extension)) << E;
      Seen.insert(Extension);
      if (Row->HoldsAudio)
        Audio.insert(Extension);
      // The directory part holds a dot and the extension is lowercased, so the lookup must take
      // the extension from the file name alone and ignore case.
      EXPECT_EQ(&TPMKContainerRegistry::ForFilename(QStringLiteral("/a.b/x.") + Extension.toLower()), Row);
    }
    // Type lookup must give back this same row, so no two rows share a type.
    EXPECT_EQ(&TPMKContainerRegistry::ForType(Row->Type), Row);
  }
  // The fixed filter of Add Files and of dropped folders must find what the registry reads.
  QSet<QString> Filter;
  // Each pattern such as "*.MP3" loses its first two characters and is uppercased, so the filter
  // is compared with the audio rows as a set of extensions.
  for (const QString &Pattern : TSWSession::AllAudioFilesFilter().split(QLatin1Char(';'), Qt::SkipEmptyParts))
    Filter.insert(Pattern.mid(2).toUpper());
  EXPECT_EQ(Filter, Audio);
  // An extension that no row lists falls back to the Unknown row.
  EXPECT_EQ(&TPMKContainerRegistry::ForFilename(QStringLiteral("x.CDA")), &TPMKContainerRegistry::Unknown());
}

TEST(ContainerRegistry, TheTypeFilterOffersTheContainersInItsOrder) {
  // The "Formats" text of each row of the Add Folders window, and its patterns.
  const std::pair<int, const char *> Expected[] = {
      {1, "*.MP3;*.MP2"}, {2, "*.FLAC;*.FLA"}, {3, "*.M4A;*.M4P;*.MP4;*.M4B"}, {6, "*.MPC;*.MP+"}, {7, "*.OGG;*.OGA"},
      {8, "*.WMA"},       {10, "*.APE"},       {12, "*.WAV;*.WAVE"},           {13, "*.WV;*.WVC"}, {0, "*.AAC"}};
  // Rows are collected in registry order, not sorted by index, so AAC's index 0 must come last, as
  // it does in the expected list.
  std::vector<std::pair<int, QString>> Offered;
  for (const TPMKContainerRow *Row : TPMKContainerRegistry::Rows())
    if (Row->FormatIndex >= 0)
      Offered.emplace_back(Row->FormatIndex, Row->Patterns());
  ASSERT_EQ(Offered.size(), std::size(Expected));
  for (size_t I = 0; I < Offered.size(); ++I) {
    EXPECT_EQ(Offered[I].first, Expected[I].first);
    EXPECT_EQ(Offered[I].second, QLatin1String(Expected[I].second));
  }
}
