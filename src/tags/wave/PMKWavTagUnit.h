#pragma once

#include "PMKWavTypesUnit.h"

// The text items of a RIFF WAVE file's "LIST" chunk of type "INFO". The file class finds the
// chunk and writes the "LIST" header and the "INFO" type around what this tag writes.
class TPMKWavTag : public TPMKAbstractTagClass {
public:
  TPMKWavTag();
  ~TPMKWavTag() override;

  qint32 EndPosition() const { return FEndPosition; }
  // The byte count of the items: the "LIST" chunk's size less the four bytes of "INFO".
  quint32 LISTSize() const { return FLISTSize; }
  // Takes the "LIST" chunk's size as the file states it.
  void SetLISTSize(quint32 AChunkSize) { FLISTSize = AChunkSize < 4 ? 0 : AChunkSize - 4; }

  // AOffset is where the first item begins (just behind "INFO"); LISTSize must be set before.
  // Reads no further than the end of the chunk or of the stream, whatever an item claims.
  bool LoadFromStream(QIODevice &AStream, const QString &AFilename, qint64 AOffset,
                      TSeekOrigin ASeekOrigin) override;
  // The existing items in list order, without the "LIST" header and the "INFO" type.
  void SaveToStream(QIODevice &AStream) override;
  QByteArray SaveToBytes() const;
  // A whole "LIST" chunk of type "INFO" holding the existing items (always of even size).
  QByteArray ListChunk() const;

  QString GetVersion() const override { return QStringLiteral("N/A"); }
  // The "INFO" type and the existing items: the size the "LIST" chunk states.
  qint32 GetSize() const override;
  bool GetIsEmpty() const override { return false; }
  // The text of the first item with this identifier (ignoring case); empty without one.
  QString GetContentByKey(const QString &AKey) const override;
  // That text as a decimal number; -1 without the item or when it is no number.
  qint32 GetContentByKeyAsInteger(const QString &AKey) const override;
  // Replaces the text of the first item with this identifier (ignoring case, the stored
  // identifier kept), or appends a new item.
  void SetContentByKey(const QString &AKey, const QString &AValue);
  void Clear();
  // Removes the first item of each identifier whose text is a number or a date.
  void ClearIntegerTags();
  TPMKWAVCommentField *AddField(const QByteArray &AKey, const QString &AValue);

private:
  qint32 FEndPosition = 0;
  quint32 FLISTSize = 0;
};
