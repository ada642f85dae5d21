#pragma once

#include "PMKAudioFileAbstractTagTypesUnit.h"

// Tag formats whose readers do not exist yet: they never find a tag, so their fields are empty
// and the field getters pass on to the next tag format.
class TPMKUnreadTag : public TPMKAbstractTagClass {
public:
  explicit TPMKUnreadTag(const QString &AName) {
    FName = AName;
    FTagIterator = std::make_unique<TAbstractTagIterator>(&FTagList);
  }
  QString GetVersion() const override { return {}; }
  qint32 GetSize() const override { return 0; }
  bool LoadFromStream(QIODevice &, const QString &, qint64, TSeekOrigin) override {
    Clear();
    return false;
  }
  void SaveToStream(QIODevice &) override {}
  QString GetContentByKey(const QString &) const override { return {}; }
  qint32 GetContentByKeyAsInteger(const QString &) const override { return -1; }
  bool GetIsEmpty() const override { return FTagList.empty(); }
  void Clear() {
    FTagList.clear();
    FExists = false;
  }
};

class TPMKAudioFileASFTag : public TPMKUnreadTag {
public:
  TPMKAudioFileASFTag() : TPMKUnreadTag(QStringLiteral("ASF")) {}
};
class TPMKWavTag : public TPMKUnreadTag {
public:
  TPMKWavTag() : TPMKUnreadTag(QStringLiteral("WAV")) {}
};
