#pragma once

#include <QString>
#include <QtGlobal>

class TPMKAudioFile;

// What the checker takes from the audio file object after loading a file: where the tag blocks
// and the audio lie, and the stream facts of the MPEG file class.
struct TMPEGFileFacts {
  qint64 FileSize = 0;   // the active file class's size (the stream size for unknown files)
  qint64 AudioStart = 0; // behind the ID3v2 tag
  qint64 AudioEnd = 0;   // before APEv2, Lyrics3v2 and ID3v1
  qint32 ID3v2Size = 0;
  bool ID3v2 = false;
  bool ID3v1 = false;
  qint32 Lyrics3v2Size = 0;
  bool Lyrics3v2 = false;
  qint32 APEv2Size = 0;
  bool APEv2 = false;
  bool BadAPE = false;
  // A damaged APEv2 or Lyrics3v2 block in front of AudioEnd: the readers know where it starts
  // (-1: the Lyrics3v2 start marker was not found).
  qint64 BadAPEStart = -1;
  bool BadLyrics3 = false;
  qint64 BadLyrics3Start = -1;
  bool IsVBR = false;   // the MPEG file class found a Xing or VBRI header
  quint32 Duration = 0; // seconds, from the MPEG file class

  // Loads AFilename into AAudioFile. Throws when the file does not exist or cannot be opened.
  static TMPEGFileFacts Load(TPMKAudioFile &AAudioFile, const QString &AFilename);
};

// Whether the audio file object finds an ID3v2 tag in AFilename.
bool FileHasID3v2(const QString &AFilename);
