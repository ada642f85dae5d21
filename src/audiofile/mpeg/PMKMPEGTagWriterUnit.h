#pragma once

#include "PMKTagWriteRequestUnit.h"

// The MPEG writer: the tags of an MPEG file are whole blocks around its audio, [ID3v2] [audio]
// [APEv2] [Lyrics3v2] [ID3v1], read and written byte for byte.
class TPMKMPEGTagWriter {
public:
  TPMKMPEGTagWriter() = delete;

  // The blocks of AFilename where ALayout says they lie. Throws EPMKAudioFile when the file
  // cannot be read or is no longer the file the layout was read from.
  static TPMKMPEGTagBlocks ReadBlocks(const QString &AFilename, const TPMKTagLayout &ALayout);
  // AOld with the cached blocks put in. An empty ID3v2 cache name keeps the old ID3v2 block, a
  // name of a file that is not there removes it; a Lyrics3v2 cache replaces the old block when
  // it holds one; an ID3v1 cache replaces the old block, and one whose fields are all blank
  // removes it, as AClearID31 does. The APEv2 block stays. Throws EPMKAudioFile for a cache file
  // that cannot be read or holds no tag of its kind.
  static TPMKMPEGTagBlocks BlocksFromCaches(const TPMKMPEGTagBlocks &AOld, const TPMKTagCaches &ACaches,
                                            bool AClearID31);
  // Replaces ARequest.Filename by Blocks.ID3v2, its audio, then the APEv2, Lyrics3v2 and ID3v1
  // blocks. The file is locked for the write and must still be the one the layout was read
  // from; the new file is complete beside it before it takes its place. Throws EPMKAudioFile
  // whenever the file was not written, with the reason: locked by another writer, changed since
  // it was read, write protected, not enough disc space, or any write error.
  static void Write(const TPMKTagWriteRequest &ARequest);
};
