#pragma once

#include "SWCallStackUnit.h"

#include <QString>

#include <stdexcept>
#include <vector>

// The tag library's exception: failed writes and files that are not there. Bad content is never
// reported this way; loaders answer "not this format" instead.
class EPMKAudioFile : public std::runtime_error {
public:
  // The call stack is taken where the error arises; by the time a caller reports the failure
  // the stack has unwound.
  explicit EPMKAudioFile(const QString &AMessage)
      : std::runtime_error(AMessage.toStdString()), FMessage(AMessage),
        FCallStack(TSWCallStack::CaptureAddresses(0)) {}
  const QString &Message() const { return FMessage; }
  const std::vector<void *> &CallStack() const { return FCallStack; }

private:
  QString FMessage;
  std::vector<void *> FCallStack;
};

// A container whose tag writer does not exist yet: never a silent success.
class EPMKAudioFileNotSupported : public EPMKAudioFile {
public:
  using EPMKAudioFile::EPMKAudioFile;
};
