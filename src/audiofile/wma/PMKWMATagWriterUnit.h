#pragma once

#include "ASFFieldMapUnit.h"
#include "PMKTagWriteRequestUnit.h"

#include <QString>

// The WMA tag writer: the fields of a request become ASF attributes of the file, through the
// attribute manager. Attributes the field mapping does not name keep what the file holds.
class TPMKWMATagWriter {
public:
  TPMKWMATagWriter() = delete;

  // The request's fields as the ASF mapping takes them.
  static TASFFieldValues ASFValues(const TPMKTagFieldValues &AFields);
  // Reads the file's attributes, updates them from the request's fields and writes them back.
  // Throws EPMKAudioFile when the file is not written; it is then unchanged.
  static void Write(const TPMKTagWriteRequest &ARequest);
  // Removes every attribute of the whole file (replay gain has no attributes of its own here).
  static void ClearOwnTag(const QString &AFilename, bool APreserveReplayGain);
};
