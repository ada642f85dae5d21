/*
 * Reads one atom header at the stream position into the atom's fields, and formats an atom as a
 * line of text.
 */
#include "PMKM4AAtomUnit.h"

#include <QIODevice>

QString TM4AAtom::ToString() const {
  return QStringLiteral("Atom: %1, Offset: %2, Size: %3, ID: %4, Parent: %5")
      .arg(QString::fromLatin1(FName))
      .arg(FOffset)
      .arg(FSize)
      .arg(FID)
      .arg(FParentID);
}

bool TM4AAtom::LoadFromStream(QIODevice &AStream, quint64 AAvailable) {
  FOffset = quint64(AStream.pos());
  TM4AAtomHeader H;
  // read(16) advances the stream by up to 16 bytes, whatever the header's real size.
  if (!TM4AHelper::ParseAtomHeader(AStream.read(16), AAvailable, H))
    return false;
  FName = H.Name;
  FSize = H.Size;
  FHeaderSize = H.HeaderSize;
  FSizeForm = H.Form;
  FTruncated = H.Truncated;
  // A container's child walk starts at the body, until the walk records where it stopped.
  FChildrenEnd = BodyOffset();
  return true;
}
