/*
 * Strips every Vorbis comment from an Ogg Vorbis file while keeping its vendor string.
 * ReadFromFile skips any leading ID3v2 tag, loads the Ogg stream and fills the text fields from
 * the comment header. ClearTag reads the file again for the vendor, then saves a comment header
 * with that vendor and no comments. DeleteOggVorbisTags runs both on a fresh helper.
 */
#include "PMKAudioFileDeleteOggVorbisTagsHelperUnit.h"

#include "PMKAudioFileErrorUnit.h"
#include "PMKAudioFileID3v2TagUnit.h"
#include "PMKOggFileUnit.h"
#include "PMKTagTextUnit.h"

#include <QFile>
#include <QtEndian>

bool TRemoveOggVorbisTagsHelper::DeleteOggVorbisTags(const QString &AFilename) {
  TRemoveOggVorbisTagsHelper Helper;
  return Helper.ReadFromFile(AFilename) && Helper.ClearTag(AFilename);
}

void TRemoveOggVorbisTagsHelper::ResetTexts() {
  for (QString *S : {&FTitle, &FArtist, &FAlbum, &FDate, &FGenre, &FComment, &FPerformer, &FDescription})
    S->clear();
  FTrack = 0;
}

bool TRemoveOggVorbisTagsHelper::ReadFromFile(const QString &AFileName) {
  ResetTexts();
  FVendor.clear();
  QFile File(AFileName);
  if (!File.open(QIODevice::ReadOnly))
    return false;
  FFileSize = quint32(qMin<qint64>(File.size(), std::numeric_limits<quint32>::max()));
  qint64 Start = 0;
  if (!TPMKAudioFileID3v2TagClass().ID3v2TagExists(File, Start))
    Start = 0;
  TPMKAudioFileOGGVorbisFile Ogg;
  Ogg.LoadFromStream(File, AFileName, Start);
  if (!Ogg.Exists())
    return false;
  TPMKAudioFileVorbisCommentTag Tag;
  // A stream without a comment header still counts as read, with the fields and vendor left empty.
  if (!Ogg.ReadVorbisTag(Tag))
    return true;
  FVendor = Tag.VendorName();
  auto Text = [&](const char *AKey) { return TPMKTagText::Trim(Tag.GetContentByKey(QLatin1String(AKey))); };
  FTitle = Text("TITLE");
  FArtist = Text("ARTIST");
  FAlbum = Text("ALBUM");
  // A track that is not a number reads as 0, and larger values are clamped: 70000 becomes 65535.
  FTrack = quint16(qBound(0, TPMKTagText::StrToIntDef(Text("TRACKNUMBER"), 0), 0xFFFF));
  FDate = Text("DATE");
  FGenre = Text("GENRE");
  FComment = Text("COMMENT");
  FPerformer = Text("PERFORMER");
  FDescription = Text("DESCRIPTION");
  return true;
}

bool TRemoveOggVorbisTagsHelper::ClearTag(const QString &AFileName) {
  ResetTexts();
  if (!ReadFromFile(AFileName))
    return false;
  // The file's own vendor and no comments.
  QByteArray List("\x03vorbis");
  char Number[4];
  qToLittleEndian(quint32(FVendor.size()), Number);
  List.append(Number, 4);
  List.append(FVendor);
  qToLittleEndian(quint32(0), Number);
  List.append(Number, 4);
  try {
    TPMKAudioFileOGGVorbisFile::SaveCommentList(AFileName, List, true);
  } catch (const EPMKAudioFile &) {
    return false;
  }
  ResetTexts();
  return true;
}
