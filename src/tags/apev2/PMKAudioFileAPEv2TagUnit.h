#pragma once

#include "PMKAudioFileAPE2TypesUnit.h"

class TPMKID3v2AttachedPictureField;

// The APE tag at the end of MPEG, Musepack, Monkey's Audio and WavPack files.
class TPMKAPEv2Tag : public TPMKAbstractTagClass {
public:
  TPMKAPEv2Tag();
  ~TPMKAPEv2Tag() override;

  static constexpr int HeaderSize = 32;

  bool VersionMismatch() const { return FVersionMismatch; }
  bool ValidFooter() const { return FValidFooter; }
  bool ReadOnly() const { return FReadOnly; }
  bool HasHeader() const { return FHasHeader; }
  bool HasFooter() const { return FHasFooter; }
  quint32 NumberOfItems() const { return FNumberOfItems; }
  bool BadHeader() const { return FBadHeader; }
  TAPEv2TagIterator *APEv2Iterator() const { return static_cast<TAPEv2TagIterator *>(FTagIterator.get()); }
  TPMKTagFieldList &Fields() { return FTagList; }

  // Reads the tag that ends AOffset from ASeekOrigin.
  bool LoadFromStream(QIODevice &AStream, const QString &AFilename, qint64 AOffset,
                      TSeekOrigin ASeekOrigin) override;
  // A whole tag block (header, items, footer) as a cache file holds it.
  bool LoadFromBytes(const QByteArray &ABlock);
  void SaveToStream(QIODevice &AStream) override;
  QByteArray SaveToBytes() const;

  QString GetVersion() const override;
  qint32 GetSize() const override { return FExists ? qint32(FTagSize) : 0; }
  bool GetIsEmpty() const override { return false; }
  QString GetContentByKey(const QString &AKey) const override;
  qint32 GetContentByKeyAsInteger(const QString &AKey) const override;
  void SetContentByKey(const QString &AKey, const QString &AValue);
  // Empties every text item; pictures stay.
  void Clear();
  // No tag: every item goes.
  void Reset();
  TPMKAudioFileTrackRecord GetTrack() const;
  TPMKAudioFileTrackRecord GetCD() const;
  void AddPictureFromAPIC(const TPMKID3v2AttachedPictureField &AAPIC);
  TPMKAbstractTagField *AddField(std::unique_ptr<TPMKAbstractTagField> AField);

private:
  bool ReadFooter(QByteArrayView AFooter);
  // False when the block holds bytes but not one item can be read from them.
  bool ReadItems(QByteArrayView AItems);
  void BuildRatings();

  bool FVersionMismatch = false;
  bool FValidFooter = false;
  bool FReadOnly = false;
  bool FHasHeader = false;
  bool FHasFooter = false;
  quint32 FNumberOfItems = 0;
  quint32 FTagSize = 0;
  qint32 FMajVersion = 2;
  qint32 FMinVersion = 0;
  bool FBadHeader = false;
};
