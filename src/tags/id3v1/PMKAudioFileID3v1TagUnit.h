#pragma once

#include "PMKAudioFileAbstractTagTypesUnit.h"

#include <QStringList>

// The fields of an ID3v1 tag are read and written by the tag as one 128-byte block, so their
// own stream operations do nothing.
class TPMKID3v1TextField : public TPMKAbstractTextField {
public:
  explicit TPMKID3v1TextField(const QByteArray &AKey) : TPMKAbstractTextField(AKey, false) {}
  void LoadFromStream(TPMKByteStream &, bool) override {}
  void SaveToStream(QByteArray &) override {}
  void Clear() override { FContent.clear(); }
  QString ClassName() const override { return QStringLiteral("TPMKID3v1TextField"); }
};

class TPMKID3v1ValueField : public TPMKAbstractValueField {
public:
  explicit TPMKID3v1ValueField(const QByteArray &AKey) : TPMKAbstractValueField(AKey, false) {}
  void LoadFromStream(TPMKByteStream &, bool) override {}
  void SaveToStream(QByteArray &) override {}
  void Clear() override { FContent = -1; }
  QString ClassName() const override { return QStringLiteral("TPMKID3v1ValueField"); }
};

// The genre: a name from the genre list and its index byte, kept in step.
class TPMKID3v1GenreField : public TPMKID3v1TextField {
public:
  explicit TPMKID3v1GenreField(const QByteArray &AKey) : TPMKID3v1TextField(AKey) {}
  quint8 GenreIndex() const { return FGenreIndex; }
  // The text becomes the genre name (empty above the list).
  void SetGenreIndex(quint8 AValue);
  // The index becomes the text's position in the list, 255 when it is not there.
  void SetValue(const QString &AValue) override;
  bool GetExists() const override { return FGenreIndex != 255; }
  void Clear() override;
  QString ClassName() const override { return QStringLiteral("TPMKID3v1GenreField"); }

private:
  quint8 FGenreIndex = 255;
};

// The 128-byte ID3v1 / ID3v1.1 tag at the very end of a file.
class TPMKID3v1Tag : public TPMKAbstractTagClass {
public:
  TPMKID3v1Tag();
  ~TPMKID3v1Tag() override;

  static constexpr int TagSize = 128;

  quint8 MajVersion() const { return FMajVersion; }
  quint8 MinVersion() const { return FMinVersion; }
  TPMKID3v1TextField *TitleField() const { return FTitleField; }
  TPMKID3v1TextField *ArtistField() const { return FArtistField; }
  TPMKID3v1TextField *AlbumField() const { return FAlbumField; }
  TPMKID3v1ValueField *YearField() const { return FYearField; }
  TPMKID3v1TextField *CommentField() const { return FCommentField; }
  TPMKID3v1ValueField *TrackField() const { return FTrackField; }
  TPMKID3v1GenreField *GenreField() const { return FGenreField; }

  // Reads the last 128 bytes of the stream; offset and origin are not used.
  bool LoadFromStream(QIODevice &AStream, const QString &AFilename, qint64 AOffset,
                      TSeekOrigin ASeekOrigin) override;
  bool LoadFromBytes(QByteArrayView ABlock);
  void SaveToStream(QIODevice &AStream) override;
  QByteArray SaveToBytes() const;
  // AOld with the bytes of the named fields ("Title", "Artist", "Album", "Year", "Comment",
  // "Track", "Genre") taken from ANew; both are whole blocks. Every other byte stays.
  static QByteArray MergeFields(const QByteArray &AOld, const QByteArray &ANew, const QStringList &AKeys);

  QString GetVersion() const override;
  qint32 GetSize() const override { return FExists ? TagSize : 0; }
  bool GetIsEmpty() const override { return false; }
  bool TagIsEmpty() const;
  QString GetContentByKey(const QString &AKey) const override;
  qint32 GetContentByKeyAsInteger(const QString &AKey) const override;
  void SetContentByKey(const QString &AKey, const QString &AValue);
  void SetContentByKeyAsInteger(const QString &AKey, qint32 AValue);
  void Clear();
  // No tag: the fields leave the list and keep nothing.
  void Reset();

private:
  void Unlist();
  void List();
  TPMKAbstractTagField *FieldForSet(const QString &AKey, std::initializer_list<const char *> AExactKeys) const;

  // The seven fields live here whenever they are not in the field list.
  TPMKTagFieldList FFieldStore;
  TPMKID3v1TextField *FTitleField;
  TPMKID3v1TextField *FArtistField;
  TPMKID3v1TextField *FAlbumField;
  TPMKID3v1ValueField *FYearField;
  TPMKID3v1TextField *FCommentField;
  TPMKID3v1ValueField *FTrackField;
  TPMKID3v1GenreField *FGenreField;
  quint8 FMajVersion = 1;
  quint8 FMinVersion = 0;
};
