/*
 * Turns a downloaded package into a command that starts a desktop software installer, or the file
 * manager on the package's folder, and starts it. CommandFor only looks programs up through the
 * finder it is given. HandOver supplies the finder and launcher, which tests can replace through
 * SetFindExecutable and SetLauncher.
 */
#include "UpdateInstallerUnit.h"

#include "PMKClassHelperUnit.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Built on first use; while it holds no function, HandOver starts programs through ExecNewProcess.
TUpdateInstaller::TLauncher &Launcher() {
  static TUpdateInstaller::TLauncher Function;
  return Function;
}

TUpdateInstaller::TFindExecutable &Finder() {
  static TUpdateInstaller::TFindExecutable Function;
  return Function;
}

} // namespace

std::optional<TInstallerCommand> TUpdateInstaller::CommandFor(const QString &APackage, const TFindExecutable &AFind) {
  // GNOME's and KDE's software centres, then the stand-alone package installer.
  struct TCandidate {
    const char *Name;
    QStringList Arguments;
  };
  const TCandidate Installers[] = {
      {"gnome-software", {QStringLiteral("--local-filename=") + APackage}},
      {"plasma-discover", {QStringLiteral("--local-filename"), APackage}},
      {"gdebi-gtk", {APackage}},
  };
  // The first candidate found wins, even when a later one is also present.
  for (const TCandidate &C : Installers)
    if (const QString Program = AFind(QString::fromLatin1(C.Name)); !Program.isEmpty())
      return TInstallerCommand{Program, C.Arguments, true};
  if (const QString Opener = AFind(QStringLiteral("xdg-open")); !Opener.isEmpty())
    return TInstallerCommand{Opener, {QFileInfo(APackage).absolutePath()}, false};
  return std::nullopt;
}

std::optional<TInstallerCommand> TUpdateInstaller::HandOver(const QString &APackage) {
  const TFindExecutable Find =
      Finder() ? Finder() : [](const QString &AName) { return QStandardPaths::findExecutable(AName); };
  const auto Command = CommandFor(APackage, Find);
  if (!Command)
    return std::nullopt;
  const bool Started = Launcher() ? Launcher()(Command->Program, Command->Arguments)
                                  : TPMKClassHelper::ExecNewProcess(Command->Program, Command->Arguments, false);
  // A command whose program fails to start gives nothing; the next candidate is not tried.
  if (!Started)
    return std::nullopt;
  return Command;
}

void TUpdateInstaller::SetLauncher(TLauncher ALauncher) { Launcher() = std::move(ALauncher); }

void TUpdateInstaller::SetFindExecutable(TFindExecutable AFind) { Finder() = std::move(AFind); }
