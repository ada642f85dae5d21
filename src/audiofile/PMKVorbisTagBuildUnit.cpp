/*
 * Fills a Vorbis comment tag for a FLAC or Ogg Vorbis writer: the kept comments and, for FLAC, the
 * pictures of the file's own tag are copied first, then the request's fields are turned into the
 * Vorbis common form and applied by the key table. Track and CD numbers travel as current and
 * total pairs, and the popularimeter frames as one joined string.
 */
#include "PMKVorbisTagBuildUnit.h"

#include "PMKAudioFileVorbisCommentTagUnit.h"
#include "PMKAudioFileVorbisFieldMapUnit.h"

#include <QStringList>

namespace {

TVorbisCommonFields CommonFields(const TPMKTagFieldValues &AValues) {
  TVorbisCommonFields C;
  C.Texts = AValues.Texts;
  C.Track = {AValues.CurrentTrack, AValues.TotalTrack};
  C.CD = {AValues.CurrentCD, AValues.TotalCD};
  C.Obscure = AValues.Obscure;
  C.ReleaseType = AValues.ReleaseType;
  C.Quality = AValues.Quality;
  C.RecordingDate = AValues.RecordingDate;
  C.ReleaseDate = AValues.ReleaseDate;
  C.OriginalRecordingDate = AValues.OriginalRecordingDate;
  C.FeaturedArtist = AValues.FeaturedArtist;
  QStringList Ratings;
  for (const auto &[EMail, Rating] : AValues.Popularimeters)
    Ratings.append(QStringLiteral("%1=%2").arg(EMail).arg(Rating));
  C.PopularimeterList = Ratings.join(QLatin1Char(';'));
  C.AcoustIDFingerprint = AValues.AcoustIDFingerprint;
  C.MusicBrainzArtistID = AValues.MusicBrainzArtistID;
  C.MusicBrainzAlbumID = AValues.MusicBrainzAlbumID;
  C.MusicBrainzRecordingID = AValues.MusicBrainzRecordingID;
  C.Pictures = AValues.Pictures;
  return C;
}

// Copies every picture property into a new picture that the caller owns, so ATag shares no picture
// object with AExisting.
std::unique_ptr<TFLACPicture> CopyOf(const TFLACPicture &APicture) {
  auto P = std::make_unique<TFLACPicture>();
  P->SetPictureType(APicture.PictureType());
  P->SetMIME(APicture.MIME());
  P->SetDescription(APicture.Description());
  P->SetDimensions(APicture.Width(), APicture.Height(), APicture.ColorDepth(), APicture.ColorsUsed());
  P->SetPictureData(APicture.PictureData());
  return P;
}

} // namespace

void TPMKVorbisTagBuild::Build(const TPMKTagWriteRequest &ARequest, const TPMKAudioFileVorbisCommentTag *AExisting,
                               bool AWithPictures, TPMKAudioFileVorbisCommentTag &ATag) {
  // A request without fields, as a writer of blocks sends, builds from these empty defaults
  // instead of following a null pointer.
  static const TPMKTagFieldValues NoFields;
  const TPMKTagFieldValues &Values = ARequest.Fields ? *ARequest.Fields : NoFields;
  const bool CopyAll = ARequest.Options.CopyOriginalFields;
  ATag.Reset();
  if (AExisting) {
    for (const auto &F : AExisting->TagList()) {
      const auto *C = dynamic_cast<const TPMKVorbisCommentField *>(F.get());
      // Only comment fields that exist and hold content are kept: all of them when the original
      // fields are copied, otherwise those marked as copy needed.
      if (C && C->Exists() && !C->Content().isEmpty() && (CopyAll || C->IsCopyNeeded()))
        ATag.SetContentByKey(QString::fromUtf8(C->Key()), C->Content());
    }
    // Pictures are no field the key table regenerates: new ones replace them, none keeps them.
    if (AWithPictures && Values.Pictures.empty())
      for (int I = 0; I < AExisting->VorbisIterator()->APICCount(); ++I)
        ATag.AddPicture(CopyOf(*AExisting->VorbisIterator()->APIC(I)));
  }
  // Runs after the copy, so the key table works on a tag that already holds the kept comments and
  // pictures.
  TVorbisFieldMap::Apply(CommonFields(Values), ATag, CopyAll, AWithPictures);
  // The tag is marked as existing even when no comment was kept or written.
  ATag.SetExists(true);
}
