#pragma once

#include "PMKAudioFileUnit.h"

#include <QDateTime>
#include <QString>

#include <vector>

class QJsonObject;

// What the file system tells of a file, without opening it.
struct TFileFacts {
  QString Filename;
  QString Folder; // with its trailing delimiter
  QString Name;
  bool Exists = false;
  qint64 Size = -1;
  // Local time with the offset the zone had on that date (summer time included); invalid when the
  // file system does not record the time.
  QDateTime Created;
  QDateTime Modified;
  QDateTime Accessed;
  bool ReadOnly = false; // the user may not write it
  bool Hidden = false;   // its name starts with a full stop

  static TFileFacts Of(const QString &AFilename);
  static bool IsHiddenName(const QString &AFilename);
};

// Why the stream properties of a file are missing.
enum class TPropertiesProblem : quint8 {
  ppNone,
  ppMissing,   // the file is not there
  ppCannotRead, // it is there but cannot be read (the detail says why)
  ppNoAudio    // it was read, but holds no stream of a container the program knows
};

// A picture embedded in the file.
struct TPropertiesPicture {
  QString Tag;         // the tag it was found in, named as TContainedTags names it
  int PictureType = 0; // the ID3v2 picture type number
  QString MIMEType;
  qint64 Size = 0;     // bytes of picture data
  QString Description;
  QString Filename;    // where it was saved; empty when it was not saved
};

struct TStreamFacts {
  QString FileType;
  QString Version; // the format text: for MPEG files version and layer
  QString ProfileName;
  quint32 Duration = 0; // seconds
  quint32 Bitrate = 0;  // kbps
  quint32 SampleRate = 0;
  quint8 Channels = 0;
  quint32 BitsPerSample = 0;
  bool IsVBR = false;
};

struct TPropertiesOptions {
  // MPEG files count as APEv2 files: their APEv2 pictures win over the ID3v2 ones.
  bool UseAPE2AndID3v1 = false;
  // Where the listed pictures are saved, with "prop_" names; empty: they are not saved.
  QString PictureFolder;
};

// Everything the properties window and `splicewell-cli props` show of one file. The file is only
// read; nothing here writes it.
class TFilePropertiesFacts {
public:
  using TOptions = TPropertiesOptions;

  // Loads AFilename with a fresh audio file object. A file that cannot be loaded still gives its
  // file facts, with the problem that kept the rest away.
  static TFilePropertiesFacts Read(const QString &AFilename, const TOptions &AOptions = {});
  // The same from an object that has loaded AFilename. The file facts are taken last, so that
  // the load does not change the access time they show.
  static TFilePropertiesFacts FromLoaded(const TPMKAudioFile &AFile, const QString &AFilename,
                                         const TOptions &AOptions = {});

  // MPEG, M4A, FLAC and WMA files and the files that carry APEv2 tags hold pictures.
  static bool CanHoldPictures(const QString &AFilename, bool AUseAPE2AndID3v1);
  // Monkey's Audio, Musepack and WavPack files, and MPEG files with AUseAPE2AndID3v1.
  static bool IsAPECapable(const QString &AFilename, bool AUseAPE2AndID3v1);
  // The pictures of one tag, the first of M4A, FLAC pictures, APEv2 (APEv2 files), ASF, ID3v2 and
  // APEv2 (MPEG files) that has any; saved into AOptions.PictureFolder when it is set.
  static std::vector<TPropertiesPicture> ListPictures(const TPMKAudioFile &AFile, const QString &AFilename,
                                                      const TOptions &AOptions);

  // A time as the window shows it: the short date and the long time of the locale, the time left
  // out at midnight; empty for an invalid time.
  static QString TimeText(const QDateTime &ATime);
  // A time with its offset from UTC, ISO 8601; empty for an invalid time.
  static QString ISOTimeText(const QDateTime &ATime);

  // The keys the props command adds: file times and attributes, replay gain, pictures.
  void AddToJson(QJsonObject &AObject) const;
  // File times and attributes alone, for a file whose stream could not be read.
  static void AddFileFactsToJson(const TFileFacts &AFacts, QJsonObject &AObject);

  bool HasStream() const { return Problem == TPropertiesProblem::ppNone; }

  TFileFacts File;
  TPropertiesProblem Problem = TPropertiesProblem::ppNone;
  QString ProblemDetail; // the system's reason for ppCannotRead
  TStreamFacts Stream;
  double TrackGain = 0;
  double AlbumGain = 0;
  double TrackPeak = 0;
  double AlbumPeak = 0;
  TContainedTags Tags;
  bool HoldsPictures = false;
  std::vector<TPropertiesPicture> Pictures;
};
