/*
 * Checks that TCommandLineTranslator turns command lines written for Windows encoders and gain
 * tools into a program path plus an argument list. The first test builds an encoder folder and a
 * gain folder in the temporary directory, passes each line of a table to Translate together with
 * the encoder folder, and compares the program and arguments. The second test checks PlainName,
 * FindProgram and how a path named by the caller is quoted. Most expected programs come from
 * QStandardPaths::findExecutable, so those tools must be on PATH for the cases to pass.
 */
#include "AudioLibraryUnit.h"
#include "AudioTestUtil.h"
#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace AudioTest;

namespace {

// Writes AContent to APath and, when asked, adds the owner and user execute bits. It returns APath
// so a case can keep the name it created. A failed open is recorded with EXPECT_TRUE and the test
// goes on.
QString MakeFile(const QString &APath, const QByteArray &AContent, bool AExecutable) {
  QFile F(APath);
  EXPECT_TRUE(F.open(QIODevice::WriteOnly));
  F.write(AContent);
  F.close();
  if (AExecutable)
    F.setPermissions(F.permissions() | QFile::ExeOwner | QFile::ExeUser);
  return APath;
}

TEST(CommandLineTranslator, WindowsFormsBecomeLinuxArgumentLists) {
  // The blank in the folder name puts a space inside the unquoted program paths of several cases,
  // so the translator cannot simply split the line at the first space.
  const QString Enc = TempDir() + QStringLiteral("/my encoders");
  QDir().mkpath(Enc);
  // A Linux build under the Windows name is used; a Windows image is not.
  const QString OwnLame = MakeFile(Enc + QStringLiteral("/LAME.EXE"), "#!/bin/sh\n", true);
  // Following the rule above, the translator must pass over this file, so the flac case expects
  // the system flac and not this one.
  MakeFile(Enc + QStringLiteral("/flac.exe"), "MZ\x90\0", true);
  const QString Gain = TempDir() + QStringLiteral("/gain dir");
  QDir().mkpath(Gain);
  // The files are created as b then a, but the mp3gain case expects a.mp3 before b.mp3, so
  // wildcard expansion must sort its matches. c.ogg must match only the *.ogg pattern.
  MakeFile(Gain + QStringLiteral("/b.mp3"), "x", false);
  MakeFile(Gain + QStringLiteral("/a.mp3"), "x", false);
  MakeFile(Gain + QStringLiteral("/c.ogg"), "x", false);
  auto Path = [](const char *AName) { return QStandardPaths::findExecutable(QLatin1String(AName)); };

  // The rows also show the rewrites the translator is expected to make: flac gains
  // --ignore-chunk-sizes before the stdin "-", mpcenc gains --overwrite, and wavpack gains -y, an
  // -i when it is missing, and an -o before its output path. mp3gain's /r-style switches become
  // -r, oggenc2 maps to oggenc, and /usr/bin/lame is kept as it stands.
  const struct {
    QString Line;
    QString Program;
    QStringList Args;
  } Cases[] = {
      {Enc + QStringLiteral("/lame.exe -h -b 128 - \"/o/a b.mp3\""), OwnLame,
       {QStringLiteral("-h"), QStringLiteral("-b"), QStringLiteral("128"), QStringLiteral("-"),
        QStringLiteral("/o/a b.mp3")}},
      {Enc + QStringLiteral("/flac.exe -5 -f -o \"/o/a.flac\" -"), Path("flac"),
       {QStringLiteral("-5"), QStringLiteral("-f"), QStringLiteral("-o"), QStringLiteral("/o/a.flac"),
        QStringLiteral("--ignore-chunk-sizes"), QStringLiteral("-")}},
      {QStringLiteral("C:\\Tools\\oggenc2.exe -q 4 -o \"/o/a.ogg\" -"), Path("oggenc"),
       {QStringLiteral("-q"), QStringLiteral("4"), QStringLiteral("-o"), QStringLiteral("/o/a.ogg"),
        QStringLiteral("-")}},
      {Enc + QStringLiteral("/mpcenc.exe --standard -  \"/o/a.mpc\""), Path("mpcenc"),
       {QStringLiteral("--overwrite"), QStringLiteral("--standard"), QStringLiteral("-"),
        QStringLiteral("/o/a.mpc")}},
      {Enc + QStringLiteral("/wavpack.exe -i -h -  \"/o/a.wv\""), Path("wavpack"),
       {QStringLiteral("-y"), QStringLiteral("-i"), QStringLiteral("-h"), QStringLiteral("-"),
        QStringLiteral("-o"), QStringLiteral("/o/a.wv")}},
      {Enc + QStringLiteral("/wavpack.exe  -  \"/o/a.wv\""), Path("wavpack"),
       {QStringLiteral("-y"), QStringLiteral("-i"), QStringLiteral("-"), QStringLiteral("-o"),
        QStringLiteral("/o/a.wv")}},
      {QStringLiteral("/usr/bin/mp3gain /r /c \"/o/a.mp3\""), Path("mp3gain"),
       {QStringLiteral("-r"), QStringLiteral("-c"), QStringLiteral("/o/a.mp3")}},
      {QStringLiteral("C:\\Program Files\\Enc\\mp3gain.exe /a /c ") + Gain + QStringLiteral("/*.mp3"),
       Path("mp3gain"),
       {QStringLiteral("-a"), QStringLiteral("-c"), Gain + QStringLiteral("/a.mp3"),
        Gain + QStringLiteral("/b.mp3")}},
      {Enc + QStringLiteral("/VorbisGain.exe -a ") + Gain + QStringLiteral("/*.ogg"), Path("vorbisgain"),
       {QStringLiteral("-a"), Gain + QStringLiteral("/c.ogg")}},
      {Enc + QStringLiteral("/metaflac.exe --add-replay-gain \"/o/a.flac\""), Path("metaflac"),
       {QStringLiteral("--add-replay-gain"), QStringLiteral("/o/a.flac")}},
      {QStringLiteral("\"") + Enc + QStringLiteral("/wvgain.exe\" \"/o/x.wv\""), Path("wvgain"),
       {QStringLiteral("/o/x.wv")}},
      {QStringLiteral("/usr/bin/lame -h - \"/o/a.mp3\""), QStringLiteral("/usr/bin/lame"),
       {QStringLiteral("-h"), QStringLiteral("-"), QStringLiteral("/o/a.mp3")}},
  };
  for (const auto &C : Cases) {
    // Any failure below is labelled with the input line, which tells the table rows apart.
    SCOPED_TRACE(C.Line.toStdString());
    // The first case expects OwnLame, named LAME.EXE, for a line that says lame.exe, so the lookup
    // in this folder ignores case.
    const TTranslatedCommand T = TCommandLineTranslator::Translate(C.Line, Enc);
    // An empty expected program means the tool is not installed; without this check an empty
    // result would compare equal to an empty expectation and pass.
    EXPECT_FALSE(C.Program.isEmpty());
    EXPECT_EQ(T.Program, C.Program);
    EXPECT_EQ(T.Arguments, C.Args);
  }
}

TEST(CommandLineTranslator, NamesAndLookup) {
  // The folder is stripped whether it is written with backslashes or slashes, and the extension is
  // stripped and the name lowercased. The next line shows that oggenc2 also loses its trailing 2.
  EXPECT_EQ(TCommandLineTranslator::PlainName(QStringLiteral("C:\\x y\\LAME.EXE")), QStringLiteral("lame"));
  EXPECT_EQ(TCommandLineTranslator::PlainName(QStringLiteral("oggenc2.exe")), QStringLiteral("oggenc"));
  EXPECT_EQ(TCommandLineTranslator::PlainName(QStringLiteral("/usr/bin/flac")), QStringLiteral("flac"));
  EXPECT_EQ(TCommandLineTranslator::FindProgram(QStringLiteral("VorbisGain.exe"), QString()),
            QStandardPaths::findExecutable(QStringLiteral("vorbisgain")));
  // A name that matches no installed program gives an empty string, not the name it was given.
  EXPECT_TRUE(TCommandLineTranslator::FindProgram(QStringLiteral("faac-not-here.exe"), QString()).isEmpty());
  EXPECT_FALSE(TCommandLineTranslator::Translate(QString(), QString()).Found());
  // A quoted path keeps a double quote of its own when the caller names it.
  const QString Odd = QStringLiteral("/o/say \"hi\" $x;.mp3");
  // Because the third argument names Odd, its dollar sign, semicolon and inner double quotes all
  // come back inside one argument.
  const TTranslatedCommand T = TCommandLineTranslator::Translate(
      QStringLiteral("lame.exe -h - \"") + Odd + QStringLiteral("\""), QString(), {Odd});
  EXPECT_EQ(T.Arguments, (QStringList{QStringLiteral("-h"), QStringLiteral("-"), Odd}));
}

} // namespace
