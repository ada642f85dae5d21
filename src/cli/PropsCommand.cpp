#include "CliCommands.h"
#include "CliFiles.h"
#include "FilePropertiesFactsUnit.h"
#include "PMKAudioFileUnit.h"
#include "PMKContainerRegistryUnit.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <cstdio>

namespace {

QJsonObject ContainedTagsJson(const TContainedTags &ATags) {
  return QJsonObject{{QStringLiteral("ID3v2"), ATags.ID3v2},         {QStringLiteral("ID3v1"), ATags.ID3v1},
                     {QStringLiteral("VorbisComments"), ATags.VorbisComments},
                     {QStringLiteral("APEv2"), ATags.APEv2},         {QStringLiteral("Lyrics3v2"), ATags.Lyrics3v2},
                     {QStringLiteral("WMA"), ATags.WMA},             {QStringLiteral("M4A"), ATags.M4A},
                     {QStringLiteral("WAV"), ATags.WAV}};
}

} // namespace

// Loads a file for the CLI: an error object describes why it could not be read.
bool CliLoadAudioFile(TPMKAudioFile &AFile, const QString &AFilename, QJsonObject &AError, bool ARequireStream) {
  AError = QJsonObject{{QStringLiteral("file"), AFilename}};
  try {
    if (!AFile.LoadFromFile(AFilename)) {
      AError.insert(QStringLiteral("error"), QStringLiteral("cannot open the file"));
      return false;
    }
  } catch (const std::exception &E) {
    AError.insert(QStringLiteral("error"), QString::fromUtf8(E.what()));
    return false;
  }
  // A container that was chosen by the name but whose stream was not recognised.
  const TPMKContainerRow &Named = AFile.ActiveRow();
  if (ARequireStream && AFile.IsUnknownFile() && Named.Type != TPMKAudioFileFileTypes::aftUnknown) {
    QString Text = QStringLiteral("no valid audio stream of the format its name says");
    // The name lies when the content is another container.
    const TPMKContainerRow *Found = TPMKContainerRegistry::ForContent(AFilename);
    if (Found && Found != &Named)
      Text += QStringLiteral("; this .%1 file's content is %2")
                  .arg(TPMKContainerRegistry::ExtensionOf(AFilename).toLower(), QLatin1String(Found->Name));
    AError.insert(QStringLiteral("error"), Text);
    return false;
  }
  return true;
}

int RunPropsCommand(const QStringList &AArgs) {
  if (AArgs.isEmpty()) {
    QTextStream(stderr) << "Usage: splicewell-cli props FILE...\n";
    return 2;
  }
  QTextStream Out(stdout);
  int Status = 0;
  for (const QString &Name : TCliFiles::WithoutEndOfOptions(AArgs)) {
    TPMKAudioFile F;
    QJsonObject O;
    const bool Loaded = CliLoadAudioFile(F, TCliFiles::Global().Readable(Name), O, true);
    O.insert(QStringLiteral("file"), TCliFiles::Global().Shown(Name));
    if (!Loaded) {
      Status = 1;
      // What the file system knows of a file that is there but cannot be read.
      TFileFacts Facts = TFileFacts::Of(TCliFiles::Global().Readable(Name));
      Facts.Hidden = TFileFacts::IsHiddenName(Name); // a name with raw bytes is read through a link
      if (Facts.Exists)
        TFilePropertiesFacts::AddFileFactsToJson(Facts, O);
    } else {
      const TPMKAbstractFile *C = F.ActiveFileClass();
      O.insert(QStringLiteral("FileType"), C->FileType());
      O.insert(QStringLiteral("Version"), C->Version());
      O.insert(QStringLiteral("ProfileName"), C->ProfileName());
      O.insert(QStringLiteral("Bitrate"), qint64(C->Bitrate()));
      O.insert(QStringLiteral("Duration"), qint64(C->Duration()));
      O.insert(QStringLiteral("SampleRate"), qint64(C->SampleRate()));
      O.insert(QStringLiteral("Channels"), int(C->Channels()));
      O.insert(QStringLiteral("BitsPerSample"), qint64(C->BitsPerSample()));
      O.insert(QStringLiteral("FileSize"), qint64(C->FileSize()));
      O.insert(QStringLiteral("IsVBR"), C->IsVBR());
      O.insert(QStringLiteral("AudioStartPosition"), qint64(F.AudioStartPosition()));
      O.insert(QStringLiteral("AudioEndPosition"), qint64(F.AudioEndPosition()));
      O.insert(QStringLiteral("ContainedTags"), ContainedTagsJson(F.GetTags()));
      // File times, attributes, replay gain and pictures, as the properties window shows them.
      TFilePropertiesFacts Facts = TFilePropertiesFacts::FromLoaded(F, TCliFiles::Global().Readable(Name));
      Facts.File.Hidden = TFileFacts::IsHiddenName(Name);
      Facts.AddToJson(O);
    }
    Out << QString::fromUtf8(QJsonDocument(O).toJson(QJsonDocument::Compact)) << '\n';
    Out.flush();
  }
  return Status;
}
