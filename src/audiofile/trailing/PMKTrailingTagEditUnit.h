#pragma once

#include "PMKTagWriteRequestUnit.h"

#include <QByteArray>
#include <QStringList>

class TPMKAPEv2Tag;

// Field-by-field edits of the tags behind the audio: only the named fields change, every other
// item and byte stays as it is.
class TPMKTrailingTagEdit {
public:
  TPMKTrailingTagEdit() = delete;

  // Sets the items of the named fields. With AAddMissing (the file's main tag) a missing item is
  // added and an empty value leaves no item; without it (a tag beside the ID3v2 tag) only items
  // the tag has change, so that players reading APEv2 first show no old value. True when
  // anything changed.
  static bool EditAPEv2(TPMKAPEv2Tag &ATag, const TPMKTagEdit &AEdit, bool AAddMissing);
  // AOld, a whole ID3v1 block, with the named fields replaced and every other byte kept; empty
  // when AOld is empty or the edit clears the tags.
  static QByteArray EditID3v1Block(const TPMKTagEdit &AEdit, const QByteArray &AOld);
  // Edits the APEv2 tag of a file whose main tag it is (Musepack, Monkey's Audio, WavPack, raw
  // AAC), and its ID3v1 tag. Clear removes every tag around the audio first, a leading ID3v2 tag
  // too. Nothing is written when nothing changes. Throws EPMKAudioFile when the file was not
  // written; it is then unchanged.
  static QStringList EditOwnAPEv2File(const QString &AFilename, const TPMKTagEdit &AEdit);
};
