#include "CueCreatorUnit.h"

#include "PMKClassHelperUnit.h"

#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QStringList>

#include <cmath>
#include <cstdio>

namespace {
const char CreatedWithDefault[] = "Splicewell - https://www.splicewell.app";
}

QString TCueCreator::IndexTime(double ASeconds) {
  if (!std::isfinite(ASeconds) || ASeconds < 0)
    ASeconds = 0;
  const double Whole = std::floor(ASeconds);
  // Frames are 1/75 s; the fraction is cut, never rounded up to a whole second.
  const int Frames = std::clamp(int(std::floor((ASeconds - Whole) * 75.0)), 0, 74);
  return QStringLiteral("%1:%2")
      .arg(TPMKClassHelper::FormatTime(qint64(std::min(Whole, 9.0e15)), false))
      .arg(Frames, 2, 10, QLatin1Char('0'));
}

QStringList TCueCreator::CueLines(const QString &APerformer, const QString &ACreateApp,
                                  const std::vector<std::unique_ptr<TCueItem>> &AList, int ASilence, int AYear,
                                  const QString &ASourceFilename, const QString &AGenre, const QString &ATitle) {
  const auto Quoted = [](const QString &AText) -> QString { return QLatin1Char('"') + AText + QLatin1Char('"'); };
  const QString FileName = QFileInfo(ASourceFilename).fileName();
  QString Type = TPMKClassHelper::ExtractFileExt(FileName);
  if (Type.startsWith(QLatin1Char('.')))
    Type.remove(0, 1);
  Type = Type.toUpper();

  QStringList Lines;
  if (!AGenre.trimmed().isEmpty())
    Lines << QStringLiteral("REM GENRE = ") + Quoted(AGenre);
  if (AYear > 0)
    Lines << QStringLiteral("REM DATE \"%1\"").arg(AYear);
  Lines << QStringLiteral("REM Created with ") +
               (ACreateApp.isEmpty() ? QString::fromLatin1(CreatedWithDefault) : ACreateApp);
  if (!APerformer.trimmed().isEmpty())
    Lines << QStringLiteral("PERFORMER ") + Quoted(APerformer);
  if (!ATitle.trimmed().isEmpty())
    Lines << QStringLiteral("TITLE ") + Quoted(ATitle);
  Lines << QStringLiteral("FILE ") + Quoted(FileName) + QLatin1Char(' ') + Type;

  double Start = 0;
  int N = 1;
  for (const auto &Item : AList) {
    if (!Item)
      continue;
    Lines << QStringLiteral("  TRACK %1 AUDIO").arg(N, 2, 10, QLatin1Char('0'));
    Lines << QStringLiteral("    PERFORMER ") + Quoted(Item->Performer);
    Lines << QStringLiteral("    TITLE ") + Quoted(Item->Title);
    Lines << QStringLiteral("    INDEX 01 ") + IndexTime(Start);
    Start += Item->Length + ASilence;
    ++N;
  }
  return Lines;
}

bool TCueCreator::CreateCueFile(const QString &AFilename, const QString &APerformer, const QString &ACreateApp,
                                const std::vector<std::unique_ptr<TCueItem>> &AList, int ASilence, int AYear,
                                const QString &ASourceFilename, const QString &AGenre, const QString &ATitle) {
  const QStringList Lines = CueLines(APerformer, ACreateApp, AList, ASilence, AYear, ASourceFilename, AGenre, ATitle);
  // The locale's encoding, no byte order mark; unrepresentable characters become its
  // replacement character.
  QStringEncoder Encoder(QStringConverter::System);
  QByteArray Data;
  for (const QString &L : Lines)
    Data += Encoder.encode(L + QStringLiteral("\r\n"));

  // Written beside the target and renamed over it, so a failed write leaves the old sheet.
  const QString Temp = AFilename + QLatin1Char('~');
  QFile File(Temp);
  if (!File.open(QIODevice::WriteOnly | QIODevice::Truncate))
    return false;
  const bool Written = File.write(Data) == Data.size() && File.flush();
  File.close();
  if (!Written || std::rename(QFile::encodeName(Temp).constData(), QFile::encodeName(AFilename).constData()) != 0) {
    QFile::remove(Temp);
    return false;
  }
  return true;
}
