#pragma once

#include "PMKAudioFileAbstractTagTypesUnit.h"

#include <QByteArray>
#include <QString>

class TPMKByteStream;

enum class TID3v2TagMode : quint8 {
  tmCompatible, tmTrueID3v24, tmSaveID3v24, tmSavePCDJBPM, tmSaveMMJBRating,
  tmSaveOnlyDifferingSO, tmNoFrameConversion, tmSaveUnicode
};

// A set of tag modes in one byte: member n is bit n.
class TID3v2TagModes {
public:
  constexpr TID3v2TagModes() = default;
  constexpr TID3v2TagModes(std::initializer_list<TID3v2TagMode> AModes) {
    for (const TID3v2TagMode M : AModes)
      Include(M);
  }
  constexpr bool Contains(TID3v2TagMode AMode) const { return FBits & Bit(AMode); }
  constexpr void Include(TID3v2TagMode AMode) { FBits = quint8(FBits | Bit(AMode)); }
  constexpr void Exclude(TID3v2TagMode AMode) { FBits = quint8(FBits & ~Bit(AMode)); }
  constexpr quint8 Bits() const { return FBits; }
  static constexpr TID3v2TagModes FromBits(quint8 ABits) {
    TID3v2TagModes M;
    M.FBits = ABits;
    return M;
  }
  constexpr bool operator==(const TID3v2TagModes &) const = default;

private:
  static constexpr quint8 Bit(TID3v2TagMode AMode) { return quint8(1u << quint8(AMode)); }
  quint8 FBits = 0;
};

// Frame header of versions 2.3 and 2.4: identifier, size and two flag bytes.
class TID3v2FrameHeader {
public:
  explicit TID3v2FrameHeader(const QByteArray &AKey = {}) : FKey(AKey.toUpper()) {}
  // Reads 10 bytes; sizes are synchsafe with tmTrueID3v24. False when fewer than 10 bytes remain.
  // AMajorVersion picks the flag layout of the format flags byte.
  bool LoadFromStream(TPMKByteStream &AStream, TID3v2TagModes ATagMode, int AMajorVersion = 4);
  bool IsPadding() const { return FKeyBytes == QByteArray(4, '\0') && FSize == 0; }
  void Invalidate();

  bool Exist() const { return FExist; }
  const QByteArray &Key() const { return FKey; }
  // The four identifier bytes exactly as read.
  const QByteArray &KeyBytes() const { return FKeyBytes; }
  qint64 Size() const { return FSize; }
  void SetSize(qint64 AValue) { FSize = AValue; }
  void SetKey(const QByteArray &AValue) { FKey = AValue; }
  bool TagAlterPreservation() const { return FTagAlterPreservation; }
  bool FileAlterPreservation() const { return FFileAlterPreservation; }
  bool ReadOnly() const { return FReadOnly; }
  bool Compression() const { return FCompression; }
  bool Encryption() const { return FEncryption; }
  bool GroupingIdentity() const { return FGroupingIdentity; }
  const QByteArray &FirstFourBytesAsString() const { return FFirstFourBytesAsString; }
  bool Unsynchronization() const { return FUnsynchronization; }
  bool DataLengthIndicator() const { return FDataLengthIndicator; }

private:
  bool FExist = false;
  QByteArray FKey;
  QByteArray FKeyBytes;
  qint64 FSize = -1;
  bool FTagAlterPreservation = false;
  bool FFileAlterPreservation = false;
  bool FReadOnly = false;
  bool FCompression = false;
  bool FEncryption = false;
  bool FGroupingIdentity = false;
  QByteArray FFirstFourBytesAsString;
  bool FUnsynchronization = false;
  bool FDataLengthIndicator = false;
};

// Frame header of version 2.2: 3-character identifier and 3-byte size.
class TID3v22FrameHeader {
public:
  bool LoadFromStream(TPMKByteStream &AStream);
  bool IsPadding() const { return FKey == QByteArray(3, '\0') && FSize == 0; }
  void Invalidate();
  bool Exist() const { return FExist; }
  const QByteArray &Key() const { return FKey; }
  qint64 Size() const { return FSize; }

private:
  bool FExist = false;
  QByteArray FKey;
  qint64 FSize = -1;
};

// Root of every ID3v2 frame class.
class TPMKID3v2BaseTagField : public TPMKAbstractTagField {
public:
  explicit TPMKID3v2BaseTagField(const QByteArray &AKey) : TPMKAbstractTagField(AKey, false) {}

  int GetFrameSize() const override { return FFrameSize; }
  void SetFrameSize(int AValue) { FFrameSize = AValue; }
  bool DataLengthIndicator() const { return FDataLengthIndicator; }
  int TotalFrameSize() const { return FFrameSize + 10; }
  void SetKey(const QByteArray &AKey) { TPMKAbstractTagField::SetKey(AKey); }

  bool GetExists() const override { return true; }
  // Computes FrameSize for writing with these modes.
  virtual void UpdateFrameSize(TID3v2TagModes AModes) { FFrameSize = int(BuildBody(AModes).size()); }
  void InitFromHeader(const TID3v2FrameHeader &AHeader, const QByteArray &AKey);
  void InitFromHeader(const TID3v22FrameHeader &AHeader, const QByteArray &AKey);
  // AStream holds exactly the frame body. Records the body start; with AUnsynchronization the
  // body is resynchronised before it is parsed.
  void LoadFromStream(TPMKByteStream &AStream, bool AUnsynchronization) override;
  void SaveToStream(QByteArray &AStream) override { SaveToStream(AStream, {}); }
  // Frame header (identifier, size, zero flags) and body.
  virtual void SaveToStream(QByteArray &AStream, TID3v2TagModes AModes);
  QString ToString() const override;
  QString ToXML() const override;
  QString ClassName() const override { return QStringLiteral("TPMKID3v2BaseTagField"); }

  // Changes writing makes to the frame in memory (renames, the PCDJ BPM form); called once
  // by the tag writer before any size is computed.
  virtual void PrepareForWriting(TID3v2TagModes) {}
  // The body as this frame writes it.
  virtual QByteArray BuildBody(TID3v2TagModes AModes) = 0;

  // Text helpers shared by the frame readers.
  static QString ReadNullTermAnsi(TPMKByteStream &AStream);
  static QString ReadNullTermUTF8(TPMKByteStream &AStream);
  // Passes over the byte order mark, then little-endian units up to a zero unit.
  static QString ReadNullTermUTF16(TPMKByteStream &AStream);
  // Big-endian units without a byte order mark up to a zero unit.
  static QString ReadNullTermUTF16BE(TPMKByteStream &AStream);
  // ACount bytes starting with a byte order mark; nothing without one.
  static QString ReadFixedUTF16(TPMKByteStream &AStream, qint64 ACount);
  static QString DecodeUTF16LE(QByteArrayView ABytes);
  static QString DecodeUTF16BE(QByteArrayView ABytes);
  // Encoding 1 when asked for Unicode or when a text has no 8-bit form, else 0.
  static quint8 ChooseEncoding(TID3v2TagModes AModes, std::initializer_list<QString> ATexts);
  static QByteArray EncodeText(const QString &AText, quint8 AEncoding, bool ATerminated);

protected:
  virtual void ReadBody(TPMKByteStream &AStream) = 0;

  qint32 FFrameSize = 0;
  bool FDataLengthIndicator = false;
};
