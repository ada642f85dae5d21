/*
 * Runs the "join" subcommand. It parses the options, picks the output format from --format or the
 * output's extension, and applies --set overrides to a copy of the settings. It then builds the
 * source list and checks the target, and stream copy where used, before anything is encoded. The
 * encode runs in a TEncodeWaitThread while a local event loop waits; TProgressPrinter prints
 * progress, and Ctrl-C reaches the loop through a pipe as a cancel. TJoinFinisher then handles
 * tags, chapters, the CUE sheet and the analysis, and its report decides the messages and the exit
 * status.
 */
#include "CliCommands.h"
#include "CliFiles.h"

#include "AudioLibraryUnit.h"
#include "EncodeThreadUnit.h"
#include "EncoderUnitTypesUnit.h"
#include "JoinFinisherUnit.h"
#include "PMKAudioFileChaptersUnit.h"
#include "PMKClassHelperUnit.h"
#include "SPWTagInformationUnit.h"
#include "SWGlobalUnit.h"
#include "SWSafeFileUnit.h"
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

// Exit statuses: 0 everything joined and done, 1 a result with something missing, 2 no result.
constexpr int ExitAllJoined = 0;
constexpr int ExitNoResult = 2;

// Function-local statics give every helper the same buffered stream; Qt::endl flushes it.
QTextStream &Err() {
  static QTextStream S(stderr);
  return S;
}

QTextStream &Out() {
  static QTextStream S(stdout);
  return S;
}

// Returns the no-result status so that callers can return it directly.
int Fail(const QString &AMessage) {
  Err() << "splicewell-cli join: " << AMessage << Qt::endl;
  return ExitNoResult;
}

// Ctrl-C reaches the event loop through a pipe; the handler itself only writes one byte.
int GSignalPipe[2] = {-1, -1};

// Runs in signal context and so only writes one byte. The write result is ignored: with a
// non-blocking pipe a full pipe drops the byte, and bytes already unread still wake the loop.
// SIGTERM keeps this handler.
void OnSignal(int) {
  const char Byte = 1;
  [[maybe_unused]] const ssize_t N = ::write(GSignalPipe[1], &Byte, 1);
  std::signal(SIGINT, SIG_DFL); // a second Ctrl-C ends the program at once
}

// Falls back to 80 columns when stdout is not a terminal or reports 20 columns or fewer.
int TerminalWidth() {
  winsize W{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &W) == 0 && W.ws_col > 20)
    return W.ws_col;
  return 80;
}

// Compares, ignoring case, each listed mode's command name, or its display name when it has no
// command name.
TEncoderMode ModeFromName(const QString &AName) {
  for (int I = 0; I < TEncodingHelpers::ListCount(); ++I) {
    const TEncoderMode Mode = TEncodingHelpers::EncoderModeFromListIndex(I);
    const QString Command = TEncodingHelpers::CommandName(Mode);
    if ((Command.isEmpty() ? TEncodingHelpers::DisplayName(Mode) : Command).compare(AName, Qt::CaseInsensitive) == 0)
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

// The extension is compared in lower case with its dot, e.g. "Book.M4B" gives ".m4b" and so M4A.
// Only list indices 0 to 9 are searched.
TEncoderMode ModeFromExtension(const QString &AFilename) {
  const QString Ext = TPMKClassHelper::ExtractFileExt(AFilename).toLower();
  if (Ext.isEmpty())
    return TEncoderMode::emUnknown;
  if (Ext == QLatin1String(".wave"))
    return TEncoderMode::emToWAVE;
  if (Ext == QLatin1String(".m4b")) // an audiobook: M4A audio under the name players look for
    return TEncoderMode::emToM4A;
  for (int I = 0; I < 10; ++I) {
    const TEncoderMode Mode = TEncodingHelpers::EncoderModeFromListIndex(I);
    if (TEncodingHelpers::GetFileExtByType(Mode) == Ext)
      return Mode;
  }
  return TEncoderMode::emUnknown;
}

// The same names ModeFromName matches first, joined for help and error texts.
QString FormatList() {
  QStringList Names;
  for (int I = 0; I < TEncodingHelpers::ListCount(); ++I) {
    const TEncoderMode Mode = TEncodingHelpers::EncoderModeFromListIndex(I);
    const QString Command = TEncodingHelpers::CommandName(Mode);
    Names << (Command.isEmpty() ? TEncodingHelpers::DisplayName(Mode) : Command);
  }
  return Names.join(QStringLiteral(", "));
}

// Shows the run: a bar on a terminal, one line per source otherwise.
class TProgressPrinter {
public:
  // Keeps references: the list and the file helper must outlive the printer.
  TProgressPrinter(const TToolFileList &AList, bool ATerminal, const TCliFiles &AFiles)
      : FList(AList), FTerminal(ATerminal), FFiles(AFiles) {}

  // Called through the wait thread's progress callback. While normalizing it prints one line,
  // once. Otherwise, without a terminal, it prints a line only when the current file changes; on a
  // terminal it redraws one bar line in place after a carriage return.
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
    // The name stays empty when the index is outside the list, e.g. -1 before the first file.
    const QString Name = Current >= 0 && Current < Count ? FFiles.Shown(FList.Filename(Current)) : QString();
    if (!FTerminal) {
      if (Current != FLastFile)
        Out() << QStringLiteral("[%1/%2] ").arg(Current + 1).arg(Count) << Name << Qt::endl;
      FLastFile = Current;
      return;
    }
    FLastFile = Current;
    const int Percent = AWait.Percent();
    const int BarWidth = 20;
    // An integer share of 20 cells, e.g. 57% gives 57*20/100 = 11 '#' and 9 '-'.
    const int Filled = Percent * BarWidth / 100;
    QString Line = QStringLiteral("%1/%2 [%3%4] %5%  %6/%7  ")
                       .arg(Current + 1)
                       .arg(Count)
                       .arg(QString(Filled, QLatin1Char('#')))
                       .arg(QString(BarWidth - Filled, QLatin1Char('-')))
                       .arg(Percent, 3)
                       .arg(AWait.CurrentPosition())
                       .arg(AWait.Length());
    // Room for the file name after the bar and one spare column. Under 4 the name is dropped; a
    // longer name keeps its tail, e.g. Room 10 shows "..." plus the last 7 characters.
    const int Room = TerminalWidth() - 1 - int(Line.size());
    QString Shown = QFileInfo(Name).fileName();
    if (Room < 4)
      Shown.clear();
    else if (Shown.size() > Room)
      Shown = QStringLiteral("...") + Shown.right(Room - 3);
    Line += Shown;
    // Padding to the previous width blanks the rest of a longer earlier line.
    Out() << '\r' << Line.leftJustified(FLastWidth) << Qt::flush;
    FLastWidth = int(Line.size());
    FOpenLine = true;
  }

  // Ends an open bar line so that later output starts on a fresh line.
  void FinishLine() {
    if (FOpenLine)
      Out() << Qt::endl;
    FOpenLine = false;
  }

private:
  const TToolFileList &FList;
  bool FTerminal;
  const TCliFiles &FFiles;
  int FLastFile = -1;
  int FLastWidth = 0;
  bool FOpenLine = false;
  bool FNormalizingShown = false;
};

} // namespace

int RunJoinCommand(const QStringList &AArgs) {
  // Ctrl-C is caught from the start to the end of the command: before the join runs it cancels
  // it as soon as it starts; once the result is in place the join finishes its steps and says
  // that it was too late. The handler and its pipe stay until the program ends.
  if (GSignalPipe[0] < 0 && ::pipe2(GSignalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
  }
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
  const QCommandLineOption ConvertOption(
      QStringLiteral("convert"),
      QStringLiteral("Convert sources of another sample rate or channel count to the first source's, instead of "
                     "leaving them out."));
  const QCommandLineOption CueOption(QStringLiteral("cue"), QStringLiteral("Write a CUE sheet beside OUT."));
  const QCommandLineOption ChaptersOption(
      QStringLiteral("chapters"),
      QStringLiteral("Write chapters into OUT (MP3, M4A, M4B, MP4), one per source where the CUE sheet starts it "
                     "(default: the setting WriteChapters, which writes them into M4B results)."));
  const QCommandLineOption AnalyseOption(
      QStringLiteral("analyse"),
      QStringLiteral("Check the result for damage afterwards (MPEG audio and FLAC) and print the verdict; a "
                     "result with errors gives exit status 1, a result of another format is not analysed."));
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
  Parser.addOptions({OutOption, FormatOption, SilenceOption, ConvertOption, CueOption, ChaptersOption, AnalyseOption,
                     SetOption, TitleOption,
                     ArtistOption, AlbumOption, GenreOption, YearOption, TrackOption, CommentOption, HelpOption});
  Parser.addPositionalArgument(QStringLiteral("IN"),
                               QStringLiteral("Source files, in join order. After \"--\" every argument is a source, "
                                              "even one that starts with \"-\"."),
                               QStringLiteral("IN..."));

  // QCommandLineParser takes the first entry as the program name, so the command's name goes
  // before the arguments.
  if (!Parser.parse(QStringList{QStringLiteral("splicewell-cli join")} + AArgs))
    return Fail(Parser.errorText());
  if (Parser.isSet(HelpOption)) {
    QString Help = Parser.helpText();
    // Qt's first help line names the program. It is replaced by a usage line that shows -o,
    // keeping everything from the first newline on.
    Help = QStringLiteral("Usage: splicewell-cli join -o OUT [options] IN...") + Help.mid(Help.indexOf(QLatin1Char('\n')));
    Out() << Help;
    return ExitAllJoined;
  }
  // An output made only of spaces counts as missing.
  if (!Parser.isSet(OutOption) || Parser.value(OutOption).trimmed().isEmpty())
    return Fail(QStringLiteral("no output file given (-o OUT)"));
  const QStringList Inputs = Parser.positionalArguments();
  if (Inputs.isEmpty())
    return Fail(QStringLiteral("no source files given"));
  const QString Output = TSWFileNames::Absolute(Parser.value(OutOption));
  TCliFiles &Files = TCliFiles::Global();

  TEncoderMode Mode = TEncoderMode::emUnknown;
  if (Parser.isSet(FormatOption)) {
    Mode = ModeFromName(Parser.value(FormatOption).trimmed());
    if (Mode == TEncoderMode::emUnknown)
      return Fail(QStringLiteral("unknown format '%1' (one of: %2)").arg(Parser.value(FormatOption), FormatList()));
  } else {
    Mode = ModeFromExtension(Output);
    if (Mode == TEncoderMode::emUnknown)
      return Fail(QStringLiteral("cannot tell the format from '%1'; use --format (one of: %2)")
                      .arg(Files.Shown(Output.mid(Output.lastIndexOf(QLatin1Char('/')) + 1)), FormatList()));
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
  // The comma expression stores the parsed value and then tests Ok, so "--year abc" fails here.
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
    // An unknown key only warns; it is still stored in the copy.
    if (!Settings.PropertyExists(Key) && Settings.DefaultKeyList().count(Key) == 0)
      Err() << "splicewell-cli join: warning: '" << Key << "' is not a known setting" << Qt::endl;
    Settings.SetString(Key, Assignment.mid(Equals + 1));
  }
  // The setting gives the default, and --silence overrides it; a negative setting is raised to 0
  // below.
  int Silence = Settings.GetInteger(QStringLiteral("InsertSilenceSeconds"), 0);
  if (Parser.isSet(SilenceOption)) {
    Silence = Parser.value(SilenceOption).toInt(&Ok);
    if (!Ok || Silence < 0)
      return Fail(QStringLiteral("--silence needs a whole number of seconds, 0 or more"));
  }
  Silence = std::max(0, Silence);

  // As the main window builds it: one entry per path, a path given twice is joined once.
  TToolFileList List;
  QStringList Sources;
  for (const QString &In : Inputs) {
    const QString Path = TSWFileNames::Absolute(In);
    Sources << Path;
    // The list gets the readable name, possibly a link, while Sources keeps the absolute paths for
    // the checks below.
    List.AddFile(Files.Readable(Path), -1, true);
  }
  // Whether chapters can be carried is judged from the output's name.
  if (Parser.isSet(ChaptersOption) && !TPMKAudioFileChapters::CanCarry(Output))
    return Fail(QStringLiteral("--chapters: %1 files carry no chapters (MP3, M4A, M4B and MP4 files do)")
                    .arg(TEncodingHelpers::DisplayName(Mode)));
  // Refused before anything is encoded: a special file, or one of the sources, as the output.
  QString TargetError;
  if (!TEncodeThread::CheckTarget(Output, Sources, &TargetError))
    return Fail(TargetError);
  // A join that copies the sources' frames needs sources of one stream format.
  if (TEncodingHelpers::IsStreamCopy(Mode)) {
    // A non-empty text says why frames cannot be copied; it is shown with raw names restored.
    const QString Why = TEncodeThread::CheckStreamCopy(Mode, Sources, Silence);
    if (!Why.isEmpty())
      return Fail(QStringLiteral("the sources cannot be joined without re-encoding: ") + Files.Shown(Why));
  }

  const TEncoderSettings EncoderSettings = TEncodingHelpers::ReadEncoderSettings(Settings);
  TEncodingHelpers::LoadEncoderSettingsWords(Global->TM());
  TEncodeParams Params = TEncodingHelpers::FillJoinParams(EncoderSettings, Mode, Output, Silence,
                                                          Global->GetEncoderPaths(), &List);
  // Either --convert or the setting turns conversion on; neither can turn it off when the other is
  // set.
  Params.ConvertSources = Parser.isSet(ConvertOption) || Settings.GetBoolean(QStringLiteral("ConvertSources"));
  // Without conversion, the sources that will be left out are named before the join starts.
  if (!Params.ConvertSources)
    for (const QString &Line : TEncodeThread::FormatMismatches(Mode, Sources))
      Err() << "splicewell-cli join: will be left out (--convert converts it): " << Files.Shown(Line) << Qt::endl;

  // Decides between the in-place bar and one line per source.
  const bool Terminal = ::isatty(STDOUT_FILENO) == 1;
  Out() << QStringLiteral("Joining %1 file(s) into %2 (%3: %4)")
               .arg(List.Count())
               .arg(Files.Shown(Output), TEncodingHelpers::DisplayName(Mode),
                    TEncodingHelpers::SettingsToText(Mode, EncoderSettings))
        << Qt::endl;

  TEncodeWaitThread Wait(Params);
  // The temp path comes from the settings copy, so --set can change it.
  Wait.EncodeThread().SetTempPath(Settings.GetString(QStringLiteral("SW_TempPath")));
  TProgressPrinter Printer(List, Terminal, Files);
  QEventLoop Loop;
  bool Cancelled = false;
  // After a cancel the bar is no longer redrawn.
  Wait.SetThreadMethod([&] {
    if (!Cancelled)
      Printer.Report(Wait);
  });
  // Leaves the local loop when the worker is done.
  Wait.SetOnDone([&] { Loop.quit(); });

  std::unique_ptr<QSocketNotifier> SignalNotifier;
  if (GSignalPipe[0] >= 0) {
    SignalNotifier = std::make_unique<QSocketNotifier>(GSignalPipe[0], QSocketNotifier::Read);
    QObject::connect(SignalNotifier.get(), &QSocketNotifier::activated, [&] {
      char Buffer[16];
      // Drains every queued byte so that several signals cost one activation; only the first of
      // them cancels.
      while (::read(GSignalPipe[0], Buffer, sizeof Buffer) > 0) {
      }
      if (Cancelled)
        return;
      Cancelled = true;
      // As the Cancel button: the worker stops its encoder and removes its working folder.
      Wait.TerminateThread();
    });
  }

  Wait.start();
  Loop.exec();
  // The notifier is dropped here, so from now on only SignalPending sees later signals.
  SignalNotifier.reset();
  Printer.FinishLine();

  // A Ctrl-C that came after the event loop ended.
  const auto SignalPending = [] {
    char Buffer[16];
    bool Any = false;
    while (GSignalPipe[0] >= 0 && ::read(GSignalPipe[0], Buffer, sizeof Buffer) > 0)
      Any = true;
    return Any;
  };
  const TJoinOutcome &Outcome = Wait.Outcome();
  // Cancelled before the result was in place: nothing exists, so the status is no result.
  if (Cancelled && !Outcome.ResultWritten) {
    // The worker has removed its working folder and put nothing in place.
    Err() << "Cancelled." << Qt::endl;
    return ExitNoResult;
  }
  // Prints once when a cancel came during the loop or is waiting in the pipe, then clears the
  // flag. The second call at the end reports only a Ctrl-C given while the finishing steps ran.
  const auto TooLate = [&Cancelled, &SignalPending] {
    if (Cancelled || SignalPending())
      Err() << "splicewell-cli join: too late to cancel: the joined file was already in place; the join went on "
               "to its end"
            << Qt::endl;
    Cancelled = false;
  };
  if (Outcome.ResultWritten)
    TooLate();

  TJoinFinishRequest Request;
  Request.Tag = Tagging;
  Request.Tags = Tags;
  Request.Cue = Parser.isSet(CueOption);
  Request.Analyse = Parser.isSet(AnalyseOption);
  // --chapters forces chapters; otherwise the WriteChapters setting, read with 2 when missing, and
  // the output name decide.
  Request.Chapters = Parser.isSet(ChaptersOption) ||
                     TJoinFinisher::ChaptersWanted(Settings.GetInteger(QStringLiteral("WriteChapters"), 2), Output);
  Request.KeepSourceChapters = Settings.GetBoolean(QStringLiteral("KeepSourceChapters"));
  Request.TempFolder = Settings.GetString(QStringLiteral("SW_TempPath"));
  // The finisher opens the result through a readable name, which is a link when the output has raw
  // bytes.
  if (Outcome.ResultWritten)
    Request.ResultAccessName = Files.Readable(Output);
  const TJoinReport Report = TJoinFinisher::Finish(Outcome, Request);

  // With no result only the report's message is printed, and the report gives the status.
  if (!Report.ResultWritten) {
    Err() << "splicewell-cli join: " << Files.Shown(Report.NoResultText()) << Qt::endl;
    return Report.ExitStatus();
  }
  Out() << Report.JoinedText() << " into " << Files.Shown(Output) << Qt::endl;
  // Problems with single sources go to stderr, with raw names restored.
  for (const QString &Line : Report.ProblemLines())
    Err() << Files.Shown(Line) << Qt::endl;
  if (!Report.TagText().isEmpty())
    Err() << "splicewell-cli join: " << Files.Shown(Report.TagText()) << Qt::endl;
  if (!Report.ChapterText().isEmpty())
    Err() << "splicewell-cli join: " << Files.Shown(Report.ChapterText()) << Qt::endl;
  else if (Report.ChaptersWritten)
    Out() << Report.ChapterCount << " chapter(s) written" << Qt::endl;
  if (Report.CueRequested && !Report.CueWritten)
    Err() << "splicewell-cli join: the CUE sheet could not be written: " << Files.Shown(Report.CueError) << Qt::endl;
  if (!Report.CueWarning.isEmpty())
    Err() << "splicewell-cli join: warning: " << Report.CueWarning << Qt::endl;
  if (Report.Analysis != TJoinAnalysis::jaNotRequested)
    Out() << Report.AnalysisText << Qt::endl;
  // Catches a Ctrl-C that came while tagging, chapters, CUE or analysis ran.
  TooLate();
  return Report.ExitStatus();
}
