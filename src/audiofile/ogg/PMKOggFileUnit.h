#pragma once

#include "PMKAudioFileAbstractTypesUnit.h"
#include "PMKAudioFileVorbisCommentTagUnit.h"
#include "PMKOggPageUnit.h"

#include <QByteArrayView>

// The identification header of a Vorbis stream.
struct TVorbisHeader {
  quint32 BitstreamVersion = 0;
  quint8 ChannelMode = 0;
  quint32 SampleRate = 0;
  qint32 BitRateMaximal = 0;
  qint32 BitRateNominal = 0;
  qint32 BitRateMinimal = 0;
  quint8 BlockSize = 0;
  quint8 StopFlag = 0;
};

// The header packets of the Vorbis stream that begins an Ogg file, and the pages they lie on.
struct TOggHeaderPackets {
  // Header packets can hold pictures, but no more than this.
  static constexpr qint64 MaxSize = 128 * 1024 * 1024;

  quint32 Serial = 0;
  quint32 FirstSequence = 0;
  std::vector<QByteArray> Packets;
  // Where the second packet starts in the stream; -1 when it does not start on a page.
  qint64 SecondPacketPosition = -1;
  // Pages of this stream up to and including the one on which the last packet read ends, and
  // the position after that page.
  int PageCount = 0;
  qint64 End = 0;
  // Flags and granule position of that page, and what stands on it after the last packet.
  quint8 LastFlags = 0;
  qint64 LastGranule = 0;
  QByteArray RestLacing;
  QByteArray RestBody;
  // Pages of other streams met among the header pages.
  bool OtherStreams = false;

  // Reads from AStart until AWanted packets are complete; false when the stream does not begin
  // there with a Vorbis identification header or ends before.
  bool Read(QIODevice &AStream, qint64 AStart, int AWanted);
};

// An Ogg Vorbis file: stream properties from the identification header and the last page,
// and the comment packet.
class TPMKAudioFileOGGVorbisFile : public TPMKAbstractFile {
public:
  TPMKAudioFileOGGVorbisFile();

  // AOffset is where the first page is expected (after a leading ID3v2 tag).
  void LoadFromStream(QIODevice &AStream, const QString &AFilename, qint64 AOffset) override;
  bool GetIsVBR() const override { return true; }
  QString GetFileType() const override { return QStringLiteral("OGG"); }

  const TVorbisHeader &Parameters() const { return FParameters; }
  qint64 Samples() const { return FSamples; }
  qint64 ID3v2Size() const { return FID3v2Size; }
  quint32 Serial() const { return FSerial; }
  // The byte after the 7 bytes 3 and "vorbis" that open the comment packet; -1 when the second
  // packet is no comment packet.
  qint64 VorbisCommentsOffset() const { return FVorbisCommentsOffset; }
  // The whole comment packet, gathered from every page it spans.
  const QByteArray &CommentPacket() const { return FCommentPacket; }

  // Reads the comment list of the comment packet into ATag; true when there was one.
  bool ReadVorbisTag(TPMKAudioFileVorbisCommentTag &ATag) const;
  // The same from a file, behind any leading ID3v2 tag; false when it holds no Ogg Vorbis
  // stream or its comments cannot be read.
  static bool ReadFileTag(const QString &AFilename, TPMKAudioFileVorbisCommentTag &ATag);

  // The content probe: the first bytes of a stream (after any leading ID3v2 tag) are an Ogg
  // page that starts a Vorbis stream.
  static bool IsOggVorbisContent(QByteArrayView AHead);

  // Rewrites the file with the comments of AVorbisTag. The comment and setup packets are laid
  // out on as many pages as they need; when that changes the number of pages, the later pages
  // of the stream are renumbered and their checksums recomputed. Granule positions, the audio
  // pages' bodies and any leading ID3v2 tag stay. Throws EPMKAudioFile; on any failure the file
  // stays as it was.
  static void SaveTag(const QString &AFilename, TPMKAudioFileVorbisCommentTag &AVorbisTag, bool AModifyTime);
  // The same with a ready comment list: 3, "vorbis", vendor, count and comments, without the
  // framing byte (the old packet's is kept).
  static void SaveCommentList(const QString &AFilename, const QByteArray &ACommentList, bool AModifyTime);
  // From one stream into another (AOut at its position); AFilename names the file in messages.
  static void WriteWithCommentList(QIODevice &AIn, QIODevice &AOut, const QByteArray &ACommentList,
                                   const QString &AFilename);

private:
  static qint64 LastGranule(QIODevice &AStream, qint64 AStart, quint32 ASerial);

  TVorbisHeader FParameters;
  qint64 FSamples = 0;
  qint64 FID3v2Size = 0;
  quint32 FSerial = 0;
  qint64 FVorbisCommentsOffset = -1;
  QByteArray FCommentPacket;
};
