#include "JoinListRowUnit.h"

#include "AudioLibraryUnit.h"
#include "PMKClassHelperUnit.h"

#include <QFileInfo>

#include <cmath>
#include <limits>

TJoinListRow TJoinListRowFiller::FillRow(const QString &AFilename) {
  TJoinListRow Row;
  Row.FileName = AFilename;
  FillFromAudioFile(AFilename, Row);
  Row.LengthSeconds = DecodedLength(AFilename);
  // Without stream properties the decoded length stands in for the duration and bitrate.
  if (Row.Duration == 0 && Row.LengthSeconds > 0)
    Row.Duration = quint32(std::min<double>(std::floor(Row.LengthSeconds), std::numeric_limits<quint32>::max()));
  if (Row.Bitrate == 0 && Row.Duration > 0 && Row.FileSize > 0)
    Row.Bitrate = quint32(std::nearbyint(double(Row.FileSize) * 8.0 / Row.Duration / 1000.0));
  return Row;
}

void TJoinListRowFiller::FillFromAudioFile(const QString &AFilename, TJoinListRow &ARow) {
  const QFileInfo Info(AFilename);
  if (!Info.isFile())
    return;
  // The row keeps 32 bits; larger files show the largest size it can hold.
  ARow.FileSize = quint32(std::min<qint64>(Info.size(), std::numeric_limits<quint32>::max()));
  ARow.FileType = TPMKClassHelper::ExtractFileExt(AFilename).mid(1).toUpper();
}

double TJoinListRowFiller::DecodedLength(const QString &AFilename) {
  auto Stream = TDecodeStream::CreateFile(AFilename);
  if (!Stream)
    return 0;
  return Stream->BytesToSeconds(Stream->Length());
}
