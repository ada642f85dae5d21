#pragma once

#include "PMKAudioFileAbstractTagTypesUnit.h"

// A Lyrics3v2 text field: a three-letter identifier and its text.
class TPMKLyrics3v2TextField : public TPMKAbstractTextField {
public:
  explicit TPMKLyrics3v2TextField(const QByteArray &AKey, const QString &AValue = {}) : TPMKAbstractTextField(AKey, false) {
    FContent = AValue;
  }
  void Clear() override { FContent.clear(); }
  void LoadFromStream(TPMKByteStream &, bool) override {}
  void SaveToStream(QByteArray &AStream) override;
  QString ToXML() const override;
  QString ClassName() const override { return QStringLiteral("TPMKLyrics3v2TextField"); }
};

struct TInternalLyrics3ImageItem {
  QByteArray Filename;
  QByteArray Description;
  QByteArray TimeStamp;
  // "file||description||[mm:ss]", or "file||description" without a time stamp.
  QByteArray GetEncodedString() const;
};

// The "IMG" field: one image reference per line.
class TPMKLyrics3v2ImageField : public TPMKAbstractTagField {
public:
  TPMKLyrics3v2ImageField() : TPMKAbstractTagField("IMG", false) {}
  int Count() const { return int(FLinkedImageList.size()); }
  const TInternalLyrics3ImageItem &Item(int AIndex) const { return FLinkedImageList.at(size_t(AIndex)); }
  // Reading gives nothing: the items are the content.
  QString Content() const { return {}; }
  // One item per line; "||" separates file name, description and time stamp.
  void SetContent(const QString &AValue);
  void AddItem(const TInternalLyrics3ImageItem &AItem) { FLinkedImageList.push_back(AItem); }
  bool GetExists() const override { return !FLinkedImageList.empty(); }
  void Clear() override { FLinkedImageList.clear(); }
  void LoadFromStream(TPMKByteStream &, bool) override {}
  void SaveToStream(QByteArray &AStream) override;
  QString ToString() const override;
  QString ToXML() const override { return {}; }
  QString ClassName() const override { return QStringLiteral("TPMKLyrics3v2ImageField"); }

private:
  std::vector<TInternalLyrics3ImageItem> FLinkedImageList;
  QString FContent;
};
