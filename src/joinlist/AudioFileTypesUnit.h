#pragma once

#include <QString>
#include <QStringList>

#include <array>

// The audio file types a user can pick when adding files and folders, one per format.
struct TAudioFileType {
  int FormatIndex;      // the "Formats" text of the language file; 0 for the fixed "AAC"
  const char *Patterns; // upper case, separated by ";": "*.MP3;*.MP2"
  // The format's name in the user's language.
  QString Text() const;
  // The patterns in lower case: {"*.mp3", "*.mp2"}.
  QStringList PatternList() const;
};

const std::array<TAudioFileType, 10> &AudioFileTypes();
