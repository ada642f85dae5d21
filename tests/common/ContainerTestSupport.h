#pragma once

#include "CorpusDir.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <map>

// Files, other programs and the peer corpus, for the container tests.
namespace ContainerTest {

// One reference line per corpus file, keyed by its path inside the corpus; empty when absent.
inline std::map<QString, QJsonObject> LoadReference(const QString &AName) {
  std::map<QString, QJsonObject> Result;
  QFile F(CorpusDir() + QLatin1Char('/') + AName);
  if (!F.open(QIODevice::ReadOnly))
    return Result;
  for (const QByteArray &Line : F.readAll().split('\n')) {
    const QJsonObject O = QJsonDocument::fromJson(Line).object();
    if (!O.isEmpty())
      Result[O[QStringLiteral("file")].toString()] = O;
  }
  return Result;
}

inline QByteArray Read(const QString &AName) {
  QFile F(AName);
  return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

inline bool Write(const QString &AName, const QByteArray &ABytes) {
  QFile F(AName);
  return F.open(QIODevice::WriteOnly | QIODevice::Truncate) && F.write(ABytes) == ABytes.size();
}

inline QByteArray U32LE(quint32 AValue) {
  QByteArray B(4, '\0');
  for (int I = 0; I < 4; ++I)
    B[I] = char((AValue >> (8 * I)) & 0xFF);
  return B;
}

inline QByteArray U16LE(quint16 AValue) { return U32LE(AValue).left(2); }

inline bool HasProgram(const QString &AName) { return !QStandardPaths::findExecutable(AName).isEmpty(); }

struct TRun {
  int ExitCode = -1;
  QByteArray Out;
  QByteArray Err;
};

// Runs a program without a shell; -1 when it could not start or did not end in time.
inline TRun RunProgram(const QString &AProgram, const QStringList &AArguments, const QByteArray &AInput = {}) {
  TRun R;
  QProcess P;
  P.start(AProgram, AArguments);
  if (!P.waitForStarted(10000))
    return R;
  if (!AInput.isEmpty())
    P.write(AInput);
  P.closeWriteChannel();
  if (!P.waitForFinished(120000)) {
    P.kill();
    P.waitForFinished();
    return R;
  }
  R.ExitCode = P.exitStatus() == QProcess::NormalExit ? P.exitCode() : -1;
  R.Out = P.readAllStandardOutput();
  R.Err = P.readAllStandardError();
  return R;
}

// Decodes the whole file; true when ffmpeg finished and reported no error.
inline bool FFmpegDecodesCleanly(const QString &AFile, QByteArray *AErrors = nullptr) {
  const TRun R = RunProgram(QStringLiteral("ffmpeg"), {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                                                QStringLiteral("-i"), AFile, QStringLiteral("-f"), QStringLiteral("null"),
                                                QStringLiteral("-")});
  if (AErrors)
    *AErrors = R.Err;
  return R.ExitCode == 0 && R.Err.trimmed().isEmpty();
}

// A Python snippet under the system interpreter (where mutagen lives); its standard output.
inline TRun Python(const QString &AScript, const QStringList &AArguments) {
  return RunProgram(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), AScript} + AArguments);
}

// exiftool's tags of a file as one JSON object.
inline QJsonObject ExifTool(const QString &AFile) {
  const TRun R = RunProgram(QStringLiteral("exiftool"), {QStringLiteral("-j"), QStringLiteral("-charset"),
                                                  QStringLiteral("utf8"), AFile});
  return QJsonDocument::fromJson(R.Out).array().at(0).toObject();
}

// mediainfo's general section as one JSON object.
inline QJsonObject MediaInfoGeneral(const QString &AFile) {
  const TRun R = RunProgram(QStringLiteral("mediainfo"), {QStringLiteral("--Output=JSON"), AFile});
  const QJsonArray Tracks = QJsonDocument::fromJson(R.Out).object()[QStringLiteral("media")].toObject()[QStringLiteral("track")].toArray();
  for (const QJsonValue &T : Tracks)
    if (T.toObject()[QStringLiteral("@type")].toString() == QLatin1String("General"))
      return T.toObject();
  return {};
}

} // namespace ContainerTest
