#pragma once

#include "PMKTagWriteRequestUnit.h"

#include <QString>
#include <QStringList>

class TPMKAudioFile;

// Edits the tags of an MPEG file (and of the containers that carry their tags the same way)
// field by field.
class TPMKTagEditor {
public:
  TPMKTagEditor() = delete;

  // Writes AEdit into the file AFile has loaded. A named field is replaced in every tag that
  // carries it: every ID3v2 frame of the field, its bytes in the ID3v1 tag, the Lyrics3v2 and
  // APEv2 fields of that meaning. Every other frame, item and byte stays as it is; a tag is only
  // rebuilt from what could be read of it when it cannot be kept frame by frame (version 2.2,
  // damage), which the returned notes say. Nothing is written when nothing changes
  // (AWritten false). Throws EPMKAudioFile when the file was not written.
  static QStringList ApplyToMPEGFile(TPMKAudioFile &AFile, const TPMKTagEdit &AEdit, bool *AWritten = nullptr);
  // AOld, a whole ID3v1 block, with the named fields replaced and every other byte kept; empty
  // when AOld is empty or the edit clears the tags.
  static QByteArray EditID3v1Block(const TPMKTagEdit &AEdit, const QByteArray &AOld);
};
