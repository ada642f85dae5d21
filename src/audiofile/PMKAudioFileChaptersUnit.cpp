/*
 * Reads and writes chapters, choosing the container form from the file name through the container
 * registry. ID3v2 frames go through a full load and a rewrite from a cache file; MP4 atoms go to
 * TM4AChapters. Read turns every failure into an empty list, and Write turns it into false with a
 * message in the optional AError.
 */
#include "PMKAudioFileChaptersUnit.h"

#include "PMKAudioFileErrorUnit.h"
#include "PMKAudioFileUnit.h"
#include "PMKContainerRegistryUnit.h"
#include "PMKM4AChapterUnit.h"

#include <QDir>
#include <QTemporaryFile>

namespace {

TPMKChapterForm FormOf(const QString &AFilename) { return TPMKContainerRegistry::ForFilename(AFilename).Chapters; }

// Fills AError only when the caller gave one, and always returns false so callers can return its
// result directly.
bool Fail(QString *AError, const QString &AText) {
  if (AError)
    *AError = AText;
  return false;
}

// The file's own ID3v2 tag with the new chapter frames, put in by its writer.
bool WriteID3v2(const QString &AFilename, const TPMKChapterList &AChapters, QString *AError) {
  try {
    QTemporaryFile Cache(QDir::tempPath() + QStringLiteral("/splicewell-XXXXXX.ID32"));
    // The temporary file only reserves a unique name. It is closed so the writer can use it by
    // name, and QTemporaryFile removes it when Cache goes out of scope.
    if (!Cache.open())
      return Fail(AError, QStringLiteral("Cannot create a temporary file: %1").arg(Cache.errorString()));
    Cache.close();
    TPMKAudioFile File;
    if (!File.LoadFromFile(AFilename))
      return Fail(AError, QStringLiteral("Error reading file (%1)").arg(AFilename));
    File.ID3v2Tag()->SetChapters(AChapters);
    // A tag left without frames leaves no cache file, and the writer then removes the block.
    File.SaveID3v2CacheAsFile(Cache.fileName(), false);
    File.ApplyID3AndLyricsTagsToMPEGFile(AFilename, Cache.fileName(), QString(), QString(), false);
    return true;
  } catch (const EPMKAudioFile &E) {
    return Fail(AError, E.Message());
  } catch (const std::exception &E) {
    return Fail(AError, QString::fromUtf8(E.what()));
  }
}

} // namespace

bool TPMKAudioFileChapters::CanCarry(const QString &AFilename) { return FormOf(AFilename) != TPMKChapterForm::None; }

TPMKChapterList TPMKAudioFileChapters::Read(const QString &AFilename) {
  try {
    switch (FormOf(AFilename)) {
    case TPMKChapterForm::ID3v2Frames: {
      TPMKAudioFile File;
      return File.LoadFromFile(AFilename) ? File.ID3v2Tag()->Chapters() : TPMKChapterList();
    }
    case TPMKChapterForm::MP4Atoms:
      return TM4AChapters::Read(AFilename);
    case TPMKChapterForm::None:
      break;
    }
  } catch (const std::exception &) {
  }
  return {};
}

bool TPMKAudioFileChapters::Write(const QString &AFilename, const TPMKChapterList &AChapters, QString *AError) {
  switch (FormOf(AFilename)) {
  case TPMKChapterForm::ID3v2Frames:
    return WriteID3v2(AFilename, AChapters, AError);
  case TPMKChapterForm::MP4Atoms:
    return TM4AChapters::Write(AFilename, AChapters, AError);
  case TPMKChapterForm::None:
    break;
  }
  return Fail(AError, QStringLiteral("This type of file carries no chapters"));
}
