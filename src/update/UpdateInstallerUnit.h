#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// How a verified update package reaches the user: there is no silent installer on a Linux
// desktop, so the package goes to the desktop's software installer, which asks for the
// administrator's consent itself; without one the file manager shows the package.
struct TInstallerCommand {
  QString Program;
  QStringList Arguments;
  bool IsInstaller = true; // false: the file manager only shows the package's folder

  bool operator==(const TInstallerCommand &) const = default;
};

class TUpdateInstaller {
public:
  TUpdateInstaller() = delete;
  // The full path of a program found on PATH, empty when there is none.
  using TFindExecutable = std::function<QString(const QString &AName)>;
  // Starts a program with an argument list, never through a shell; false when it did not start.
  using TLauncher = std::function<bool(const QString &AProgram, const QStringList &AArguments)>;

  // The first installer present, else the file manager; nothing when neither exists.
  static std::optional<TInstallerCommand> CommandFor(const QString &APackage, const TFindExecutable &AFind);
  // Starts the command for APackage; the command that started, or nothing.
  static std::optional<TInstallerCommand> HandOver(const QString &APackage);
  // Tests record the hand-over instead of starting anything. An empty function restores the real one.
  static void SetLauncher(TLauncher ALauncher);
  static void SetFindExecutable(TFindExecutable AFind);
};
