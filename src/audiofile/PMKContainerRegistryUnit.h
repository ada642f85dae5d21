#pragma once

#include "PMKContainerRowUnit.h"

#include <QString>

#include <span>

class QIODevice;

// Every container the program knows, one row each: the audio file object, the field access,
// the output tagging and the command line ask here instead of keeping lists of their own.
class TPMKContainerRegistry {
public:
  TPMKContainerRegistry() = delete;

  // The containers in the order the type filter offers them, then the cache files.
  static std::span<const TPMKContainerRow *const> Rows();
  // The row that stands for every name no container claims: no stream class of its own, no
  // tags around the audio, no writer.
  static const TPMKContainerRow &Unknown();
  // By the file name's extension, ignoring case; Unknown() when no row claims it.
  static const TPMKContainerRow &ForFilename(const QString &AFilename);
  static const TPMKContainerRow &ForType(TPMKAudioFileFileTypes AType);
  // By the content: the first row whose probe knows the bytes behind a leading ID3v2 tag; null
  // when none does. The stream's position is left anywhere.
  static const TPMKContainerRow *ForContent(QIODevice &AStream);
  static const TPMKContainerRow *ForContent(const QString &AFilename);
  // The text after the last full stop of the name part, in upper case; empty without one.
  static QString ExtensionOf(const QString &AFilename);
};
