#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// An ID3v2 tag held as its frames' own bytes, for edits that must leave every frame they do not
// touch exactly as it was: nothing is decoded and encoded again on the way.
class TID3v2RawTag {
public:
  struct TFrame {
    QByteArray Id;    // the four identifier characters
    QByteArray Bytes; // frame header and body as stored
  };

  // Reads a whole tag block (header, extended header, frames, padding, footer). False when its
  // frames cannot be kept byte for byte: a version other than 2.3 and 2.4, a v2.4 tag
  // unsynchronised as a whole, or anything between the frames that is not a frame or padding.
  bool Parse(const QByteArray &ABlock);

  int MajorVersion() const { return FMajorVersion; }
  const std::vector<TFrame> &Frames() const { return FFrames; }
  // The frame's body ready for a frame reader (grouping byte, data length indicator and frame
  // unsynchronisation undone); nothing for compressed or encrypted frames.
  std::optional<QByteArray> Body(const TFrame &AFrame) const;
  // The description of a TXXX, WXXX or COMM frame; nothing for other frames or unreadable ones.
  std::optional<QString> Description(const TFrame &AFrame) const;

  void RemoveIf(const std::function<bool(const TFrame &)> &APredicate);
  // A complete frame (header and body) written for this tag's version.
  void Append(const QByteArray &AId, const QByteArray &AFrameBytes);

  // The tag: a plain header (no unsynchronisation, extended header or footer), the frames, and
  // zero padding up to ATotalSize bytes in all when the frames take less.
  QByteArray Build(qint64 ATotalSize) const;

private:
  int FMajorVersion = 0;
  std::vector<TFrame> FFrames;
};
