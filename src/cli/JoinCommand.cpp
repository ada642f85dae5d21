#include "CliCommands.h"

#include "AudioLibraryUnit.h"
#include "CueCreatorUnit.h"
#include "EncodeThreadUnit.h"
#include "EncoderUnitTypesUnit.h"
#include "JoinListRowUnit.h"
#include "MPEGAnalyserThreadUnit.h"
#include "MPEGCheckerObjectUnit.h"
#include "PMKClassHelperUnit.h"
#include "SPWHelperUnit.h"
#include "SWGlobalUnit.h"
#include "ThrededTagUpdateManagerUnit.h"
#include "ToolFileListUnit.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Exit statuses: every source joined; some failed but a result was written; no result.
constexpr int ExitAllJoined = 0;
constexpr int ExitSomeFailed = 1;
constexpr int ExitNoResult = 2;

QTextStream &Err() {
  static QTextStream S(stderr);
  return S;
}

QTextStream &Out() {
  static QTextStream S(stdout);
  return S;
}

int Fail(const QString &AMessage) {
  Err() << "splicewell-cli join: " << AMessage << Qt::endl;
  return ExitNoResult;
}

// Ctrl-C reaches the event loop through a pipe; the handler itself only writes one byte.
int GSignalPipe[2] = {-1, -1};

void OnSignal(int) {
  const char Byte = 1;
  [[maybe_unused]] const ssize_t N = ::write(GSignalPipe[1], &Byte, 1);
  std::signal(SIGINT, SIG_DFL); // a second Ctrl-C ends the program at once
}

int TerminalWidth() {
  winsize W{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &W) == 0 && W.ws_col > 20)
    return W.ws_col;
  return 80;
}

TEncoderMode ModeFromName(const QString &AName) {
  for (int I = 0; I < 10; ++I) {
    const TEncoderMode Mode = TEncodingHelpers::EncoderModeFromListIndex(I);
    if (TEncodingHelpers::DisplayName(Mode).compare(AName, Qt::CaseInsensitive) == 0)
      return Mode;
  }
  // The display name of FLAC output is "Flac"; also accept the short names people type.
  if (AName.compare(QLatin1String("ogg"), Qt::CaseInsensitive) == 0)
    return TEncoderMode::emToOgg;
  if (AName.compare(QLatin1String("wav"), Qt::CaseInsensitive) == 0)
    return TEncoderMode::emToWAVE;
  if (AName.compare(QLatin1String("wv"), Qt::CaseInsensitive) == 0)
    return TEncoderMode::emToWAVPack;
  return TEncoderMode::emUnknown;
}

TEncoderMode ModeFromExtension(const QString &AFilename) {
  const QString Ext = TPMKClassHelper::ExtractFileExt(AFilename).toLower();
  if (Ext.isEmpty())
    return TEncoderMode::emUnknown;
  if (Ext == QLatin1String(".wave"))
    return TEncoderMode::emToWAVE;
  for (int I = 0; I < 10; ++I) {
    const TEncoderMode Mode = TEncodingHelpers::EncoderModeFromListIndex(I);
    if (TEncodingHelpers::GetFileExtByType(Mode) == Ext)
      return Mode;
  }
  return TEncoderMode::emUnknown;
}

// The silent analysis of the result, as after a join in the main window: one entry for a file
// the analyser takes (0 = no problem), none for any other.
QList<int> AnalyseSilently(const QString &AFilename) {
  const TAnalyserSettings Settings = TAnalyserSettings::FromGlobal();
  const bool Accepted = TPMKClassHelper::IsMPEGFile(AFilename) ||
                        (TPMKClassHelper::IsFLACFile(AFilename) && !Settings.FLACPath.isEmpty() &&
                         QFileInfo::exists(Settings.FLACPath));
  if (!Accepted)
    return {};
  TMPEGCheckerObject Checker(Settings.Verdicts);
  TBitrateList Histograms;
  try {
    const auto Result = TMP3AnalyzeThread::AnalyseFile(Checker, AFilename, Settings, Histograms);
    return {Result->Item.Quality == TQualityRating::qrGood ? 0 : 1};
  } catch (const std::exception &E) {
    Err() << "splicewell-cli join: the analysis failed: " << QString::fromUtf8(E.what()) << Qt::endl;
    return {};
  }
}

QString FormatList() {
  QStringList Names;
  for (int I = 0; I < 10; ++I)
    Names << TEncodingHelpers::DisplayName(TEncodingHelpers::EncoderModeFromListIndex(I));
  return Names.join(QStringLiteral(", "));
}

// Shows the run: a bar on a terminal, one line per source otherwise.
class TProgressPrinter {
public:
  TProgressPrinter(const TToolFileList &AList, bool ATerminal) : FList(AList), FTerminal(ATerminal) {}

  void Report(const TEncodeWaitThread &AWait) {
    const int Count = FList.Count();
    const int Current = AWait.CurrentFile();
    if (AWait.EncoderOperation() == TEncoderOperation::eoNormalizing) {
      if (!FNormalizingShown) {
        FinishLine();
        Out() << "Applying replay gain..." << Qt::endl;
        FNormalizingShown = true;
      }
      return;
    }
    const QString Name = Current >= 0 && Current < Count ? FList.Filename(Current) : QString();
    if (!FTerminal) {
      if (Current != FLastFile)
        Out() << QStringLiteral("[%1/%2] ").arg(Current + 1).arg(Count) << Name << Qt::endl;
      FLastFile = Current;
      return;
    }
    FLastFile = Current;
    const int Percent = AWait.Percent();
    const int BarWidth = 20;
    const int Filled = Percent * BarWidth / 100;
    QString Line = QStringLiteral("%1/%2 [%3%4] %5%  %6/%7  ")
                       .arg(Current + 1)
                       .arg(Count)
                       .arg(QString(Filled, QLatin1Char('#')))
                       .arg(QString(BarWidth - Filled, QLatin1Char('-')))
                       .arg(Percent, 3)
                       .arg(AWait.CurrentPosition())
                       .arg(AWait.Length());
    const int Room = TerminalWidth() - 1 - int(Line.size());
    QString Shown = QFileInfo(Name).fileName();
    if (Room < 4)
      Shown.clear();
    else if (Shown.size() > Room)
      Shown = QStringLiteral("...") + Shown.right(Room - 3);
    Line += Shown;
    Out() << '\r' << Line.leftJustified(FLastWidth) << Qt::flush;
    FLastWidth = int(Line.size());
    FOpenLine = true;
  }

  void FinishLine() {
    if (FOpenLine)
      Out() << Qt::endl;
    FOpenLine = false;
  }

private:
  const TToolFileList &FList;
  bool FTerminal;
  int FLastFile = -1;
  int FLastWidth = 0;
  bool FOpenLine = false;
  bool FNormalizingShown = false;
};

} // namespace

int RunJoinCommand(const QStringList &AArgs) {
  QCommandLineParser Parser;
  Parser.setApplicationDescription(QStringLiteral("Joins audio files into one file."));
  const QCommandLineOption OutOption({QStringLiteral("o"), QStringLiteral("output")},
                                     QStringLiteral("The joined file."), QStringLiteral("OUT"));
  const QCommandLineOption FormatOption(QStringLiteral("format"),
                                        QStringLiteral("Output format: ") + FormatList() +
                                            QStringLiteral(" (default: from OUT's extension)."),
                                        QStringLiteral("NAME"));
  const QCommandLineOption SilenceOption(QStringLiteral("silence"),
                                         QStringLiteral("Seconds of silence between sources."),
                                         QStringLiteral("SECONDS"));
  const QCommandLineOption CueOption(QStringLiteral("cue"), QStringLiteral("Write a CUE sheet beside OUT."));
  const QCommandLineOption AnalyseOption(
      QStringLiteral("analyse"),
      QStringLiteral("Check the result for damage afterwards (MPEG audio and FLAC) and print the verdict; a "
                     "result with errors, or of another format, gives exit status 1."));
  const QCommandLineOption SetOption(QStringLiteral("set"),
                                     QStringLiteral("Override a setting for this run (repeatable)."),
                                     QStringLiteral("KEY=VALUE"));
  const QCommandLineOption TitleOption(QStringLiteral("title"), QStringLiteral("Title."), QStringLiteral("T"));
  const QCommandLineOption ArtistOption(QStringLiteral("artist"), QStringLiteral("Artist."), QStringLiteral("A"));
  const QCommandLineOption AlbumOption(QStringLiteral("album"), QStringLiteral("Album."), QStringLiteral("B"));
  const QCommandLineOption GenreOption(QStringLiteral("genre"), QStringLiteral("Genre."), QStringLiteral("G"));
  const QCommandLineOption YearOption(QStringLiteral("year"), QStringLiteral("Year."), QStringLiteral("Y"));
  const QCommandLineOption TrackOption(QStringLiteral("track"), QStringLiteral("Track number."),
                                       QStringLiteral("N"));
  const QCommandLineOption CommentOption(QStringLiteral("comment"), QStringLiteral("Comment."),
                                         QStringLiteral("C"));
  const QCommandLineOption HelpOption({QStringLiteral("h"), QStringLiteral("help")},
                                      QStringLiteral("Show this help."));
  Parser.addOptions({OutOption, FormatOption, SilenceOption, CueOption, AnalyseOption, SetOption, TitleOption,
                     ArtistOption, AlbumOption, GenreOption, YearOption, TrackOption, CommentOption, HelpOption});
  Parser.addPositionalArgument(QStringLiteral("IN"), QStringLiteral("Source files, in join order."),
                               QStringLiteral("IN..."));

  if (!Parser.parse(QStringList{QStringLiteral("splicewell-cli join")} + AArgs))
    return Fail(Parser.errorText());
  if (Parser.isSet(HelpOption)) {
    QString Help = Parser.helpText();
    Help = QStringLiteral("Usage: splicewell-cli join -o OUT [options] IN...") + Help.mid(Help.indexOf(QLatin1Char('\n')));
    Out() << Help;
    return ExitAllJoined;
  }
  if (!Parser.isSet(OutOption) || Parser.value(OutOption).trimmed().isEmpty())
    return Fail(QStringLiteral("no output file given (-o OUT)"));
  const QStringList Inputs = Parser.positionalArguments();
  if (Inputs.isEmpty())
    return Fail(QStringLiteral("no source files given"));
  const QString Output = QFileInfo(Parser.value(OutOption)).absoluteFilePath();

  TEncoderMode Mode = TEncoderMode::emUnknown;
  if (Parser.isSet(FormatOption)) {
    Mode = ModeFromName(Parser.value(FormatOption).trimmed());
    if (Mode == TEncoderMode::emUnknown)
      return Fail(QStringLiteral("unknown format '%1' (one of: %2)").arg(Parser.value(FormatOption), FormatList()));
  } else {
    Mode = ModeFromExtension(Output);
    if (Mode == TEncoderMode::emUnknown)
      return Fail(QStringLiteral("cannot tell the format from '%1'; use --format (one of: %2)")
                      .arg(QFileInfo(Output).fileName(), FormatList()));
  }

  // As the main window's side panel: fields not given are written empty.
  TSPWTagInformation Tags;
  const bool Tagging = Parser.isSet(TitleOption) || Parser.isSet(ArtistOption) || Parser.isSet(AlbumOption) ||
                       Parser.isSet(GenreOption) || Parser.isSet(CommentOption) || Parser.isSet(YearOption) ||
                       Parser.isSet(TrackOption);
  Tags.Title = Parser.value(TitleOption);
  Tags.Artist = Parser.value(ArtistOption);
  Tags.Album = Parser.value(AlbumOption);
  Tags.Genre = Parser.value(GenreOption);
  Tags.Comment = Parser.value(CommentOption);
  bool Ok = true;
  if (Parser.isSet(YearOption) && ((Tags.Year = Parser.value(YearOption).toInt(&Ok)), !Ok))
    return Fail(QStringLiteral("--year needs a number"));
  if (Parser.isSet(TrackOption) && ((Tags.Track = Parser.value(TrackOption).toInt(&Ok)), !Ok))
    return Fail(QStringLiteral("--track needs a number"));

  std::unique_ptr<TSWGlobal> Global;
  try {
    Global = std::make_unique<TSWGlobal>();
  } catch (const std::exception &E) {
    return Fail(QString::fromUtf8(E.what()));
  }
  // Overrides live in a copy of the store, so they never reach the options file.
  TCWRegistryUnit Settings = Global->Reg();
  for (const QString &Assignment : Parser.values(SetOption)) {
    const qsizetype Equals = Assignment.indexOf(QLatin1Char('='));
    if (Equals <= 0)
      return Fail(QStringLiteral("--set needs KEY=VALUE, got '%1'").arg(Assignment));
    const QString Key = Assignment.left(Equals);
    if (!Settings.PropertyExists(Key) && Settings.DefaultKeyList().count(Key) == 0)
      Err() << "splicewell-cli join: warning: '" << Key << "' is not a known setting" << Qt::endl;
    Settings.SetString(Key, Assignment.mid(Equals + 1));
  }
  int Silence = Settings.GetInteger(QStringLiteral("InsertSilenceSeconds"), 0);
  if (Parser.isSet(SilenceOption)) {
    Silence = Parser.value(SilenceOption).toInt(&Ok);
    if (!Ok || Silence < 0)
      return Fail(QStringLiteral("--silence needs a whole number of seconds, 0 or more"));
  }
  Silence = std::max(0, Silence);

  // As the main window builds it: one entry per path, a path given twice is joined once.
  TToolFileList List;
  for (const QString &In : Inputs)
    List.AddFile(QDir::cleanPath(QFileInfo(In).absoluteFilePath()), -1, true);

  const TEncoderSettings EncoderSettings = TEncodingHelpers::ReadEncoderSettings(Settings);
  TEncodingHelpers::LoadEncoderSettingsWords(Global->TM());
  const TEncodeParams Params = TEncodingHelpers::FillJoinParams(EncoderSettings, Mode, Output, Silence,
                                                                Global->GetEncoderPaths(), &List);

  const bool Terminal = ::isatty(STDOUT_FILENO) == 1;
  Out() << QStringLiteral("Joining %1 file(s) into %2 (%3: %4)")
               .arg(List.Count())
               .arg(Output, TEncodingHelpers::DisplayName(Mode),
                    TEncodingHelpers::SettingsToText(Mode, EncoderSettings))
        << Qt::endl;

  TEncodeWaitThread Wait(Params);
  Wait.EncodeThread().SetTempPath(Settings.GetString(QStringLiteral("SW_TempPath")));
  TProgressPrinter Printer(List, Terminal);
  QEventLoop Loop;
  bool Cancelled = false;
  Wait.SetThreadMethod([&] {
    if (!Cancelled)
      Printer.Report(Wait);
  });
  Wait.SetOnDone([&] { Loop.quit(); });

  std::unique_ptr<QSocketNotifier> SignalNotifier;
  if (::pipe2(GSignalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
    SignalNotifier = std::make_unique<QSocketNotifier>(GSignalPipe[0], QSocketNotifier::Read);
    QObject::connect(SignalNotifier.get(), &QSocketNotifier::activated, [&] {
      char Buffer[16];
      while (::read(GSignalPipe[0], Buffer, sizeof Buffer) > 0) {
      }
      if (Cancelled)
        return;
      Cancelled = true;
      // As the Cancel button: the worker stops its encoder and removes its working folder.
      Wait.TerminateThread();
    });
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
  }

  Wait.start();
  Loop.exec();
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  SignalNotifier.reset();
  for (int &Fd : GSignalPipe) {
    if (Fd >= 0)
      ::close(Fd);
    Fd = -1;
  }
  Printer.FinishLine();

  if (Cancelled) {
    // The worker has removed its folder already; this catches anything left behind.
    const QString Folder = Wait.LocalFolder();
    if (!Folder.isEmpty() && QDir(Folder).exists()) {
      QDir Dir(Folder);
      for (const QString &F : Dir.entryList(QDir::Files | QDir::Hidden))
        Dir.remove(F);
      QDir().rmdir(Folder);
    }
    Err() << "Cancelled." << Qt::endl;
    return ExitNoResult;
  }

  for (const QString &Line : Wait.ErrorList())
    Err() << Line << Qt::endl;
  const TToolFileList &Result = Wait.ResultList();
  int Failed = 0;
  for (int I = 0; I < Result.Count(); ++I) {
    if (Result.Modified(I))
      continue;
    ++Failed;
    // Failures the lines above do not name (an encoder that would not start, a decoding
    // failure part way) still get a line here.
    const QString Name = Result.Filename(I);
    bool Named = false;
    for (const QString &Line : Wait.ErrorList())
      Named = Named || Line.endsWith(QStringLiteral("File: ") + Name);
    if (!Named) {
      QString Reason = QStringLiteral("not joined completely");
      for (const auto &Item : Wait.ErrorFileList())
        if (Item->Filename == Name && !Item->Error.isEmpty())
          Reason = Item->Error;
      Err() << Reason << ". File: " << Name << Qt::endl;
    }
  }

  if (!Wait.ResultWritten()) {
    Err() << "splicewell-cli join: no result was written" << Qt::endl;
    return ExitNoResult;
  }

  bool Incomplete = Failed > 0;
  if (Tagging) {
    std::vector<TSaveErrorItem> TagErrors;
    if (!TOutputTagging::TagResult(Output, Tags, Settings.GetString(QStringLiteral("SW_TempPath")), &TagErrors)) {
      Incomplete = true;
      Err() << "splicewell-cli join: the tags were not written: "
            << (TagErrors.empty() ? QStringLiteral("the file is in use") : TagErrors.front().ExceptionMessage)
            << Qt::endl;
    }
  }

  if (Parser.isSet(CueOption)) {
    // One track per joined source, with the title and artist its tags give and its decoded
    // length.
    std::vector<std::unique_ptr<TCueItem>> Items;
    for (int I = 0; I < Result.Count(); ++I) {
      if (!Result.Modified(I))
        continue;
      const TJoinListRow Row = TJoinListRowFiller::FillRow(Result.Filename(I));
      auto Item = std::make_unique<TCueItem>();
      Item->Title = Row.Title;
      Item->Performer = Row.Artist;
      Item->Length = Row.LengthSeconds;
      Items.push_back(std::move(Item));
    }
    const QString CueFile = TPMKClassHelper::ChangeFileExt(Output, QStringLiteral(".cue"));
    if (!TCueCreator::CreateCueFile(CueFile, Tags.Artist, QString(), Items, Silence, Tags.Year,
                                    QFileInfo(Output).fileName(), Tags.Genre, Tags.Title))
      Err() << "splicewell-cli join: the CUE sheet could not be written: " << CueFile << Qt::endl;
  }

  Out() << QStringLiteral("Joined %1 of %2 file(s) into %3").arg(Result.Count() - Failed).arg(Result.Count()).arg(Output)
        << Qt::endl;

  if (Parser.isSet(AnalyseOption)) {
    // A result the analyser does not take (neither MPEG nor FLAC) counts as not OK, as in the
    // summary window.
    const QList<int> Analysis = AnalyseSilently(Output);
    const bool AnalysisOK = !Analysis.isEmpty() && Analysis.first() == 0;
    Out() << Global->TM().MiscString(AnalysisOK ? 37 : 38) << Qt::endl;
    Incomplete = Incomplete || !AnalysisOK;
  }
  return Incomplete ? ExitSomeFailed : ExitAllJoined;
}
