#pragma once

#include <QString>

// A private folder of this process in the temporary folder, "Splicewell-XXXXXX", marked with
// the process that owns it. Whatever a run leaves in the temporary folder lives inside one, so
// a run that is killed leaves one folder that the next start removes.
class TSWCacheFolder {
public:
  TSWCacheFolder() = default;
  TSWCacheFolder(const TSWCacheFolder &) = delete;
  TSWCacheFolder &operator=(const TSWCacheFolder &) = delete;
  ~TSWCacheFolder() { Remove(); }

  static constexpr const char *Prefix = "Splicewell-";
  static constexpr const char *OwnerFile = "owner";

  // Creates the folder in ATempPath (created when missing); false with a message on failure.
  [[nodiscard]] bool Create(const QString &ATempPath, QString *AError = nullptr);
  // The folder with a trailing "/"; empty before Create.
  const QString &Path() const { return FPath; }
  // Removes the folder and everything in it; links inside are removed, never followed.
  void Remove();
  // Gives the folder to the caller: it is no longer removed by this object.
  QString Release();

  // A name without raw bytes for the file AFilename (which may hold them, see TSWFileNames):
  // a link inside the folder that keeps AFilename's extension. AFilename itself when it has
  // no raw bytes or the link cannot be made.
  QString Alias(const QString &AFilename);

  // Removes every cache folder in ATempPath whose owning process has ended; folders of running
  // processes, of other users, and anything else are left alone. Returns how many went.
  static int Sweep(const QString &ATempPath);
  // The process that created AFolder is still running.
  static bool OwnerRunning(const QString &AFolder);
  static void RemoveFolder(const QString &AFolder);

private:
  QString FPath;
  int FAliases = 0;
};
