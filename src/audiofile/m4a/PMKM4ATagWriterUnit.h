#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QIODevice;
class TM4AFile;
class TM4ATag;

// Puts a tag into an MPEG-4 file: the movie's "meta" atom (moov/udta/meta) is replaced by the
// new one, or created with its "udta" when missing. Every atom that encloses it gets its new
// size in the form its header had (32-bit, 64-bit, or "to the end"), and every chunk offset of
// every track ("stco" and "co64") that points behind the change moves with the data. A file
// whose offsets cannot all be accounted for (movie fragments, a damaged tree, offsets of other
// kinds) is refused and left as it was. Files are replaced through TSWSafeReplace.
class TM4ATagWriter {
public:
  TM4ATagWriter() = delete;

  // Writes ATag as the file's tag.
  [[nodiscard]] static bool WriteTag(const QString &AFilename, const TM4ATag &ATag, QString *AError);
  // Reads the file's tag (empty when it has none), lets AEdit change it, and writes it back, all
  // under the file's lock.
  [[nodiscard]] static bool UpdateTag(const QString &AFilename, const std::function<void(TM4ATag &)> &AEdit,
                                      QString *AError);
  // Turns the tag's "meta" atom into a "free" atom of the same size; nothing moves. True without
  // a write when the file has no tag.
  [[nodiscard]] static bool ClearTag(const QString &AFilename, QString *AError);

  // The rules every rewrite of an MPEG-4 file follows. The bytes [AStart, AEnd) are replaced by
  // ones ADelta bytes longer: a chunk offset at or behind AEnd moves with the data, one into the
  // replaced bytes or one that outgrows its AWidth-byte table refuses the rewrite.
  [[nodiscard]] static bool MoveChunkOffset(quint64 &AOffset, quint64 AStart, quint64 AEnd, qint64 ADelta, int AWidth,
                                            QString *AError);
  // Data that moves must be found by offsets these rules adjust: every track has a chunk offset
  // table, and no table of another kind of absolute offsets is there.
  [[nodiscard]] static bool OffsetsAccountedFor(const TM4AFile &AFile, QString *AError);

  // The one way an MPEG-4 file is replaced: ARewrite writes the new file from the old through
  // TSWSafeReplace; the old file stays when it fails (its message names the file).
  using TRewrite = std::function<bool(QIODevice &ASource, QIODevice &ADest, QString *AError)>;
  [[nodiscard]] static bool ReplaceFile(const QString &AFilename, const TRewrite &ARewrite, QString *AError);

  // The rewrite itself: ASource as it is, into ADest (empty, open for reading and writing) with
  // the "meta" atom that AMakeMeta builds from the tag read from ASource.
  [[nodiscard]] static bool Rewrite(QIODevice &ASource, QIODevice &ADest,
                                    const std::function<QByteArray(TM4ATag &)> &AMakeMeta, QString *AError);
};
