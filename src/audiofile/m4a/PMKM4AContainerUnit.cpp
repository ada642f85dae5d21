#include "PMKAudioFileErrorUnit.h"
#include "PMKContainerRowUnit.h"
#include "PMKM4AFieldMapUnit.h"
#include "PMKM4AFileUnit.h"
#include "PMKM4ATagUnit.h"
#include "PMKM4ATagWriterUnit.h"

namespace {

constexpr const char *Extensions[] = {"M4A", "M4P", "MP4", "M4B"};

std::unique_ptr<TPMKAbstractFile> MakeFile() { return std::make_unique<TM4AFile>(); }

void Read(TPMKContainerRead &AContext) {
  AContext.File->LoadFromStream(AContext.Stream, AContext.Filename, 0);
  if (!AContext.ReadOwnTags)
    return;
  // The tag object outlives a load: what an earlier file held must not show for this one.
  if (!AContext.File->Exists() || !static_cast<TM4AFile &>(*AContext.File).LoadTag(AContext.Stream, *AContext.Tags.M4A))
    AContext.Tags.M4A->Clear();
}

quint8 PresentTags(const TPMKTagSet &ATags) { return ATags.M4A->IsEmpty() ? 0 : 1; }

[[noreturn]] void Failed(const QString &AReason) {
  throw EPMKAudioFile(QStringLiteral("Error writing M4A file: %1").arg(AReason));
}

// The field values as the M4A key table takes them.
TM4ACommonFields M4AFields(const TPMKTagFieldValues &AValues) {
  TM4ACommonFields F;
  for (const TM4ATextFieldMapping &Row : M4AFieldMap())
    F.Text.insert(Row.Field, AValues.Text(Row.Field));
  F.Text.insert("FeaturedArtist", TPMKAudioFileHelper::CompactFeaturedArtistString(AValues.FeaturedArtist));
  F.BPM = AValues.Text("BPM");
  F.Track = {AValues.CurrentTrack, AValues.TotalTrack};
  F.CD = {AValues.CurrentCD, AValues.TotalCD};
  F.Rating = AValues.Rating;
  F.Obscure = AValues.Obscure;
  F.ReleaseType = AValues.ReleaseType;
  F.Quality = AValues.Quality;
  F.RecordingDate = AValues.RecordingDate;
  F.ReleaseDate = AValues.ReleaseDate;
  F.OriginalRecordingDate = AValues.OriginalRecordingDate;
  F.AcoustIDFingerprint = AValues.AcoustIDFingerprint;
  F.MusicBrainzArtistID = AValues.MusicBrainzArtistID;
  F.MusicBrainzAlbumID = AValues.MusicBrainzAlbumID;
  F.MusicBrainzRecordingID = AValues.MusicBrainzRecordingID;
  F.Popularimeters = AValues.Popularimeters;
  F.Pictures = AValues.Pictures;
  return F;
}

// The file's items are read, every mapped one is replaced by the new fields, and the rest stay.
void Write(const TPMKTagWriteRequest &ARequest) {
  if (!ARequest.Fields)
    Failed(QStringLiteral("no fields to write (%1)").arg(ARequest.Filename));
  const TM4ACommonFields Fields = M4AFields(*ARequest.Fields);
  const bool Copy = ARequest.Options.CopyOriginalFields;
  QString Error;
  if (!TM4ATagWriter::UpdateTag(
          ARequest.Filename,
          [&](TM4ATag &ATag) {
            ATag.PrepareForSave();
            if (Copy)
              ATag.ClearSubtracks();
            ConvertFieldsToM4ATag(Fields, ATag, Copy);
          },
          &Error))
    Failed(Error);
}

void ClearOwnTag(const QString &AFilename, bool) {
  // Replay gain plays no part: the whole "meta" atom becomes padding.
  QString Error;
  if (!TM4ATagWriter::ClearTag(AFilename, &Error))
    Failed(Error);
}

// Only what is named changes; a named field leaves none of the items it is read from behind.
QStringList EditFields(const QString &AFilename, const TPMKTagEdit &AEdit) {
  if (AEdit.Clear && !AEdit.NamesAField()) {
    ClearOwnTag(AFilename, false);
    return {};
  }
  auto Text = [](TM4ATag &ATag, const QByteArray &AKey, const std::optional<QString> &AValue,
                 std::vector<QByteArray> AAlso = {}) {
    if (!AValue)
      return;
    AAlso.push_back(AKey);
    ATag.RemoveKeys(AAlso);
    if (!AValue->isEmpty())
      ATag.SetContentByKey(AKey, *AValue);
  };
  QString Error;
  const bool Written = TM4ATagWriter::UpdateTag(
      AFilename,
      [&](TM4ATag &ATag) {
        const qint32 OldTotal = ATag.PropertyGetter()->GetTotalTrack();
        if (AEdit.Clear)
          ATag.Clear();
        Text(ATag, "\251nam", AEdit.Title);
        Text(ATag, "\251ART", AEdit.Artist);
        Text(ATag, "\251alb", AEdit.Album);
        Text(ATag, "\251cmt", AEdit.Comment);
        // A genre number would be read by other programs beside the new text.
        Text(ATag, "\251gen", AEdit.Genre, {"gnre"});
        if (AEdit.Year) {
          // As a join writes it: the recording and the release date.
          const QString Y = *AEdit.Year > 0 ? QString::number(*AEdit.Year) : QString();
          Text(ATag, "\251day", Y);
          Text(ATag, "rely", Y);
        }
        if (AEdit.Track) {
          ATag.RemoveKeys({"trkn"});
          const qint32 Total = AEdit.Clear ? 0 : qMax(0, OldTotal);
          if (*AEdit.Track > 0 || Total > 0)
            ATag.SetTrackContentByKey("trkn", {qMin(*AEdit.Track, 0x7FFF), Total});
        }
        ATag.M4AIterator()->UpdateFieldLinks();
      },
      &Error);
  if (!Written)
    Failed(Error);
  return {};
}

const TPMKTagWriterSlot Writer{.TagName = "M4A",
                               .Input = TPMKTagWriterInput::Fields,
                               .Write = &Write,
                               .ClearOwnTag = &ClearOwnTag,
                               // Another program holding the file open would see it change under its feet.
                               .RefuseWhenInUse = true,
                               .FieldsFromCacheOnly = true,
                               .LoadWithoutID3v1 = false,
                               .DropID3v1 = false,
                               .DropAPEv2 = false,
                               .DropVorbisComments = false,
                               .EditFields = &EditFields};

} // namespace

extern const TPMKContainerRow M4AContainer;
const TPMKContainerRow M4AContainer{
    .Type = TPMKAudioFileFileTypes::aftM4A,
    .Name = "MPEG-4 audio",
    .Extensions = Extensions,
    .FormatIndex = 3,
    .Probe = &TM4AFile::IsM4AStream,
    .MakeFile = &MakeFile,
    .Read = &Read,
    .HoldsAudio = true,
    .ReadsOwnTags = true,
    .Carries = {},
    .OwnTag = &TContainedTags::M4A,
    .OwnTagAlwaysCleared = true,
    .ClearCuts = {},
    .StreamTag = &TContainedTags::M4A,
    .PresentTags = &PresentTags,
    .TextOrder = TPMKTagOrders::M4A,
    .NumberOrder = TPMKTagOrders::M4A,
    .DateOrder = TPMKTagOrders::M4A,
    .Writer = &Writer,
    .WriterWhenAPEv2Asked = nullptr,
    .Chapters = TPMKChapterForm::MP4Atoms,
};
