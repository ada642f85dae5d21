#pragma once

#include "PMKAudioFileAbstractTagTypesUnit.h"
#include "WMATagIteratorUnit.h"

class TWMAManagerManaged;

// The metadata attributes of a WMA file as a tag of the common model: strings (and GUIDs, as
// text) become text fields, numbers and Booleans value fields; pictures and "WM/Text" become
// ID3v2 picture and user text fields in the iterator. A snapshot: nothing is written through it.
class TPMKAudioFileASFTag : public TPMKAbstractTagClass {
public:
  TPMKAudioFileASFTag();
  ~TPMKAudioFileASFTag() override;

  bool IsProtected() const { return FIsProtected; }
  TWMATagIterator *WMAIterator() const { return static_cast<TWMATagIterator *>(FTagIterator.get()); }

  // Reads the file AFilename through an attribute manager; the stream is not used. True when
  // the file has attributes.
  bool LoadFromStream(QIODevice &AStream, const QString &AFilename, qint64 AOffset, TSeekOrigin ASeekOrigin) override;
  // The same from the attributes a manager has read already.
  bool LoadFromManager(const TWMAManagerManaged &AManager);
  void SaveToStream(QIODevice &) override {}
  QString GetVersion() const override { return QStringLiteral("N/A"); }
  qint32 GetSize() const override { return -1; }
  bool GetIsEmpty() const override { return false; }
  QString GetContentByKey(const QString &) const override { return {}; }
  qint32 GetContentByKeyAsInteger(const QString &) const override { return -1; }
  void Clear();

private:
  bool FIsProtected = false;
};
