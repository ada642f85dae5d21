#pragma once

#include "PMKAudioFileLyrics3v2TagTypesUnit.h"

#include <optional>
#include <vector>

// The Lyrics3 version 2.00 tag in front of an ID3v1 tag.
class TPMKLyrics3v2Tag : public TPMKAbstractTagClass {
public:
  TPMKLyrics3v2Tag();
  ~TPMKLyrics3v2Tag() override;

  // Field values hold at most five digits' worth of bytes, the tag size six.
  static constexpr int MaxFieldSize = 99999;
  static constexpr int MaxTagSize = 999999;

  quint32 TagSize() const { return FTagSize; }
  // The last load met the end marker of a tag it could not read; its start marker's offset, or
  // -1 when none lies within a tag's greatest size in front of the end.
  bool BadTag() const { return FBadTag; }
  qint64 BadTagStart() const { return FBadTagStart; }
  TPMKTagFieldList &Fields() { return FTagList; }

  // AOffset from ASeekOrigin is the position just behind the tag.
  bool LoadFromStream(QIODevice &AStream, const QString &AFilename, qint64 AOffset,
                      TSeekOrigin ASeekOrigin) override;
  // A whole tag block as a cache file holds it.
  bool LoadFromBytes(const QByteArray &ABlock);
  void SaveToStream(QIODevice &AStream) override;
  QByteArray SaveToBytes() const;

  QString GetVersion() const override { return QStringLiteral("2.0"); }
  qint32 GetSize() const override { return qint32(FTagSize); }
  bool GetIsEmpty() const override { return false; }
  QString GetContentByKey(const QString &AKey) const override;
  qint32 GetContentByKeyAsInteger(const QString &) const override { return -1; }
  void SetContentByKey(const QString &AKey, const QString &AValue);
  void Clear();

  // ABlock (a whole tag) with the named fields' values replaced, an empty value dropping the
  // field; fields not named keep their bytes and no field is added. Nothing when the block's
  // fields cannot be walked exactly from start marker to size field.
  static std::optional<QByteArray> ReplaceFields(const QByteArray &ABlock,
                                                 const std::vector<std::pair<QByteArray, QString>> &AValues);

  static bool IsFieldID(QByteArrayView AKey);
  // Identifier, five-digit size and value cut to what five digits can count.
  static void AppendField(QByteArray &AOut, const QByteArray &AKey, QByteArray AValue);

private:
  bool FBadTag = false;
  qint64 FBadTagStart = -1;
  bool ParseTag(QByteArrayView ATag);

  quint32 FTagSize = 0;
};
