#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;
class TPMKAPEv2Tag;

// Where the tags at the end of a stream lie (APEv2, Lyrics3v2, ID3v1, in this order before the
// end), and a leading ID3v2 tag. Musepack, Monkey's Audio, WavPack and raw AAC carry their tags
// so, as MPEG audio does when APEv2 is chosen for it.
struct TPMKTrailingTagLayout {
  qint64 StreamSize = 0;
  qint64 AudioStart = 0; // behind a leading ID3v2 tag, 0 without one
  qint64 AudioEnd = 0;   // where the first trailing tag begins; the stream size without one
  qint64 APEv2Offset = -1;
  qint64 APEv2Size = 0; // header, items and footer
  qint64 Lyrics3v2Offset = -1;
  qint64 Lyrics3v2Size = 0;
  bool ID3v1 = false;
};

// What a save puts behind the audio.
struct TPMKTrailingTagSave {
  enum class TID3v1 : quint8 { Keep, Replace, Remove };

  QByteArray APEv2;              // a whole APEv2 block; empty: the file has no APEv2 tag afterwards
  TID3v1 ID3v1Action = TID3v1::Keep;
  QByteArray ID3v1;              // the 128-byte block for Replace
  bool Lyrics3v2 = false;        // the container carries Lyrics3v2 (MPEG): a Lyrics3v2 tag stays
  bool DropLeadingID3v2 = false; // the audio alone is kept in front of the trailing tags
  bool KeepModificationTime = true;
};

class TPMKTrailingTags {
public:
  TPMKTrailingTags() = delete;

  // Reads the tag headers only. A tag whose claimed start lies inside the leading ID3v2 tag is
  // damage and not taken as a tag.
  static TPMKTrailingTagLayout Locate(QIODevice &AStream, bool ALyrics3v2);
  // Reads the layout of AFilename and its APEv2 and ID3v1 blocks as they stand (empty when it has
  // none). Throws EPMKAudioFile when the file cannot be read.
  static TPMKTrailingTagLayout ReadBlocks(const QString &AFilename, bool ALyrics3v2, QByteArray &AAPEv2,
                                         QByteArray &AID3v1);
  // Rewrites AFilename with the stream between its leading ID3v2 tag (kept as it is) and its
  // trailing tags unchanged, followed by the new APEv2 block, a kept Lyrics3v2 tag and the
  // ID3v1 block as ASave says. The file is replaced only once the new one is complete; throws
  // EPMKAudioFile, the file unchanged, on any failure or a block that is not of its format.
  static void Save(const QString &AFilename, const TPMKTrailingTagSave &ASave);
  // ATag's block as Save takes it: empty when the tag holds no item to write.
  static QByteArray BlockToWrite(const TPMKAPEv2Tag &ATag);
  // The usual call: ATag as the APEv2 tag (none when it holds no item), the ID3v1 tag kept.
  static void SaveAPEv2Tag(const QString &AFilename, const TPMKAPEv2Tag &ATag);
  // An ID3v1 block with every field blank and no genre: what a tag cache of no ID3v1 tag holds.
  static bool IsBlankID3v1(const QByteArray &ABlock);
  // An APEv2 tag's size as the file holds it (header, items, footer); 0 when there is none.
  static qint64 BlockSize(const TPMKAPEv2Tag &ATag);
};
