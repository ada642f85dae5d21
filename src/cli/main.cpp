/*
 * Dispatches the command-line tool to its subcommands. It sets up a Qt core application with a
 * name and version, reads the arguments as the system's raw bytes, and passes everything after the
 * first argument to the entry in Commands whose name matches that argument. Help and version flags
 * are answered before the lookup. No arguments, or an unknown command, print to stderr and exit
 * with status 2.
 */
#include "CliCommands.h"
#include "CliFiles.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

namespace {

// One subcommand: the name as typed, the one-line summary for the usage text, and the function
// that gets the remaining arguments and whose return value becomes the exit status.
struct TCliCommand {
  const char *Name;
  const char *Summary;
  int (*Run)(const QStringList &AArgs);
};

// Each subcommand lives in its own file and registers here.
const TCliCommand Commands[] = {
    {"props", "Print the stream properties of audio files as JSON lines", RunPropsCommand},
    {"tags", "Print the tags of audio files as JSON lines", RunTagsCommand},
    {"tag", "Write title, artist, album, genre, year, track and comment into an audio file", RunTagCommand},
    {"join", "Join audio files into one file (join --help)", RunJoinCommand},
    {"analyse", "Check MPEG audio and FLAC files for damage", RunAnalyseCommand},
    {nullptr, nullptr, nullptr},
};

// Lists every named entry of Commands. The null entry that ends the table fails the Name check and
// is skipped, and names are padded to 10 columns so the summaries line up.
void PrintUsage(FILE *AFile) {
  QTextStream Out(AFile);
  Out << "Usage: splicewell-cli [--help] [--version] <command> [arguments]\n"
         "Joins audio files into one file, and reads and writes their tags.\n\nCommands:\n";
  for (const TCliCommand &C : Commands)
    if (C.Name)
      Out << "  " << QString::fromLatin1(C.Name).leftJustified(10) << C.Summary << '\n';
}

} // namespace

int main(int argc, char *argv[]) {
  QCoreApplication App(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Splicewell"));
  QCoreApplication::setApplicationVersion(QStringLiteral("%1.%2.%3.%4")
                                              .arg(SW_VERSION_MAJOR)
                                              .arg(SW_VERSION_MINOR)
                                              .arg(SW_VERSION_RELEASE)
                                              .arg(SW_VERSION_BUILD));
  // The arguments as the system gives them: a file name that is not UTF-8 keeps its bytes.
  const QStringList Args = TCliFiles::Arguments(argc, argv).mid(1);
  if (Args.isEmpty()) {
    PrintUsage(stderr);
    return 2;
  }
  const QString &First = Args.first();
  if (First == QLatin1String("--help") || First == QLatin1String("-h") || First == QLatin1String("help")) {
    PrintUsage(stdout);
    return 0;
  }
  if (First == QLatin1String("--version")) {
    QTextStream(stdout) << "splicewell-cli " << QCoreApplication::applicationVersion() << '\n';
    return 0;
  }
  // Matching is exact and case-sensitive. The command name is dropped before Run, so "tags a.mp3"
  // passes only "a.mp3".
  for (const TCliCommand &C : Commands)
    if (C.Name && First == QLatin1String(C.Name))
      return C.Run(Args.mid(1));
  QTextStream(stderr) << "splicewell-cli: unknown command '" << First << "' (see --help)\n";
  return 2;
}
