#include "PMKWMATagWriterUnit.h"

#include "PMKAudioFileErrorUnit.h"
#include "PMKAudioFileHelperUnit.h"
#include "WMAManagerManagedUnit.h"

#include <QFile>

namespace {

// The read-only attribute: the owner's write permission, whoever runs the program (root may
// write any file, but a protected file is still not to be changed unasked).
bool WriteProtected(const QString &AFilename) { return !(QFile::permissions(AFilename) & QFile::WriteOwner); }

} // namespace

TASFFieldValues TPMKWMATagWriter::ASFValues(const TPMKTagFieldValues &AFields) {
  TASFFieldValues V;
  for (const TASFAttributeRow &R : TASFFieldMap::TextRows())
    if (const QString T = AFields.Text(R.Field); !T.isEmpty())
      V.Texts[QByteArray(R.Field)] = T;
  // The identifiers other programs look up come from the ID3v2 tag alone, not by the text rule.
  const std::pair<const char *, const QString *> FromID3v2[] = {
      {"AcoustID_Fingerprint", &AFields.AcoustIDFingerprint},
      {"MusicBrainzArtistID", &AFields.MusicBrainzArtistID},
      {"MusicBrainzAlbumID", &AFields.MusicBrainzAlbumID},
      {"MusicBrainzRecordingID", &AFields.MusicBrainzRecordingID}};
  for (const auto &[Field, Value] : FromID3v2) {
    if (Value->isEmpty())
      V.Texts.erase(QByteArray(Field));
    else
      V.Texts[QByteArray(Field)] = *Value;
  }
  V.FeaturedArtist = AFields.FeaturedArtist;
  V.Track = {AFields.CurrentTrack, AFields.TotalTrack};
  V.CD = {AFields.CurrentCD, AFields.TotalCD};
  V.Rating = AFields.Rating;
  V.Obscure = AFields.Obscure;
  V.ReleaseType = AFields.ReleaseType;
  V.Quality = AFields.Quality;
  V.RecordingDate = AFields.RecordingDate;
  V.ReleaseDate = AFields.ReleaseDate;
  V.OriginalRecordingDate = AFields.OriginalRecordingDate;
  V.Pictures = AFields.Pictures;
  return V;
}

void TPMKWMATagWriter::Write(const TPMKTagWriteRequest &ARequest) {
  const QString &Filename = ARequest.Filename;
  if (!ARequest.Fields)
    throw EPMKAudioFile(QStringLiteral("Error writing WMA file (%1): no fields to write").arg(Filename));
  // The lock is held from the read to the rename: nobody writes in between.
  TSWFileLock Lock;
  QString Error;
  if (!Lock.Acquire(Filename, &Error))
    throw EPMKAudioFile(Error);

  bool ChangedReadOnly = false;
  bool ChangedHidden = false;
  if (ARequest.Options.OverrideReadOnly) {
    if (!TPMKAudioFileHelper::RemoveReadOnlyAttribute(Filename, ChangedReadOnly, ChangedHidden))
      throw EPMKAudioFile(QStringLiteral("Error writing WMA file (%1): the file is write protected and cannot be made "
                                         "writable; nothing was written")
                              .arg(Filename));
  } else if (WriteProtected(Filename)) {
    throw EPMKAudioFile(QStringLiteral("Error writing WMA file (%1): the file is write protected").arg(Filename));
  }
  struct TRestore {
    const QString &Name;
    const bool &ReadOnly;
    const bool &Hidden;
    ~TRestore() {
      if (ReadOnly)
        TPMKAudioFileHelper::RestoreReadOnlyAttribute(Name, Hidden);
    }
  } Restore{Filename, ChangedReadOnly, ChangedHidden};

  TWMAManagerManaged Manager;
  if (!Manager.ReadFile(Filename))
    throw EPMKAudioFile(QStringLiteral("Error writing WMA file (%1): it cannot be read as an ASF file").arg(Filename));
  TASFFieldMap::ApplyToManager(ASFValues(*ARequest.Fields), Manager);
  Manager.ApplyChanges(Filename);
}

void TPMKWMATagWriter::ClearOwnTag(const QString &AFilename, bool) {
  // A rename would replace a write-protected file as easily as any other.
  if (WriteProtected(AFilename))
    throw EPMKAudioFile(QStringLiteral("Error writing WMA file (%1): the file is write protected").arg(AFilename));
  TWMAManagerManaged::ClearAllTags(AFilename);
}
