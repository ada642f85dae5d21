#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <vector>

// Audio made once per test program by the real encoders, in a temporary folder.
class TAnalyserFixtures {
public:
  static TAnalyserFixtures &Instance();
  bool Ok() const { return FOk; }
  // Encoded fixtures live in a shared cache folder (made once, then renamed into place);
  // everything a test writes goes to this process's own temporary folder.
  QString Path(const QString &AName) const { return FCache + QLatin1Char('/') + AName; }
  QByteArray Bytes(const QString &AName) const;
  // Writes AData under AName in the fixture folder and returns its path.
  QString Write(const QString &AName, const QByteArray &AData) const;

  // Offsets of the frames of an MPEG 1/2/2.5 layer III or II stream that starts at AStart,
  // walked with the standard frame-length formula.
  static std::vector<qsizetype> FrameOffsets(const QByteArray &AData, qsizetype AStart = 0);
  static QByteArray ID3v2Tag(int ABodySize); // an ID3v2.3 header with a zero-filled body
  static bool Run(const QString &AProgram, const QStringList &AArgs);

private:
  TAnalyserFixtures();
  bool Make(const QString &AFolder);
  QTemporaryDir FDir;
  QString FCache;
  bool FOk = false;
};
