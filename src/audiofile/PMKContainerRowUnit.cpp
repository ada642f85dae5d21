/*
 * Holds helpers that the container rows and their reading steps share: presence bits for
 * Vorbis-tagged containers, skipping or reading a leading ID3v2 tag, and matching a row's
 * extensions.
 */
#include "PMKContainerRowUnit.h"

#include <QIODevice>
#include <QStringList>

// Comments plus an ID3v1 tag give 3; an ID3v1 tag alone gives 2.
quint8 TPMKTagSet::VorbisPresence(const TPMKTagSet &ATags) {
  return quint8((ATags.Vorbis->TagIterator()->Count() > 0 ? 1 : 0) | (ATags.ID3v1->Exists() ? 2 : 0));
}

qint64 TPMKContainerRead::SkipLeadingID3v2(bool AMark) {
  Stream.seek(0);
  qint64 Size = 0;
  if (Tags.ID3v2->LoadHeaderOnly(Stream))
    Size = Tags.ID3v2->Size();
  if (!AMark)
    Tags.ID3v2->Clear();
  // With no tag, Size stays 0 and the stream is left at its start.
  Stream.seek(Size);
  return Size;
}

void TPMKContainerRead::ReadLeadingID3v2() {
  Tags.ID3v2->SetFastDecoding(FastScanID3v2);
  Tags.ID3v2->LoadFromStream(Stream, Filename, 0, TSeekOrigin::soBeginning);
}

bool TPMKContainerRow::HasExtension(const QString &AExtension) const {
  // The comparison is exact, so callers pass the upper-case form that ExtensionOf makes.
  for (const char *E : Extensions)
    if (AExtension == QLatin1String(E))
      return true;
  return false;
}

QString TPMKContainerRow::Patterns() const {
  QStringList P;
  for (const char *E : Extensions)
    P << QStringLiteral("*.") + QLatin1String(E);
  return P.join(QLatin1Char(';'));
}
