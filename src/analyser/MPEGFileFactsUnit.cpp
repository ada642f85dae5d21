/*
 * Loads a file into the audio file object and copies out, as one plain value, where the tags and
 * the audio lie, which tag blocks are damaged, and the stream's VBR flag and duration; a second
 * function only asks whether an ID3v2 tag is present.
 */
#include "MPEGFileFactsUnit.h"

#include "PMKAudioFileAPEv2TagUnit.h"
#include "PMKAudioFileLyrics3v2TagUnit.h"
#include "PMKAudioFileMPEGFileUnit.h"
#include "PMKAudioFileUnit.h"

TMPEGFileFacts TMPEGFileFacts::Load(TPMKAudioFile &AAudioFile, const QString &AFilename) {
  if (!AAudioFile.LoadFromFile(AFilename, false))
    throw EPMKAudioFile(QStringLiteral("Cannot open file (%1)").arg(AFilename));
  TMPEGFileFacts F;
  const TContainedTags Tags = AAudioFile.GetTags();
  F.FileSize = AAudioFile.ActiveFileClass()->FileSize();
  F.AudioStart = AAudioFile.AudioStartPosition();
  F.AudioEnd = AAudioFile.AudioEndPosition();
  F.ID3v2 = Tags.ID3v2;
  // Each size stays 0 when its tag is absent, so callers can add sizes without checking the flags.
  F.ID3v2Size = Tags.ID3v2 ? AAudioFile.ID3v2Size() : 0;
  F.ID3v1 = Tags.ID3v1;
  F.Lyrics3v2 = Tags.Lyrics3v2;
  F.Lyrics3v2Size = Tags.Lyrics3v2 ? AAudioFile.Lyrics3v2Size() : 0;
  F.APEv2 = Tags.APEv2;
  F.APEv2Size = Tags.APEv2 ? AAudioFile.APEv2Size() : 0;
  F.BadAPE = AAudioFile.BadAPETag();
  if (F.BadAPE)
    F.BadAPEStart = AAudioFile.APEv2Tag()->OffsetInStream() - TPMKAPEv2Tag::HeaderSize;
  F.BadLyrics3 = AAudioFile.Lyrics3Tag()->BadTag();
  if (F.BadLyrics3)
    F.BadLyrics3Start = AAudioFile.Lyrics3Tag()->BadTagStart();
  F.IsVBR = AAudioFile.MPEGObject()->GetIsVBR();
  F.Duration = AAudioFile.MPEGObject()->Duration();
  return F;
}

bool FileHasID3v2(const QString &AFilename) {
  TPMKAudioFile File;
  // A file that fails to load counts as having no ID3v2 tag, rather than throwing as Load does.
  return File.LoadFromFile(AFilename, false) && File.GetTags().ID3v2;
}
