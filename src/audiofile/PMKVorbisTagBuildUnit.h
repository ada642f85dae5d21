#pragma once

#include "PMKTagWriteRequestUnit.h"

class TPMKAudioFileVorbisCommentTag;

// The comment tag a FLAC or Ogg Vorbis writer saves: the comments of the file's own tag that are
// kept, then the fields of the request by the Vorbis key table.
class TPMKVorbisTagBuild {
public:
  TPMKVorbisTagBuild() = delete;

  // AExisting is the file's own tag (null when it has none). Every comment of it is kept when
  // the request keeps the original fields, otherwise those the key table does not regenerate.
  // With AWithPictures (FLAC) the request's pictures are written; when it brings none, the
  // file's own pictures stay.
  static void Build(const TPMKTagWriteRequest &ARequest, const TPMKAudioFileVorbisCommentTag *AExisting,
                    bool AWithPictures, TPMKAudioFileVorbisCommentTag &ATag);
};
