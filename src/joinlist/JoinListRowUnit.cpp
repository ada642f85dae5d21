#include "JoinListRowUnit.h"

#include "AudioLibraryUnit.h"
#include "PMKAudioFileUnit.h"
#include "PMKClassHelperUnit.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>

TJoinListRow TJoinListRowFiller::FillRow(const QString &AFilename) {
  TJoinListRow Row;
  Row.FileName = AFilename;
  {
    QFile Probe(AFilename);
    if (!QFileInfo(AFilename).isFile() || !Probe.open(QIODevice::ReadOnly)) {
      Row.Problem = TRowProblem::rpUnreadable;
      Row.ProblemDetail = QFileInfo::exists(AFilename) ? Probe.errorString() : QStringLiteral("No such file");
      return Row;
    }
    if (Probe.size() == 0) {
      Row.Problem = TRowProblem::rpEmpty;
      return Row;
    }
  }
  const bool Recognised = FillFromAudioFile(AFilename, Row);
  bool Opened = false;
  Row.LengthSeconds = DecodedLength(AFilename, &Opened);
  if (!Opened || (Row.LengthSeconds <= 0 && !Recognised)) {
    Row.Problem = TRowProblem::rpNotAudio;
    // The extension alone does not make a format.
    if (!Recognised)
      Row.FileType.clear();
  }
  // Without stream properties the decoded length stands in for the duration and bitrate.
  if (Row.Duration == 0 && Row.LengthSeconds > 0)
    Row.Duration = quint32(std::min<double>(std::floor(Row.LengthSeconds), std::numeric_limits<quint32>::max()));
  if (Row.Bitrate == 0 && Row.Duration > 0 && Row.FileSize > 0)
    Row.Bitrate = quint32(std::nearbyint(double(Row.FileSize) * 8.0 / Row.Duration / 1000.0));
  return Row;
}

bool TJoinListRowFiller::FillFromAudioFile(const QString &AFilename, TJoinListRow &ARow) {
  const QFileInfo Info(AFilename);
  if (!Info.isFile())
    return false;
  // The row keeps 32 bits; larger files show the largest size it can hold.
  ARow.FileSize = quint32(std::min<qint64>(Info.size(), std::numeric_limits<quint32>::max()));
  ARow.FileType = TPMKClassHelper::ExtractFileExt(AFilename).mid(1).toUpper();
  TPMKAudioFile File;
  try {
    if (!File.LoadFromFile(AFilename))
      return false;
  } catch (const std::exception &) {
    return false; // gone since the check above
  }
  bool Recognised = false;
  // Containers whose stream was recognised give their own properties; the others keep the
  // extension and the decoded length.
  if (const TPMKAbstractFile *Stream = File.ActiveFileClass(); Stream && Stream->Exists() && !File.IsUnknownFile()) {
    ARow.Duration = Stream->Duration();
    ARow.Bitrate = Stream->Bitrate();
    ARow.FileType = Stream->FileType();
    Recognised = true;
  }
  ARow.Artist = File.Artist();
  ARow.Title = File.ListTitle();
  ARow.Album = TPMKClassHelper::GetAlbumString(File.Album(), File.AlbumSubtitle());
  ARow.Genre = File.Genre();
  const qint32 Released = File.ReleaseDate().Year;
  ARow.Year = std::max(0, Released > 0 ? Released : File.RecordingDate().Year);
  return Recognised;
}

double TJoinListRowFiller::DecodedLength(const QString &AFilename, bool *AOpened) {
  auto Stream = TDecodeStream::CreateFile(AFilename);
  if (AOpened)
    *AOpened = Stream != nullptr;
  if (!Stream)
    return 0;
  return Stream->BytesToSeconds(Stream->Length());
}
