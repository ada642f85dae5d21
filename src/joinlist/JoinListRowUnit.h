#pragma once

#include <QString>
#include <QtGlobal>

// Why a listed file cannot take part in a join; the list marks such rows as soon as they are added.
enum class TRowProblem : quint8 {
  rpNone,
  rpUnreadable, // missing, or no permission to read it (ProblemDetail: the system's words)
  rpEmpty,      // zero bytes
  rpNotAudio    // the decoder finds no audio it can read
};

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
  TRowProblem Problem = TRowProblem::rpNone;
  QString ProblemDetail;
};

// Reads one file into a row. A file that cannot be read still gives a row with its name, marked
// with the reason. Safe to call on several threads at once.
class TJoinListRowFiller {
public:
  TJoinListRowFiller() = delete;
  static TJoinListRow FillRow(const QString &AFilename);
  // The stream and tag values of the file (everything but the decoded length); true when the
  // audio file model recognised the stream.
  static bool FillFromAudioFile(const QString &AFilename, TJoinListRow &ARow);
  // The decoded length in seconds; 0 when the decoder cannot open the file (AOpened false).
  static double DecodedLength(const QString &AFilename, bool *AOpened = nullptr);
};
