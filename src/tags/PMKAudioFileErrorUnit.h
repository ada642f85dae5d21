#pragma once

#include <QString>

#include <stdexcept>

// The tag library's exception: failed writes and files that are not there. Bad content is never
// reported this way; loaders answer "not this format" instead.
class EPMKAudioFile : public std::runtime_error {
public:
  explicit EPMKAudioFile(const QString &AMessage) : std::runtime_error(AMessage.toStdString()), FMessage(AMessage) {}
  const QString &Message() const { return FMessage; }

private:
  QString FMessage;
};
