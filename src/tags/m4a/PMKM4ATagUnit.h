#pragma once

#include "PMKM4ATagIteratorUnit.h"

class TPMKID3v2AttachedPictureField;

// The tag of MP4/M4A files: the contents of the "meta" atom in moov/udta, that is its handler,
// the item list "ilst" and the "free" padding behind it.
class TM4ATag : public TPMKAbstractTagClass {
public:
  TM4ATag();
  ~TM4ATag() override;

  TM4ATagIterator *M4AIterator() const { return static_cast<TM4ATagIterator *>(FTagIterator.get()); }
  quint32 FreeSize() const { return FFreeSize; }
  // The size the "meta" atom has when written.
  quint32 MetaDataSize() const;

  // AOffset: the position just behind the first 8 bytes of the "meta" atom (its size and name).
  bool LoadFromStream(QIODevice &AStream, const QString &AFilename, qint64 AOffset, TSeekOrigin ASeekOrigin) override;
  // The whole "meta" atom, header included.
  bool LoadFromBytes(QByteArrayView AMetaAtom);
  void SaveToStream(QIODevice &AStream) override;
  QByteArray SaveToBytes() const;

  QString GetVersion() const override { return QStringLiteral("AAC"); }
  qint32 GetSize() const override { return FTagSize; }
  bool GetIsEmpty() const override { return FTagList.empty(); }
  QString GetContentByKey(const QString &) const override { return {}; }
  qint32 GetContentByKeyAsInteger(const QString &) const override { return -1; }

  // Each appends a new item; none replaces one (PrepareForSave removes the old ones first).
  void SetContentByKey(const QByteArray &AKey, const QString &AValue);
  void SetIntegerContentByKey(const QByteArray &AKey, qint16 AValue);
  void SetBooleanByKey(const QByteArray &AKey, bool AValue);
  void SetTrackContentByKey(const QByteArray &AKey, const TPMKAudioFileTrackRecord &ATrack);
  // A free-form item in the namespace "com.apple.iTunes" named AKey.
  void SetCustomContentByKey(const QString &AKey, const QString &AValue);
  void SetPictureContentByKey(const QByteArray &AKey, const TPMKID3v2AttachedPictureField &APIC);
  void AddItem(std::unique_ptr<TPMKAbstractTagField> AItem);

  // Removes the items the conversion from the common fields writes again, so that the values it
  // appends are the ones read back.
  void PrepareForSave();
  void ClearSubtracks();
  // No items, no tag.
  void Clear();
  // Removes every item whose key is one of AKeys.
  void RemoveKeys(const std::vector<QByteArray> &AKeys);
  // Removes the free-form items of the iTunes namespace named ADescription.
  void RemoveCustomItems(const QString &ADescription);
  // Every item, as "key ToString" lines, into AName when it is not empty.
  QStringList DumpList(const QString &AName) const;

  // The free-form items' namespace.
  static const QString &ITunesNamespace();

private:
  void ReadItems(QByteArrayView AItems);
  bool IsWritten(const TPMKAbstractTagField &AItem) const;
  qint64 WrittenItemsSize() const;

  quint32 FFreeSize = 0;
  qint32 FTagSize = 0;
  // Atoms of the "meta" atom other than the handler, the item list and padding (for example
  // "keys" or "ID32"), written back behind the item list as they were.
  QByteArray FOtherAtoms;
};
