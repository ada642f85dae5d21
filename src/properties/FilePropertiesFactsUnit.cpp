/*
 * Gathers what the properties window and the props command show of one audio file: file-system
 * facts, stream properties, replay gain, the tags it contains and its embedded pictures. Read
 * loads the file into a fresh audio file object and passes it to FromLoaded. If loading fails,
 * Read returns only the file facts, with a problem code and a reason. ListPictures asks one tag
 * reader after another and keeps the first list that is not empty, saving each picture into a
 * folder when one is given. TimeText and ISOTimeText format times, and the two JSON methods write
 * the keys of the props output.
 */
#include "FilePropertiesFactsUnit.h"

#include "PMKAudioFileAPE2TypesUnit.h"
#include "PMKAudioFileAPEv2TagUnit.h"
#include "PMKAudioFileID3v2AttachedPictureFrameUnit.h"
#include "PMKAudioFileVorbisCommentTagTypesUnit.h"
#include "PMKAudioFileWMAFileUnit.h"
#include "PMKClassHelperUnit.h"
#include "PMKM4ATagIteratorUnit.h"
#include "WMATagIteratorUnit.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>

namespace {

// Passed as the name prefix to the save function of every tag class.
const QString PicturePrefix = QStringLiteral("prop_");

// An invalid time stays invalid instead of being converted, so callers can test isValid to learn
// that the file system gave no time.
QDateTime Local(const QDateTime &ATime) { return ATime.isValid() ? ATime.toLocalTime() : QDateTime(); }

// Copies the active file class's stream properties into a plain struct, so the result no longer
// depends on the audio file object.
TStreamFacts StreamOf(const TPMKAbstractFile &AClass) {
  TStreamFacts S;
  S.FileType = AClass.FileType();
  S.Version = AClass.Version();
  S.ProfileName = AClass.ProfileName();
  S.Duration = AClass.Duration();
  S.Bitrate = AClass.Bitrate();
  S.SampleRate = AClass.SampleRate();
  S.Channels = AClass.Channels();
  S.BitsPerSample = AClass.BitsPerSample();
  S.IsVBR = AClass.IsVBR();
  return S;
}

// Each tag's pictures through its own iterator; the save functions are the tag classes' own.
std::vector<TPropertiesPicture> M4APictures(const TPMKAudioFile &AFile, const QString &AFolder) {
  std::vector<TPropertiesPicture> R;
  // The cast yields null when the file has no iterator of this type; the loop condition then fails
  // at once and the list stays empty.
  const auto *It = dynamic_cast<const TM4ATagIterator *>(AFile.M4AIterator());
  for (int I = 0; It && I < It->APICCount(); ++I) {
    const TPictureDataAtom &P = *It->APIC(I);
    // An M4A cover has neither a description nor a picture type.
    TPropertiesPicture Pic{QStringLiteral("M4A"), 0, P.MIMEType(), P.Data().size(), {}, {}};
    // Pictures are saved only when a folder is given; otherwise Filename stays empty, which means
    // "not saved".
    if (!AFolder.isEmpty())
      Pic.Filename = P.SavePictureToFilename(AFolder, false, PicturePrefix);
    R.push_back(Pic);
  }
  return R;
}

std::vector<TPropertiesPicture> FLACPictures(const TPMKAudioFile &AFile, const QString &AFolder) {
  std::vector<TPropertiesPicture> R;
  const auto *It = dynamic_cast<const TVorbisCommentTagIterator *>(AFile.VorbisCommentIterator());
  for (int I = 0; It && I < It->APICCount(); ++I) {
    const TFLACPicture &P = *It->APIC(I);
    // The MIME type is held as bytes and read as Latin-1.
    TPropertiesPicture Pic{QStringLiteral("VorbisComments"), int(P.PictureType()), QString::fromLatin1(P.MIME()),
                           P.PictureData().size(), P.Description(), {}};
    if (!AFolder.isEmpty())
      Pic.Filename = P.SavePictureToFilename(AFolder, I, false, false, PicturePrefix);
    R.push_back(Pic);
  }
  return R;
}

std::vector<TPropertiesPicture> APEPictures(const TPMKAudioFile &AFile, const QString &AFolder) {
  std::vector<TPropertiesPicture> R;
  // Without an APEv2 tag the result is empty, and the tag object is never touched.
  if (!AFile.GetTags().APEv2)
    return R;
  const TAPEv2TagIterator *It = AFile.APEv2Tag()->APEv2Iterator();
  for (int I = 0; I < It->APICCount(); ++I) {
    const TPMKAPE2ImageField &P = *It->APIC(I);
    // A negative picture type becomes 0, so, for example, -1 is listed as "Other".
    TPropertiesPicture Pic{QStringLiteral("APEv2"), qMax(0, P.PictureType()), P.MIME(), P.PictureSize(),
                           P.ImageDescription(), {}};
    if (!AFolder.isEmpty())
      Pic.Filename = P.SavePictureToFilename(AFolder, I, false, false, PicturePrefix);
    R.push_back(Pic);
  }
  return R;
}

// Shared by the WMA and ID3v2 listings, since both hold their pictures as ID3v2 attached-picture
// fields; AIndex goes to the save function.
TPropertiesPicture FromAPIC(const QString &ATag, const TPMKID3v2AttachedPictureField &AField, int AIndex,
                            const QString &AFolder) {
  TPropertiesPicture Pic{ATag, AField.PictureType(), QString::fromLatin1(AField.MIMEType()), AField.PictureSize(),
                         AField.Description(), {}};
  if (!AFolder.isEmpty())
    Pic.Filename = AField.SavePictureToFilename(AFolder, AIndex, false, false, PicturePrefix);
  return Pic;
}

std::vector<TPropertiesPicture> WMAPictures(const TPMKAudioFile &AFile, const QString &AFolder) {
  std::vector<TPropertiesPicture> R;
  if (!AFile.GetTags().WMA)
    return R;
  // When the iterator has pictures, they are the whole result; the early return keeps the
  // attribute manager from listing them again.
  if (const auto *It = dynamic_cast<const TWMATagIterator *>(AFile.ASFIterator()); It && It->APICCount() > 0) {
    for (int I = 0; I < It->APICCount(); ++I)
      R.push_back(FromAPIC(QStringLiteral("WMA"), *It->APIC(I), I, AFolder));
    return R;
  }
  // The attributes the file class read, while the audio file object does not keep them as a tag.
  if (const auto *WMA = dynamic_cast<const TPMKAudioFileWMAFile *>(AFile.ActiveFileClass())) {
    const TWMAManagerManaged &M = WMA->WMAManager();
    int Index = 0;
    // Walks the manager's picture attributes by its first and next indices until a negative index
    // comes back. Index counts pictures from 0, unlike I, which is an attribute index: pictures at
    // attributes 3 and 7 are saved as pictures 0 and 1.
    for (int I = M.GetFirstPictureIndex(); I >= 0; I = M.GetNextPictureIndex(I))
      R.push_back(FromAPIC(QStringLiteral("WMA"), *M.Attribute(I)->APIC(), Index++, AFolder));
  }
  return R;
}

std::vector<TPropertiesPicture> ID3v2Pictures(const TPMKAudioFile &AFile, const QString &AFolder) {
  std::vector<TPropertiesPicture> R;
  if (!AFile.GetTags().ID3v2)
    return R;
  const TID3v2TagIterator *It = AFile.ID3v2Iterator();
  for (int I = 0; I < It->APICCount(); ++I)
    R.push_back(FromAPIC(QStringLiteral("ID3v2"), *It->APIC(I), I, AFolder));
  return R;
}

QJsonValue TimeJson(const QDateTime &ATime) {
  // An invalid time becomes JSON null rather than an empty string.
  return ATime.isValid() ? QJsonValue(TFilePropertiesFacts::ISOTimeText(ATime)) : QJsonValue();
}

} // namespace

TFileFacts TFileFacts::Of(const QString &AFilename) {
  TFileFacts F;
  F.Filename = AFilename;
  const QFileInfo Info(AFilename);
  // The folder always ends with a path delimiter, so a file name can be appended to it directly.
  F.Folder = TPMKClassHelper::IncludeTrailingPathDelimiter(Info.absolutePath());
  F.Name = Info.fileName();
  // Hidden comes from the name alone, so it is set even for a file that does not exist.
  F.Hidden = IsHiddenName(AFilename);
  F.Exists = Info.exists();
  // A missing file keeps the defaults: Size -1 and invalid times.
  if (!F.Exists)
    return F;
  F.Size = Info.size();
  F.Created = Local(Info.birthTime());
  F.Modified = Local(Info.lastModified());
  F.Accessed = Local(Info.lastRead());
  // Root may write any file: a file without any write permission counts as read-only for it too.
  F.ReadOnly = !Info.isWritable() || !(Info.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));
  return F;
}

bool TFileFacts::IsHiddenName(const QString &AFilename) {
  return QFileInfo(AFilename).fileName().startsWith(QLatin1Char('.'));
}

TFilePropertiesFacts TFilePropertiesFacts::Read(const QString &AFilename, const TOptions &AOptions) {
  // Tested before any load, so a missing file is reported as ppMissing and not as a read failure.
  if (!QFileInfo::exists(AFilename)) {
    TFilePropertiesFacts R;
    R.Problem = TPropertiesProblem::ppMissing;
    R.File = TFileFacts::Of(AFilename);
    return R;
  }
  TPMKAudioFile File;
  QString Why;
  try {
    // A successful load returns from here; the code after this line runs only when the load fails.
    if (File.LoadFromFile(AFilename))
      return FromLoaded(File, AFilename, AOptions);
    // Opening the file shows whether the system refuses it. If it opens, the fault lies in the
    // content and a fixed reason is used; if not, QFile's error text is the reason.
    QFile Probe(AFilename);
    Why = Probe.open(QIODevice::ReadOnly) ? QStringLiteral("cannot open the file") : Probe.errorString();
  } catch (const std::exception &E) {
    Why = QString::fromUtf8(E.what());
  }
  TFilePropertiesFacts R;
  R.Problem = TPropertiesProblem::ppCannotRead;
  R.ProblemDetail = Why;
  R.File = TFileFacts::Of(AFilename);
  return R;
}

TFilePropertiesFacts TFilePropertiesFacts::FromLoaded(const TPMKAudioFile &AFile, const QString &AFilename,
                                                      const TOptions &AOptions) {
  TFilePropertiesFacts R;
  // Tags are copied even when the file is unknown, so a file with tags but no stream the program
  // knows still lists them.
  R.Tags = AFile.GetTags();
  // For an unknown file Stream keeps its zero defaults and HasStream() is false, but replay gain
  // and pictures are still read.
  if (AFile.IsUnknownFile())
    R.Problem = TPropertiesProblem::ppNoAudio;
  else
    R.Stream = StreamOf(*AFile.ActiveFileClass());
  R.TrackGain = AFile.ReplayTrackGain();
  R.AlbumGain = AFile.ReplayAlbumGain();
  R.TrackPeak = AFile.ReplayTrackPeak();
  R.AlbumPeak = AFile.ReplayAlbumPeak();
  // Depends only on the file type tests, not on whether any picture is found.
  R.HoldsPictures = CanHoldPictures(AFilename, AOptions.UseAPE2AndID3v1);
  R.Pictures = ListPictures(AFile, AFilename, AOptions);
  R.File = TFileFacts::Of(AFilename);
  return R;
}

bool TFilePropertiesFacts::IsAPECapable(const QString &AFilename, bool AUseAPE2AndID3v1) {
  // An MPEG file counts only when AUseAPE2AndID3v1 is set.
  return TPMKClassHelper::IsAPEFile(AFilename) || TPMKClassHelper::IsMPEGPlusFile(AFilename) ||
         TPMKClassHelper::IsWAVPackFile(AFilename) || (AUseAPE2AndID3v1 && TPMKClassHelper::IsMPEGFile(AFilename));
}

bool TFilePropertiesFacts::CanHoldPictures(const QString &AFilename, bool AUseAPE2AndID3v1) {
  return TPMKClassHelper::IsMPEGFile(AFilename) || TPMKClassHelper::IsM4AFile(AFilename) ||
         TPMKClassHelper::IsFLACFile(AFilename) || TPMKClassHelper::IsWMAFile(AFilename) ||
         IsAPECapable(AFilename, AUseAPE2AndID3v1);
}

std::vector<TPropertiesPicture> TFilePropertiesFacts::ListPictures(const TPMKAudioFile &AFile, const QString &AFilename,
                                                                   const TOptions &AOptions) {
  // A file of a type that cannot hold pictures gives an empty list without any tag being read.
  if (!CanHoldPictures(AFilename, AOptions.UseAPE2AndID3v1))
    return {};
  const QString &Folder = AOptions.PictureFolder;
  // Exactly one tag's pictures: the first of these that has any.
  std::vector<TPropertiesPicture> R = M4APictures(AFile, Folder);
  if (R.empty())
    R = FLACPictures(AFile, Folder);
  // For an MP3 file that has both APEv2 and ID3v2 pictures, the APEv2 ones win here when
  // UseAPE2AndID3v1 is set; otherwise the ID3v2 ones win below.
  if (R.empty() && IsAPECapable(AFilename, AOptions.UseAPE2AndID3v1))
    R = APEPictures(AFile, Folder);
  if (R.empty())
    R = WMAPictures(AFile, Folder);
  if (R.empty())
    R = ID3v2Pictures(AFile, Folder);
  // Last of all come the APEv2 pictures of an MPEG file that has no pictures in the earlier tags,
  // whatever the option is set to.
  if (R.empty() && TPMKClassHelper::IsMPEGFile(AFilename))
    R = APEPictures(AFile, Folder);
  return R;
}

QString TFilePropertiesFacts::TimeText(const QDateTime &ATime) {
  if (!ATime.isValid())
    return {};
  const QLocale L;
  // A time of exactly 00:00:00 shows as the date alone, so a file changed at midnight also shows
  // no time.
  if (ATime.time() == QTime(0, 0))
    return L.toString(ATime.date(), QLocale::ShortFormat);
  // Formatted as a date-time, so that the zone of the long time format is the time's own.
  return L.toString(ATime, L.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') + L.timeFormat(QLocale::LongFormat));
}

QString TFilePropertiesFacts::ISOTimeText(const QDateTime &ATime) {
  if (!ATime.isValid())
    return {};
  // The time is expressed at its own offset from UTC, so the ISO text carries that offset while
  // the instant stays the same.
  return ATime.toOffsetFromUtc(ATime.offsetFromUtc()).toString(Qt::ISODate);
}

// Writes no size, name or existence keys, and an invalid time becomes null.
void TFilePropertiesFacts::AddFileFactsToJson(const TFileFacts &AFacts, QJsonObject &AObject) {
  AObject.insert(QStringLiteral("Created"), TimeJson(AFacts.Created));
  AObject.insert(QStringLiteral("Modified"), TimeJson(AFacts.Modified));
  AObject.insert(QStringLiteral("Accessed"), TimeJson(AFacts.Accessed));
  AObject.insert(QStringLiteral("ReadOnly"), AFacts.ReadOnly);
  AObject.insert(QStringLiteral("Hidden"), AFacts.Hidden);
}

void TFilePropertiesFacts::AddToJson(QJsonObject &AObject) const {
  AddFileFactsToJson(File, AObject);
  AObject.insert(QStringLiteral("ReplayTrackGain"), TrackGain);
  AObject.insert(QStringLiteral("ReplayAlbumGain"), AlbumGain);
  AObject.insert(QStringLiteral("ReplayTrackPeak"), TrackPeak);
  AObject.insert(QStringLiteral("ReplayAlbumPeak"), AlbumPeak);
  QJsonArray Pics;
  // pictureTypeName comes from the ID3v2 name table even for pictures from other tags; Filename is
  // not written.
  for (const TPropertiesPicture &P : Pictures)
    Pics.append(QJsonObject{{QStringLiteral("tag"), P.Tag},
                            {QStringLiteral("pictureType"), P.PictureType},
                            {QStringLiteral("pictureTypeName"), TPMKID3v2AttachedPictureField::GetPictureTypeDisplay(P.PictureType)},
                            {QStringLiteral("mime"), P.MIMEType},
                            {QStringLiteral("size"), P.Size},
                            {QStringLiteral("description"), P.Description}});
  AObject.insert(QStringLiteral("Pictures"), Pics);
}
