/*
 * Loads an ID3v1 tag from arbitrary bytes, reads each field by key as text and as integer, then
 * saves the tag and parses the saved bytes again, so read and write are both exercised.
 */
#include "PMKAudioFileID3v1TagUnit.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>

// Any bytes: the last 128 are read as a tag, written and read again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize) {
  QByteArray Data(reinterpret_cast<const char *>(AData), qsizetype(ASize));
  QBuffer B(&Data);
  B.open(QIODevice::ReadOnly);
  TPMKID3v1Tag Tag;
  // Inputs with no tag stop here.
  if (!Tag.LoadFromStream(B, QString(), 0, TSeekOrigin::soEnd))
    return 0;
  for (const auto &F : Tag.TagList()) {
    (void)F->ToString();
    (void)F->ToXML();
  }
  for (const char *Key : {"Title", "Artist", "Album", "Year", "Comment", "Track", "Genre"}) {
    (void)Tag.GetContentByKey(QLatin1String(Key));
    (void)Tag.GetContentByKeyAsInteger(QLatin1String(Key));
  }
  (void)Tag.GetVersion();
  (void)Tag.TagIsEmpty();
  const QByteArray Written = Tag.SaveToBytes();
  TPMKID3v1Tag Back;
  (void)Back.LoadFromBytes(Written);
  return 0;
}
