#include "CliCommands.h"
#include "CliFiles.h"
#include "PMKAudioFileTagEditUnit.h"
#include "PMKAudioFileUnit.h"
#include "PMKContainerRegistryUnit.h"
#include "PMKTagTextUnit.h"
#include "SWSafeFileUnit.h"
#include "ThrededTagUpdateManagerUnit.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <optional>

bool CliLoadAudioFile(TPMKAudioFile &AFile, const QString &AFilename, QJsonObject &AError, bool ARequireStream);
QJsonObject CliFieldsJson(const TPMKAudioFile &AFile);

namespace {

// The command line has no one to ask: a disc-space question is answered Abort, and every
// message becomes an error line.
class TCliMessageHandler : public TPMKMessageHandler {
public:
  void ShowError(const QString &AText) override { Print(AText); }
  TPMKModalResult ShowAbortRetryCancel(const QString &AText) override {
    Print(AText);
    return TPMKModalResult::mrAbort;
  }

private:
  static void Print(QString AText) {
    AText.replace(QLatin1Char('\r'), QLatin1Char(' '));
    QTextStream(stderr) << "splicewell-cli tag: " << AText.simplified() << '\n';
  }
};

struct TTagOptions {
  QString File;
  std::optional<QString> Title, Artist, Album, Genre, Comment;
  std::optional<int> Year, Track;
  bool Clear = false;
};

int Usage() {
  QTextStream(stderr) << "Usage: splicewell-cli tag FILE [--title T] [--artist A] [--album B] [--genre G] [--year Y]\n"
                         "                          [--track N] [--comment C] [--clear]\n";
  return 2;
}

bool ParseArgs(const QStringList &AArgs, TTagOptions &AOptions) {
  bool Options = true; // until "--"
  for (qsizetype I = 0; I < AArgs.size(); ++I) {
    const QString &A = AArgs.at(I);
    if (Options && A == QLatin1String("--")) {
      Options = false;
      continue;
    }
    if (!Options) {
      if (!AOptions.File.isEmpty())
        return false;
      AOptions.File = A;
      continue;
    }
    if (A == QLatin1String("--clear")) {
      AOptions.Clear = true;
      continue;
    }
    if (!A.startsWith(QLatin1String("--"))) {
      if (!AOptions.File.isEmpty())
        return false;
      AOptions.File = A;
      continue;
    }
    if (I + 1 >= AArgs.size())
      return false;
    const QString V = AArgs.at(++I);
    std::optional<QString> *Text = A == QLatin1String("--title")     ? &AOptions.Title
                                   : A == QLatin1String("--artist")  ? &AOptions.Artist
                                   : A == QLatin1String("--album")   ? &AOptions.Album
                                   : A == QLatin1String("--genre")   ? &AOptions.Genre
                                   : A == QLatin1String("--comment") ? &AOptions.Comment
                                                                     : nullptr;
    if (Text) {
      *Text = V;
      continue;
    }
    int N = 0;
    if ((A != QLatin1String("--year") && A != QLatin1String("--track")) || !TPMKTagText::TryStrToInt(V, N) || N < 0)
      return false;
    (A == QLatin1String("--year") ? AOptions.Year : AOptions.Track) = N;
  }
  return !AOptions.File.isEmpty();
}

int Fail(const QString &AFile, const QString &AMessage) {
  QTextStream(stderr) << "splicewell-cli tag: " << TCliFiles::Global().Shown(AFile) << ": "
                      << TCliFiles::Global().Shown(AMessage) << '\n';
  return 1;
}

// Other containers: the fields go through the writer chosen for the file, as for a join. The
// file's own fields that are not named are kept; --clear removes its tags first.
int WriteThroughContainerWriter(TPMKAudioFile &ATarget, const QString &AFile, const TPMKTagEdit &AEdit) {
  QTemporaryDir Caches;
  if (!Caches.isValid())
    return Fail(AFile, QStringLiteral("cannot create a temporary folder"));
  const QString ID3v2Cache = Caches.filePath(QStringLiteral("tags.ID32"));
  // An ID3v1 tag is edited field by field, as in an MPEG file; without a cache the writer keeps
  // the file's (none after --clear).
  QString ID3v1Cache;
  try {
    if (!AEdit.Clear && ATarget.SupportsID3v1() && ATarget.ID3v1Tag()->Exists()) {
      ID3v1Cache = Caches.filePath(QStringLiteral("tags.ID31"));
      QFile F(ID3v1Cache);
      const QByteArray Block = TPMKTagEditor::EditID3v1Block(AEdit, ATarget.ReadMPEGTagBlocks().ID3v1);
      if (!F.open(QIODevice::WriteOnly) || F.write(Block) != Block.size())
        return Fail(AFile, QStringLiteral("cannot write a temporary file"));
    }
    if (AEdit.Clear)
      ATarget.ClearTags(AFile, ATarget.GetTags(), false);
    TPMKAudioFile Fields;
    if (!AEdit.Clear) {
      Fields.LoadFromFile(AFile);
      Fields.RemapTagContentsToID3v2();
    }
    if (AEdit.Title)
      Fields.SetTitle(*AEdit.Title);
    if (AEdit.Artist)
      Fields.SetArtist(*AEdit.Artist);
    if (AEdit.Album)
      Fields.SetAlbum(*AEdit.Album);
    if (AEdit.Comment)
      Fields.SetComment(*AEdit.Comment);
    if (AEdit.Genre)
      Fields.SetGenre(*AEdit.Genre);
    if (AEdit.Year && *AEdit.Year > 0) {
      const TPMKAudioFileDateRecord D{*AEdit.Year, 0, 0, 0, 0, 0};
      Fields.SetReleaseDate(D);
      Fields.SetRecordingDate(D);
    }
    if (AEdit.Track)
      Fields.SetCurrentTrack(*AEdit.Track);
    Fields.SaveID3v2CacheAsFile(ID3v2Cache, true);
  } catch (const std::exception &E) {
    return Fail(AFile, QString::fromUtf8(E.what()));
  }
  std::vector<TSaveErrorItem> Errors;
  if (!TThrededTagUpdateManager::ApplyCachedTags(AFile, ID3v2Cache, ID3v1Cache, QString(), -1, false, false, true,
                                                 false, &Errors))
    return Fail(AFile, Errors.empty() ? QStringLiteral("the file is in use") : Errors.front().ExceptionMessage);
  return 0;
}

} // namespace

int RunTagCommand(const QStringList &AArgs) {
  TTagOptions O;
  if (!ParseArgs(AArgs, O))
    return Usage();
  // A name whose bytes are not UTF-8 is read and written through a link with a plain name.
  O.File = TCliFiles::Global().Readable(O.File);
  // A pipe or a device is refused before anything opens it.
  QString Why;
  if (!TSWFileChecks::CheckReadableFile(O.File, &Why))
    return Fail(O.File, Why);
  // The whole read-modify-write holds the lock: a second writer waits, then gives up.
  TSWFileLock Lock;
  if (!Lock.Acquire(O.File, &Why))
    return Fail(O.File, Why);
  // A file whose tags are whole blocks around its audio (MPEG) must hold its stream and is edited
  // block by block; files of other containers go to their writer, which says whether it can
  // write them.
  const TPMKContainerRow &Row = TPMKContainerRegistry::ForFilename(O.File);
  const bool MPEG = Row.Writer && Row.Writer->Input == TPMKTagWriterInput::Blocks;
  TPMKAudioFile Target;
  QJsonObject Error;
  if (!CliLoadAudioFile(Target, O.File, Error, MPEG))
    return Fail(O.File, Error.value(QStringLiteral("error")).toString());

  TCliMessageHandler Messages;
  TPMKAudioFileHelper::SetMessageHandler(&Messages);
  struct TUnset {
    ~TUnset() { TPMKAudioFileHelper::SetMessageHandler(nullptr); }
  } Unset;

  TPMKTagEdit Edit;
  Edit.Title = O.Title;
  Edit.Artist = O.Artist;
  Edit.Album = O.Album;
  Edit.Genre = O.Genre;
  Edit.Comment = O.Comment;
  Edit.Year = O.Year;
  Edit.Track = O.Track;
  Edit.Clear = O.Clear;
  if (MPEG) {
    // Only what is named changes: every other frame and item keeps its bytes.
    try {
      for (const QString &Note : TPMKTagEditor::ApplyToMPEGFile(Target, Edit))
        QTextStream(stderr) << "splicewell-cli tag: " << O.File << ": note: " << Note << '\n';
    } catch (const std::exception &E) {
      return Fail(O.File, QString::fromUtf8(E.what()));
    }
    return 0;
  }
  return WriteThroughContainerWriter(Target, O.File, Edit);
}

QJsonObject CliFieldsJson(const TPMKAudioFile &AFile) {
  QJsonObject O;
  auto Key = [](const char *AName) {
    // lowerCamelCase of the property; names that are all capitals (ISRC, BPM) in lower case.
    QString K = QString::fromLatin1(AName);
    if (K == K.toUpper())
      return K.toLower();
    K[0] = K[0].toLower();
    return K;
  };
#define SW_CLI_TEXT(Name, Getter, L3, V1, Restrict, Kind, FrameKey)                                         \
  if (const QString V = AFile.Name(); !V.isEmpty())                                                         \
    O.insert(Key(#Name), V);
  SW_PMK_TEXT_FIELDS(SW_CLI_TEXT)
#undef SW_CLI_TEXT
#define SW_CLI_CUSTOM(Name, Getter, Number)                                                                 \
  if (const QString V = AFile.Name(); !V.isEmpty())                                                         \
    O.insert(Key(#Name), V);
  SW_PMK_CUSTOM_FIELDS(SW_CLI_CUSTOM)
#undef SW_CLI_CUSTOM
#define SW_CLI_NUMBER(Name, Getter, Absent)                                                                 \
  if (const qint32 V = AFile.Name(); V > 0)                                                                 \
    O.insert(Key(#Name), V);
  SW_PMK_NUMBER_FIELDS(SW_CLI_NUMBER)
#undef SW_CLI_NUMBER
#define SW_CLI_DATE(Name, Getter, FrameKey)                                                                 \
  if (const QString V = TPMKAudioFileHelper::GetDateTimeStringForSave(AFile.Name()); !V.isEmpty())          \
    O.insert(Key(#Name), V);
  SW_PMK_DATE_FIELDS(SW_CLI_DATE)
#undef SW_CLI_DATE
  // The year shown for a file: the recording date's, else the release date's.
  const qint32 Year = AFile.RecordingDate().Year > 0 ? AFile.RecordingDate().Year : AFile.ReleaseDate().Year;
  if (Year > 0)
    O.insert(QStringLiteral("year"), Year);
  const std::pair<const char *, double> Gains[] = {{"replayTrackGain", AFile.ReplayTrackGain()},
                                                   {"replayAlbumGain", AFile.ReplayAlbumGain()},
                                                   {"replayTrackPeak", AFile.ReplayTrackPeak()},
                                                   {"replayAlbumPeak", AFile.ReplayAlbumPeak()}};
  for (const auto &[Name, Value] : Gains)
    if (Value != 0.0)
      O.insert(QLatin1String(Name), Value);
  O.insert(QStringLiteral("hasPictures"), AFile.HasPictures());
  O.insert(QStringLiteral("isCover"), AFile.IsCover());
  return O;
}
