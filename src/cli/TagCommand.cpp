#include "CliCommands.h"
#include "CliFiles.h"
#include "PMKAudioFileTagEditUnit.h"
#include "PMKAudioFileUnit.h"
#include "PMKContainerRegistryUnit.h"
#include "PMKTagTextUnit.h"
#include "SWSafeFileUnit.h"
#include "ThrededTagUpdateManagerUnit.h"
#include "WMATagIteratorUnit.h"

#include <QDir>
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

// --clear on a file whose own tag its container's writer rewrites: the own tag goes first, then
// the ID3 tags the container carries around its audio.
void ClearOwnAndAroundTags(const QString &AFile, const TPMKAudioFile &ALoaded) {
  TContainedTags Present = ALoaded.GetTags();
  TPMKAudioFile Clearer;
  Clearer.ClearTags(AFile, Present, false);
  const TPMKContainerRow &Row = ALoaded.ActiveRow();
  if (!Row.OwnTag || Row.OwnTagAlwaysCleared)
    return;
  Present.*Row.OwnTag = false;
  Clearer.ClearTags(AFile, Present, false);
}

TPMKTagEdit EditOf(const TTagOptions &AOptions) {
  TPMKTagEdit Edit;
  Edit.Title = AOptions.Title;
  Edit.Artist = AOptions.Artist;
  Edit.Album = AOptions.Album;
  Edit.Genre = AOptions.Genre;
  Edit.Comment = AOptions.Comment;
  Edit.Year = AOptions.Year;
  Edit.Track = AOptions.Track;
  Edit.Clear = AOptions.Clear;
  return Edit;
}

int Fail(const QString &AFile, const QString &AMessage) {
  QTextStream(stderr) << "splicewell-cli tag: " << TCliFiles::Global().Shown(AFile) << ": "
                      << TCliFiles::Global().Shown(AMessage) << '\n';
  return 1;
}

// What the remapping into ID3v2 leaves out but a converting writer writes again from the cache:
// without these, naming one field would drop the featured artist, the album identifier and the
// pictures of the file's own tag.
void KeepOwnTagExtras(TPMKAudioFile &AFields, const QString &AFolder) {
  AFields.SetFeaturedArtist(AFields.FeaturedArtist());
  AFields.SetAlbumID(AFields.AlbumID());
  if (const auto *ASF = dynamic_cast<const TWMATagIterator *>(AFields.ASFIterator()))
    for (int I = 0; I < ASF->APICCount(); ++I) {
      const TPMKID3v2AttachedPictureField *P = ASF->APIC(I);
      if (!P->GetExists())
        continue;
      const QString Saved = P->SavePictureToFilename(AFolder, I, false, true, QStringLiteral("te_"));
      if (Saved.isEmpty())
        throw EPMKAudioFile(QStringLiteral("cannot keep the file's pictures"));
      AFields.AddAPICItemToID3v2List(quint8(P->PictureType()), P->Description(), Saved);
      QFile::remove(Saved);
      // The file gave the data; the MIME type is the picture's own, not one guessed from a name.
      TID3v2TagIterator *It = AFields.ID3v2Iterator();
      if (const int Added = It->FindAPICIndexByTypeAndDescription(P->PictureType(), P->Description()); Added >= 0)
        It->APIC(Added)->AssignFromAPIC(*P);
    }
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
  // A file whose tags are whole blocks around its audio (MPEG), or whose container edits its own
  // tag field by field, must hold its stream and is edited in place; files of other containers go
  // to their writer, which says whether it can write them.
  const TPMKContainerRow &Row = TPMKContainerRegistry::ForFilename(O.File);
  const bool MPEG = Row.Writer && Row.Writer->Input == TPMKTagWriterInput::Blocks;
  const bool ByField = MPEG || (Row.Writer && Row.Writer->EditFields);
  TPMKAudioFile Target;
  QJsonObject Error;
  if (!CliLoadAudioFile(Target, O.File, Error, ByField))
    return Fail(O.File, Error.value(QStringLiteral("error")).toString());

  TCliMessageHandler Messages;
  TPMKAudioFileHelper::SetMessageHandler(&Messages);
  struct TUnset {
    ~TUnset() { TPMKAudioFileHelper::SetMessageHandler(nullptr); }
  } Unset;

  // Only what is named changes: every other frame and item keeps its bytes.
  const TPMKTagEdit Edit = EditOf(O);
  if (ByField) {
    try {
      const QStringList Notes =
          MPEG ? TPMKTagEditor::ApplyToMPEGFile(Target, Edit) : Row.Writer->EditFields(O.File, Edit);
      for (const QString &Note : Notes)
        QTextStream(stderr) << "splicewell-cli tag: " << O.File << ": note: " << Note << '\n';
    } catch (const std::exception &E) {
      return Fail(O.File, QString::fromUtf8(E.what()));
    }
    return 0;
  }

  // Other containers: the fields go through the writer chosen for the file, as for a join.
  QTemporaryDir Caches;
  if (!Caches.isValid())
    return Fail(O.File, QStringLiteral("cannot create a temporary folder"));
  const QString ID3v2Cache = Caches.filePath(QStringLiteral("tags.ID32"));
  const QString ID3v1Cache = Caches.filePath(QStringLiteral("tags.ID31"));
  try {
    if (O.Clear)
      ClearOwnAndAroundTags(O.File, Target);
    TPMKAudioFile Fields;
    if (!O.Clear) {
      Fields.LoadFromFile(O.File);
      Fields.RemapTagContentsToID3v2();
      KeepOwnTagExtras(Fields, Caches.path());
    }
    if (O.Title)
      Fields.SetTitle(*O.Title);
    if (O.Artist)
      Fields.SetArtist(*O.Artist);
    if (O.Album)
      Fields.SetAlbum(*O.Album);
    if (O.Comment)
      Fields.SetComment(*O.Comment);
    if (O.Genre)
      Fields.SetGenre(*O.Genre);
    if (O.Year && *O.Year > 0) {
      const TPMKAudioFileDateRecord D{*O.Year, 0, 0, 0, 0, 0};
      Fields.SetReleaseDate(D);
      Fields.SetRecordingDate(D);
    }
    if (O.Track)
      Fields.SetCurrentTrack(*O.Track);
    Fields.SaveID3v2CacheAsFile(ID3v2Cache, true);
    // An ID3v1 tag is edited field by field, as in an MPEG file; the setters above fill only the
    // ID3v2 tag, so a cache of the loaded one would keep its old values.
    if (!O.Clear && Target.SupportsID3v1() && Target.ID3v1Tag()->Exists()) {
      QFile F(ID3v1Cache);
      const QByteArray Block = TPMKTagEditor::EditID3v1Block(Edit, Target.ReadMPEGTagBlocks().ID3v1);
      if (!F.open(QIODevice::WriteOnly) || F.write(Block) != Block.size())
        return Fail(O.File, QStringLiteral("cannot write a temporary file"));
    } else {
      Fields.SaveID3v1CacheAsFile(ID3v1Cache, true, false);
    }
  } catch (const std::exception &E) {
    return Fail(O.File, QString::fromUtf8(E.what()));
  }
  std::vector<TSaveErrorItem> Errors;
  if (!TThrededTagUpdateManager::ApplyCachedTags(O.File, ID3v2Cache, ID3v1Cache, QString(), -1, false, false, false,
                                                 false, &Errors))
    return Fail(O.File, Errors.empty() ? QStringLiteral("the file is in use") : Errors.front().ExceptionMessage);
  return 0;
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
