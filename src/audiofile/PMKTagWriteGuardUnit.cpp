/*
 * Checks in the constructor that a file may be rewritten, and restores any removed read-only
 * attribute in the destructor. A guard held across the write therefore restores the attribute even
 * if the write throws. With AOverrideReadOnly the attribute is removed; otherwise a non-writable
 * file throws. The space check asks for ANeeded plus MinFreeSpace and repeats while the answer is
 * retry.
 */
#include "PMKTagWriteGuardUnit.h"

#include "PMKAudioFileErrorUnit.h"
#include "PMKAudioFileHelperUnit.h"

#include <QFileInfo>

TPMKTagWriteGuard::TPMKTagWriteGuard(const QString &AFilename, bool AOverrideReadOnly, qint64 ANeeded)
    : FFilename(AFilename) {
  if (AOverrideReadOnly) {
    if (!TPMKAudioFileHelper::RemoveReadOnlyAttribute(AFilename, FChangedReadOnly, FChangedHidden))
      throw EPMKAudioFile(QStringLiteral("Error writing file (%1): the file is write protected and cannot be made "
                                         "writable; nothing was written")
                              .arg(AFilename));
  } else if (!QFileInfo(AFilename).isWritable()) {
    throw EPMKAudioFile(QStringLiteral("Error writing file (%1): the file is write protected").arg(AFilename));
  }
  TPMKModalResult Answer;
  while ((Answer = TPMKAudioFileHelper::CheckDiscSpace(AFilename, ANeeded + TPMKAudioFileHelper::MinFreeSpace)) ==
         TPMKModalResult::mrRetry) {
  }
  // Abort is also the answer when nobody could be asked: the caller must learn that nothing
  // was written.
  if (Answer == TPMKModalResult::mrAbort) {
    // A throwing constructor never runs its destructor, so the attribute is restored here by hand
    // before throwing.
    if (FChangedReadOnly)
      TPMKAudioFileHelper::RestoreReadOnlyAttribute(FFilename, FChangedHidden);
    throw EPMKAudioFile(
        QStringLiteral("Error writing file (%1): not enough free disc space; nothing was written").arg(AFilename));
  }
}

TPMKTagWriteGuard::~TPMKTagWriteGuard() {
  if (FChangedReadOnly)
    TPMKAudioFileHelper::RestoreReadOnlyAttribute(FFilename, FChangedHidden);
}
