#pragma once

#include <QString>
#include <QtGlobal>

// What the list shows for one source file; filled once when the file is added.
struct TJoinListRow {
  QString FileName;
  QString Artist;
  QString Title;  // title [subtitle] (remix)
  QString Album;  // album [subtitle]
  QString Genre;
  qint32 Year = 0;        // release year, else recording year; 0 when unknown
  quint32 Duration = 0;   // whole seconds from the stream properties
  double LengthSeconds = 0; // decoded length; 0 when the decoder cannot open the file
  quint32 Bitrate = 0;    // kbps
  QString FileType;
  quint32 FileSize = 0;   // bytes
};

// Reads one file into a row. A file that cannot be read still gives a row with its name.
class TJoinListRowFiller {
public:
  TJoinListRowFiller() = delete;
  static TJoinListRow FillRow(const QString &AFilename);
  // The stream and tag values of the file (everything but the decoded length).
  static void FillFromAudioFile(const QString &AFilename, TJoinListRow &ARow);
  // The decoded length in seconds; 0 when the decoder cannot open the file.
  static double DecodedLength(const QString &AFilename);
};
