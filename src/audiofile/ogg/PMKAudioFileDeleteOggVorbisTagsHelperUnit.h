#pragma once

#include <QString>

// Removes every comment from an Ogg Vorbis file; the vendor string stays. Reports failure by its
// result, never by an exception.
class TRemoveOggVorbisTagsHelper {
public:
  // True when the file was rewritten without comments.
  static bool DeleteOggVorbisTags(const QString &AFilename);

  // Reads the file's vendor and its nine common comments; true when it is an Ogg Vorbis file.
  bool ReadFromFile(const QString &AFileName);
  // Rewrites the file with an empty comment list.
  bool ClearTag(const QString &AFileName);

  quint32 FileSize() const { return FFileSize; }
  const QString &Title() const { return FTitle; }
  const QString &Artist() const { return FArtist; }
  const QString &Album() const { return FAlbum; }
  quint16 Track() const { return FTrack; }
  const QString &Date() const { return FDate; }
  const QString &Genre() const { return FGenre; }
  const QString &Comment() const { return FComment; }
  const QString &Performer() const { return FPerformer; }
  const QString &Description() const { return FDescription; }
  const QByteArray &Vendor() const { return FVendor; }

private:
  void ResetTexts();

  quint32 FFileSize = 0;
  QString FTitle;
  QString FArtist;
  QString FAlbum;
  quint16 FTrack = 0;
  QString FDate;
  QString FGenre;
  QString FComment;
  QString FPerformer;
  QString FDescription;
  QByteArray FVendor;
};
