// The output tagging: a join's result gets its tags through its container's writer; no thread of its own.
#include "ThrededTagUpdateManagerUnit.h"

#include "PMKAudioFileUnit.h"
#include "PMKClassHelperUnit.h"
#include "PMKContainerRegistryUnit.h"
#include "PMKXMLHelperUnit.h"
#include "SPWTagInformationUnit.h"
#include "SWCallStackUnit.h"
#include "SWGlobalUnit.h"
#include "SWSafeFileUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <typeinfo>

namespace {

void Log(const QString &AText) {
  if (TSWGlobal *G = TSWGlobal::Instance())
    G->AddToLog(AText);
}

// The levelled log's error events.
constexpr int LogLevelError = 2;

QString WithDelimiter(const QString &AFolder) {
  return AFolder.endsWith(QLatin1Char('/')) ? AFolder : AFolder + QLatin1Char('/');
}

} // namespace

bool TSaveErrorItem::IsWMAError() const {
  return ExceptionClass.compare(QLatin1String("EOleException"), Qt::CaseInsensitive) == 0 &&
         ExceptionMessage.contains(QLatin1String("HRESULT: 0x"), Qt::CaseInsensitive);
}

bool TSaveErrorItem::IsFLACError() const {
  return !ExceptionMessage.contains(QLatin1String("does not contain a valid FLAC"), Qt::CaseInsensitive) &&
         ExceptionClass.compare(QLatin1String("EFOpenError"), Qt::CaseInsensitive) != 0;
}

bool TSaveErrorItem::IsUnableToDelete() const {
  return ExceptionMessage.compare(QLatin1String("Error writing FLAC file (Delete old)"), Qt::CaseInsensitive) == 0;
}

TTagException TTagException::FromCurrent() {
  TTagException Result;
  try {
    throw;
  } catch (const EPMKAudioFile &E) {
    Result.Message = E.Message();
    Result.ClassName = TSWCallStack::Demangle(typeid(E).name());
    Result.CallStack = E.CallStack();
  } catch (const std::exception &E) {
    Result.Message = QString::fromUtf8(E.what());
    Result.ClassName = TSWCallStack::Demangle(typeid(E).name());
  } catch (...) {
    Result.Message = QStringLiteral("An exception of unknown type");
    Result.ClassName = QStringLiteral("unknown");
  }
  return Result;
}

QString TThrededTagUpdateManager::DumpCallstack(const QString &AFilename, const TTagException &AException, bool ASave,
                                                QString *ASavedAs) {
  QStringList Lines;
  Lines << QStringLiteral("Exception whilst saving file: ") + AFilename
        << QStringLiteral("Exception: ") + AException.Message
        << QStringLiteral("Exception-class: ") + AException.ClassName << QStringLiteral("<callstack-items>");
  // Without the stack of the place that raised it, the reporting code's own stack is the best
  // there is.
  const std::vector<TSWCallStackEntry> Stack =
      AException.CallStack.empty() ? TSWCallStack::Capture(1) : TSWCallStack::Resolve(AException.CallStack);
  // The exception's own constructor, where the stack was taken, is no part of the story.
  size_t First = 0;
  while (First < Stack.size() && Stack[First].UnitName == QLatin1String("PMKAudioFileErrorUnit.h"))
    ++First;
  for (size_t I = First; I < Stack.size(); ++I) {
    const TSWCallStackEntry &E = Stack[I];
    if (E.UnitName.isEmpty())
      continue;
    Lines << QStringLiteral("<item>")
          << QStringLiteral("<unitname>%1</unitname>").arg(TPMKXMLHelper::PrepareXMLString(E.UnitName))
          << QStringLiteral("<class>%1</class>").arg(TPMKXMLHelper::PrepareXMLString(E.ClassName))
          << QStringLiteral("<procedure>%1</procedure>").arg(TPMKXMLHelper::PrepareXMLString(E.Procedure))
          << QStringLiteral("<line>%1</line>").arg(E.Line) << QStringLiteral("</item>");
  }
  Lines << QStringLiteral("</callstack-items>");
  const QString Text = Lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
  if (ASave) {
    TSWGlobal *G = TSWGlobal::Instance();
    const QString Path = G ? G->WriteExceptionReport(QStringLiteral("tagexception"), Text) : QString();
    if (ASavedAs)
      *ASavedAs = Path;
  }
  return Text;
}

bool TThrededTagUpdateManager::ApplyCachedTags(const QString &AFilename, const QString &AID3v2CacheFile,
                                               const QString &AID3v1CacheFile, const QString &ALyrics3CacheFile,
                                               qint32 ADatabaseID, bool AUseAPE2AndID3v2, bool AIgnoreReadOnly,
                                               bool ACopyOriginalTags, bool AVerbose,
                                               std::vector<TSaveErrorItem> *AErrorList) {
  Q_UNUSED(ADatabaseID); // files of a music database are tagged like any other here
  Q_UNUSED(AVerbose);
  Log(QStringLiteral("TThrededTagUpdateManager.ApplyCachedTags(1)"));
  if (TPMKClassHelper::IsCDAFile(AFilename))
    return true;

  const QString APEv2CacheFile = TPMKClassHelper::ChangeFileExt(AID3v2CacheFile, QStringLiteral(".ape2"));
  // The container's writer, chosen by the name; names no writer claims go to the MPEG writer,
  // which refuses a file that holds no MPEG stream.
  const TPMKContainerRow &Row = TPMKContainerRegistry::ForFilename(AFilename);
  const TPMKTagWriterSlot *Writer =
      AUseAPE2AndID3v2 && Row.WriterWhenAPEv2Asked ? Row.WriterWhenAPEv2Asked : Row.Writer;
  const bool Converting = Writer && Writer->Input == TPMKTagWriterInput::Fields;
  bool Result = true;
  const bool MPEGWriter = !Converting;
  TTagException Failure;
  bool Failed = false;
  // Another program holding such a file open would see it change under its feet (asked before
  // this writer's own lock is taken, which would count as such a program).
  if (Writer && Writer->RefuseWhenInUse && TPMKClassHelper::IsFileInUse(AFilename))
    return false;
  try {
    // One writer at a time for the whole read-modify-write: another program tagging the file
    // meanwhile would lose its tags or get a damaged file.
    TSWFileLock Lock;
    QString LockError;
    if (!Lock.Acquire(AFilename, &LockError))
      throw EPMKAudioFile(LockError);
    TPMKAudioFile Tagged;
    if (Converting) {
      TPMKTagWriteOptions Options;
      Options.OverrideReadOnly = AIgnoreReadOnly;
      Options.CopyOriginalFields = ACopyOriginalTags;
      Options.TempFolder = TSWGlobal::Instance() ? TSWGlobal::Instance()->GetTempPath() : QDir::tempPath();
      Tagged.WriteFieldsFromCache(*Writer, AFilename,
                                  {AID3v2CacheFile, AID3v1CacheFile, ALyrics3CacheFile, APEv2CacheFile}, Options);
    } else {
      Log(QStringLiteral("TThrededTagUpdateManager.ApplyCachedTags(2)"));
      Tagged.SetOverrideReadOnly(AIgnoreReadOnly);
      Log(QStringLiteral("TThrededTagUpdateManager.ApplyCachedTags(3)"));
      if (!Tagged.LoadFromFile(AFilename))
        throw EPMKAudioFile(QStringLiteral("Error reading file (%1)").arg(AFilename));
      Log(QStringLiteral("TThrededTagUpdateManager.ApplyCachedTags(4)"));
      Tagged.ApplyID3AndLyricsTagsToMPEGFile(AFilename, AID3v2CacheFile, ALyrics3CacheFile, AID3v1CacheFile, false);
      Log(QStringLiteral("TThrededTagUpdateManager.ApplyCachedTags(5)"));
      Log(QStringLiteral("Tags Applied"));
    }
  } catch (...) {
    Result = false;
    Failed = true;
    Failure = TTagException::FromCurrent();
  }

  if (Failed) {
    const QString Report = DumpCallstack(AFilename, Failure, AErrorList == nullptr);
    if (AErrorList)
      AErrorList->push_back({Failure.Message, Failure.ClassName, AFilename, Report});
    if (MPEGWriter)
      Log(QStringLiteral("ApplyID3AndLyricsTagsToMPEGFileException: ") + Failure.Message + QLatin1Char(' ') +
          Failure.ClassName);
    if (!AErrorList)
      if (TSWGlobal *G = TSWGlobal::Instance())
        G->AddToLogLevelled(LogLevelError,
                            QStringLiteral("Could not apply tags to file: %1. Message: %2, Class: %3")
                                .arg(AFilename, Failure.Message, Failure.ClassName),
                            false);
  }
  if (Result)
    for (const QString &Cache : {AID3v2CacheFile, AID3v1CacheFile, ALyrics3CacheFile})
      if (!Cache.isEmpty() && QFileInfo::exists(Cache))
        QFile::remove(Cache);
  return Result;
}

bool TOutputTagging::TagResult(const QString &AFilename, const TSPWTagInformation &ATags, const QString &ATempFolder,
                               std::vector<TSaveErrorItem> *AErrorList) {
  TPMKAudioFile Fields;
  Fields.SetTitle(ATags.Title);
  Fields.SetArtist(ATags.Artist);
  Fields.SetAlbum(ATags.Album);
  Fields.SetComment(ATags.Comment);
  Fields.SetGenre(ATags.Genre);
  if (ATags.Year > 0) {
    const TPMKAudioFileDateRecord Date{ATags.Year, 0, 0, 0, 0, 0};
    Fields.SetReleaseDate(Date);
    Fields.SetRecordingDate(Date);
  }
  if (ATags.Track >= 0)
    Fields.SetCurrentTrack(ATags.Track);

  TSWGlobal *G = TSWGlobal::Instance();
  QString ID3v2Cache, ID3v1Cache;
  if (!ATempFolder.isEmpty() || !G) {
    const QString Folder = WithDelimiter(ATempFolder.isEmpty() ? QDir::tempPath() : ATempFolder);
    const QString Base = Folder + TPMKClassHelper::GetNewGUID();
    ID3v2Cache = Base + QStringLiteral(".ID32");
    ID3v1Cache = Base + QStringLiteral(".ID31");
  } else {
    ID3v2Cache = G->GetUniqueID32Filename();
    ID3v1Cache = G->GetUniqueID31Filename();
  }
  bool Result = false;
  try {
    Fields.SaveID3v2CacheAsFile(ID3v2Cache, true);
    // With custom data the ID3v1 tag goes out as it stands: empty, as the setters fill only the
    // ID3v2 tag, so the result gets no ID3v1 tag.
    Fields.SaveID3v1CacheAsFile(ID3v1Cache, true, false);
    Result = TThrededTagUpdateManager::ApplyCachedTags(AFilename, ID3v2Cache, ID3v1Cache, QString(), -1, false, true,
                                                       false, true, AErrorList);
  } catch (...) {
    // The cache files could not be written (a full or missing temporary folder).
    const TTagException Failure = TTagException::FromCurrent();
    if (AErrorList)
      AErrorList->push_back({Failure.Message, Failure.ClassName, AFilename, QString()});
    else if (G)
      G->AddToLogLevelled(LogLevelError,
                          QStringLiteral("Could not apply tags to file: %1. Message: %2, Class: %3")
                              .arg(AFilename, Failure.Message, Failure.ClassName),
                          false);
  }
  if (!Result && AErrorList)
    for (const QString &Cache : {ID3v2Cache, ID3v1Cache})
      QFile::remove(Cache);
  return Result;
}
