#pragma once

// Files for the properties tests: tagged MP3 and WMA files built byte by byte, so that each test
// shows the items it looks for.
#include "../audiofile/MPEGTestBytes.h"
#include "../tags/ID3v2TestBytes.h"
#include "../wma/ASFTestBytes.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QtEndian>

namespace PropertiesFiles {

inline bool Write(const QString &AName, const QByteArray &ABytes) {
  QFile F(AName);
  return F.open(QIODevice::WriteOnly | QIODevice::Truncate) && F.write(ABytes) == ABytes.size();
}

inline QByteArray Read(const QString &AName) {
  QFile F(AName);
  return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

// Bytes that start like a JPEG file; enough for tag readers, not for a picture decoder.
inline QByteArray FakeJPEG(int ASize, char AFill = 'j') {
  return QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(ASize - 4, AFill);
}

inline QByteArray Latin1(const char *AText) { return QByteArray(AText) + '\0'; }

// An attached picture frame body: Latin-1 texts.
inline QByteArray APICBody(const char *AMIME, quint8 AType, const char *ADescription, const QByteArray &AData) {
  return QByteArray(1, '\0') + Latin1(AMIME) + char(AType) + Latin1(ADescription) + AData;
}

// A version 2.3 tag with one frame of every class the examiner knows, replay gain values and
// the pictures given (front cover "Front", back cover "Back" when ABack is not empty).
inline QByteArray ID3v23Tag(const QByteArray &AFront, const QByteArray &ABack = {}, const char *AMIME = "image/jpeg") {
  using ID3v2Bytes::Frame;
  using ID3v2Bytes::Latin1Text;
  QByteArray Frames = Frame("TIT2", Latin1Text("Night Ferry")) + Frame("TPE1", Latin1Text("The Lanterns")) +
                      Frame("TYER", Latin1Text("2019")) +
                      Frame("COMM", QByteArray(1, '\0') + "eng" + Latin1("") + "Recorded live") +
                      Frame("TXXX", QByteArray(1, '\0') + Latin1("REPLAYGAIN_TRACK_GAIN") + "-7.50 dB") +
                      Frame("TXXX", QByteArray(1, '\0') + Latin1("REPLAYGAIN_ALBUM_GAIN") + "-6.25 dB") +
                      Frame("POPM", Latin1("me@example.org") + char(196) + QByteArray("\0\0\0\x05", 4)) +
                      Frame("PCNT", QByteArray("\0\0\0\x2A", 4)) +
                      Frame("UFID", Latin1("http://example.org/id") + "abc-123") +
                      Frame("WOAR", "https://lanterns.example/") +
                      Frame("USLT", QByteArray(1, '\0') + "eng" + Latin1("") + "La la la") +
                      Frame("PRIV", Latin1("owner") + QByteArray(11, '\x07'));
  if (!AFront.isEmpty())
    Frames += Frame("APIC", APICBody(AMIME, 3, "Front", AFront));
  if (!ABack.isEmpty())
    Frames += Frame("APIC", APICBody(AMIME, 4, "Back", ABack));
  return ID3v2Bytes::Tag(3, Frames, 0, 64);
}

inline QByteArray U32LE(quint32 AValue) {
  QByteArray B(4, '\0');
  qToLittleEndian(AValue, B.data());
  return B;
}

// An APEv2 item: value length, flags (2: binary), key, zero, value.
inline QByteArray APEItem(const QByteArray &AKey, const QByteArray &AValue, quint32 AFlags = 0) {
  return U32LE(quint32(AValue.size())) + U32LE(AFlags) + AKey + '\0' + AValue;
}

// An APEv2 tag with a title, a replay gain item and, when APicture is not empty, a front cover
// described "APE front".
inline QByteArray APETag(const QByteArray &APicture) {
  QByteArray Items = APEItem("Title", "Night Ferry (APE)") + APEItem("REPLAYGAIN_TRACK_GAIN", "-9.00 dB");
  quint32 Count = 2;
  if (!APicture.isEmpty()) {
    Items += APEItem("Cover Art (Front)", Latin1("APE front") + APicture, 2);
    ++Count;
  }
  auto Block = [&](quint32 AFlags) -> QByteArray {
    return QByteArray("APETAGEX") + U32LE(2000) + U32LE(quint32(Items.size() + 32)) + U32LE(Count) + U32LE(AFlags) +
           QByteArray(8, '\0');
  };
  return Block(0xA0000000) + Items + Block(0x80000000);
}

inline QByteArray ID3v1Tag() {
  auto Field = [](const char *AText, int ASize) { return QByteArray(AText).leftJustified(ASize, '\0', true); };
  return "TAG" + Field("Night Ferry v1", 30) + Field("The Lanterns", 30) + Field("Harbour", 30) + Field("2019", 4) +
         Field("v1 comment", 28) + '\0' + char(7) + char(13);
}

inline QByteArray Lyrics3Tag() {
  QByteArray Tag("LYRICSBEGIN");
  for (const auto &[Id, Value] : {std::pair<const char *, QByteArray>{"IND", "00"}, {"ETT", "Night Ferry L3"}})
    Tag += QByteArray(Id) + QByteArray::number(Value.size()).rightJustified(5, '0') + Value;
  return Tag + QByteArray::number(Tag.size()).rightJustified(6, '0') + "LYRICS200";
}

// 40 frames of 128 kbit/s MPEG audio between the tags, in the order the readers look for them
// from the end: ID3v1 last, Lyrics3v2 before it, APEv2 before that.
inline QByteArray MP3(const QByteArray &AID3v2, const QByteArray &AAPE = {}, const QByteArray &AID3v1 = {},
                      const QByteArray &ALyrics3 = {}) {
  return AID3v2 + MPEGBytes::Frames(MPEGBytes::Header128, 417, 40) + AAPE + ALyrics3 + AID3v1;
}

// A WMA file with attributes of every data type and, when APicture is not empty, a picture.
inline QByteArray WMA(const QByteArray &APicture, const char *AMIME = "image/jpeg") {
  using namespace ASFTest;
  std::vector<TDescriptor> D = {Text(QStringLiteral("WM/AlbumTitle"), QStringLiteral("Harbour")),
                                {QStringLiteral("WM/IsCompilation"), 2, U32(1)},
                                DWord(QStringLiteral("Test/Count"), 7),
                                {QStringLiteral("WM/EncodingTime"), 4, U64(123456789)},
                                {QStringLiteral("WM/BeatsPerMinute"), 5, U16(120)},
                                {QStringLiteral("WM/MCDI"), 1, QByteArray("\x01\x02\x03", 3)}};
  if (!APicture.isEmpty())
    D.push_back({QStringLiteral("WM/Picture"), 1,
                 Picture(3, QString::fromLatin1(AMIME), QStringLiteral("WMA front"), APicture)});
  return File(Basic({ContentDescription({QStringLiteral("Night Ferry"), QStringLiteral("The Lanterns")}),
                     ExtendedContentDescription(D)}));
}

// Runs a program to its end; false when it cannot be started or fails.
inline bool Run(const QString &AProgram, const QStringList &AArgs, QByteArray *AOutput = nullptr) {
  QProcess P;
  P.start(AProgram, AArgs);
  if (!P.waitForFinished(120000))
    return false;
  if (AOutput)
    *AOutput = P.readAllStandardOutput();
  return P.exitStatus() == QProcess::NormalExit && P.exitCode() == 0;
}

} // namespace PropertiesFiles
