#pragma once

#include <QString>

// Decodes a whole FLAC file and checks its MD5 signature.
class TFLACTester {
public:
  // AEncoderPath is the FLAC encoder that must exist for FLAC files to be checked at all; the test
  // itself decodes in-process. True when the file decodes cleanly and its signature matches.
  bool TestFile(const QString &AEncoderPath, const QString &AFilename);
  const QString &ErrorMessage() const { return FErrorMessage; }
  const QString &DecoderState() const { return FDecoderState; }

private:
  QString FErrorMessage;
  QString FDecoderState;
};
