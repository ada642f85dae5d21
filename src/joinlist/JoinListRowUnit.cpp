#include "JoinListRowUnit.h"

#include "AudioLibraryUnit.h"
#include "PMKAudioFileUnit.h"
#include "PMKClassHelperUnit.h"

#include <QFileInfo>

#include <algorithm>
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
  TPMKAudioFile File;
  try {
    if (!File.LoadFromFile(AFilename))
      return;
  } catch (const std::exception &) {
    return; // gone since the check above
  }
  // Containers whose stream was recognised give their own properties; the others keep the
  // extension and the decoded length.
  if (const TPMKAbstractFile *Stream = File.ActiveFileClass(); Stream && Stream->Exists() && !File.IsUnknownFile()) {
    ARow.Duration = Stream->Duration();
    ARow.Bitrate = Stream->Bitrate();
    ARow.FileType = Stream->FileType();
  }
  ARow.Artist = File.Artist();
  ARow.Title = TPMKClassHelper::GetTitleString(File.Title(), File.SubTitle(), File.Remix());
  ARow.Album = TPMKClassHelper::GetAlbumString(File.Album(), File.AlbumSubtitle());
  ARow.Genre = File.Genre();
  const qint32 Released = File.ReleaseDate().Year;
  ARow.Year = std::max(0, Released > 0 ? Released : File.RecordingDate().Year);
}

double TJoinListRowFiller::DecodedLength(const QString &AFilename) {
  auto Stream = TDecodeStream::CreateFile(AFilename);
  if (!Stream)
    return 0;
  return Stream->BytesToSeconds(Stream->Length());
}
