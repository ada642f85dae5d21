#pragma once

#include <QString>
#include <QStringList>

// The numbered genre list: the ID3v1 genre byte, "(n)" references in ID3v2 and M4A genre numbers.
class TGenreObject {
public:
  TGenreObject();

  const QStringList &GenreList() const { return FGenreList; }
  // The highest index.
  static constexpr int mGenres = 147;

  // Empty above the highest index.
  QString GetGenre(quint8 AIndex) const;
  // M4A genre numbers count from 1.
  QString GetGenreiTunes(int AIndex) const;
  // Ignoring case; 255 when absent or empty.
  int GetIndex(const QString &AName) const;
  int GetMax() const { return mGenres; }
  void GetStrings(QStringList &AList) const { AList = FGenreList; }

  // One shared read-only instance.
  static const TGenreObject &Instance();

private:
  QStringList FGenreList;
};

// The media type list: short codes and their long names, in the same order.
class TMediaObject {
public:
  TMediaObject();

  const QStringList &MListLong() const { return FMListLong; }
  const QStringList &MediaList() const { return FMediaList; }
  static constexpr int mMedia = 66;

  // Empty for 66 or more.
  QString GetMedia(int AIndex) const;
  // Position of a short code ignoring case; -1 when absent.
  int GetIndex(const QString &ACode) const;
  QString GetShortMedia(const QString &ALongName) const;
  void GetStringsShort(QStringList &AList) const { AList = FMediaList; }
  void GetStringsLong(QStringList &AList) const { AList = FMListLong; }
  // Only texts beginning with "(" are looked up, and no short code does: the answer is empty
  // for every text but the empty one, which finds nothing either.
  QString GetFullMedia(const QString &AText) const;

  static const TMediaObject &Instance();

private:
  QStringList FMListLong;
  QStringList FMediaList;
};
