#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The audio file types a user can pick when adding files and folders, one per container.
struct TAudioFileType {
  int FormatIndex;  // the "Formats" text of the language file; 0 for the fixed "AAC"
  QString Patterns; // upper case, separated by ";": "*.MP3;*.MP2"
  // The format's name in the user's language.
  QString Text() const;
  // The patterns in lower case: {"*.mp3", "*.mp2"}.
  QStringList PatternList() const;
};

// The containers' rows that the type filter offers, in their order.
const std::vector<TAudioFileType> &AudioFileTypes();
