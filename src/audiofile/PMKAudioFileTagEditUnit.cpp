/*
 * Applies a TPMKTagEdit (title, artist, album, comment, genre, year and track, plus a Clear flag)
 * to an MPEG file. It reads the file's raw tag blocks, edits each one separately and writes the
 * file only if some block changed. ID3v2 edits first try to work frame by frame: frames that hold
 * a named field are removed, and frames generated by a scratch audio file object through the usual
 * setters are appended, so all other frames keep their bytes. When the tag cannot be walked frame
 * by frame, it is reloaded whole and saved again.
 */
#include "PMKAudioFileTagEditUnit.h"

#include "PMKAudioFileID3v2PropertyGetterUnit.h"
#include "PMKAudioFileID3v2RawTagUnit.h"
#include "PMKAudioFileUnit.h"
#include "PMKTrailingTagEditUnit.h"

#include <functional>
#include <vector>

namespace {

// An ID3v2 frame that holds a field: its identifier and, for user text and comment frames,
// its description (compared ignoring case).
struct TFrameOfField {
  // The identifier is compared against the raw frame identifier bytes.
  const char *Id;
  // Null matches every frame with the identifier; otherwise the frame's description must equal
  // this text.
  const char *Description = nullptr;
};

// Every frame a field is read from, so that setting the field leaves no older value behind.
std::vector<TFrameOfField> FramesOf(const TPMKTagEdit &AEdit) {
  // One named field can map to several frames: a comment to three, a year to three.
  std::vector<TFrameOfField> R;
  if (AEdit.Title)
    R.push_back({"TIT2"});
  if (AEdit.Artist)
    R.push_back({"TPE1"});
  if (AEdit.Album)
    R.push_back({"TALB"});
  if (AEdit.Genre)
    R.push_back({"TCON"});
  if (AEdit.Comment)
    R.insert(R.end(), {{"TXXX", "Comment"}, {"TXXX", "#Morvat Comment"}, {"COMM", ""}});
  if (AEdit.Year)
    R.insert(R.end(), {{"TDRC"}, {"TYER"}, {"TDRL"}});
  if (AEdit.Track)
    R.push_back({"TRCK"});
  return R;
}

// ADescription is called only when an identifier matches an entry that has a description, so
// frames with other identifiers are never decoded. A frame with no description never matches such
// an entry.
bool Matches(const std::vector<TFrameOfField> &AFrames, const QByteArray &AId,
             const std::function<std::optional<QString>()> &ADescription) {
  for (const TFrameOfField &F : AFrames) {
    if (AId != F.Id)
      continue;
    if (!F.Description)
      return true;
    const std::optional<QString> D = ADescription();
    if (D && D->compare(QLatin1String(F.Description), Qt::CaseInsensitive) == 0)
      return true;
  }
  return false;
}

// The named fields through the setters every writer uses; ATotalTrack is the total that a new
// track number keeps.
void Fill(TPMKAudioFile &AFile, const TPMKTagEdit &AEdit, qint32 ATotalTrack) {
  // Only fields present in the edit are set, so anything absent is left as it is on AFile.
  if (AEdit.Title)
    AFile.SetTitle(*AEdit.Title);
  if (AEdit.Artist)
    AFile.SetArtist(*AEdit.Artist);
  if (AEdit.Album)
    AFile.SetAlbum(*AEdit.Album);
  if (AEdit.Comment)
    AFile.SetComment(*AEdit.Comment);
  if (AEdit.Genre)
    AFile.SetGenre(*AEdit.Genre);
  // A year of zero or below is ignored. A positive year sets both dates with only the year filled
  // in, for example 1999 becomes {1999, 0, 0, 0, 0, 0}.
  if (AEdit.Year && *AEdit.Year > 0) {
    const TPMKAudioFileDateRecord D{*AEdit.Year, 0, 0, 0, 0, 0};
    AFile.SetReleaseDate(D);
    AFile.SetRecordingDate(D);
  }
  if (AEdit.Track) {
    // The total is set before the current track, using ATotalTrack; after a Clear this is −1, the
    // absent value in the number field table.
    AFile.SetTotalTrack(ATotalTrack);
    AFile.SetCurrentTrack(*AEdit.Track);
  }
}

// Major version 4 selects v2.4 saving; any other value turns it off.
void SetSaveVersion(TPMKAudioFile &AFile, int AMajorVersion) {
  TID3v2TagModes M = AFile.ID3v2Tag()->ID3v2TagModes();
  AMajorVersion == 4 ? M.Include(TID3v2TagMode::tmSaveID3v24) : M.Exclude(TID3v2TagMode::tmSaveID3v24);
  AFile.ID3v2Tag()->SetID3v2TagModes(M);
}

QByteArray EditID3v2(TPMKAudioFile &AFile, const TPMKTagEdit &AEdit, const QByteArray &AOld, QStringList &ANotes) {
  // The total is read before any change, so a new track number keeps the file's old total.
  const qint32 OldTotal = AFile.ID3v2Tag()->GetTrack().Total;
  // With no old tag or with Clear, the result is a fresh tag holding only the named fields, or no
  // tag at all when the edit names none.
  if (AOld.isEmpty() || AEdit.Clear) {
    if (!AEdit.NamesAField())
      return {};
    // A scratch object that is never loaded, so its ID3v2 tag holds only what Fill sets.
    TPMKAudioFile Fields;
    Fill(Fields, AEdit, AEdit.Clear ? -1 : OldTotal);
    return Fields.ID3v2Tag()->SaveToBytes();
  }
  if (!AEdit.NamesAField())
    return AOld;
  const std::vector<TFrameOfField> Named = FramesOf(AEdit);
  TID3v2RawTag Raw;
  if (Raw.Parse(AOld)) {
    TPMKAudioFile Fields;
    // The new frames are encoded for the same major version as the frames they join.
    SetSaveVersion(Fields, Raw.MajorVersion());
    Fill(Fields, AEdit, OldTotal);
    // Matching frames are removed before the new ones are appended, so no older value stays
    // behind.
    Raw.RemoveIf([&](const TID3v2RawTag::TFrame &F) {
      return Matches(Named, F.Id, [&] { return Raw.Description(F); });
    });
    for (const auto &[Id, Bytes] : Fields.ID3v2Tag()->SaveFramesToBytes())
      Raw.Append(Id, Bytes);
    return Raw.Build(AOld.size());
  }
  // Frames that cannot be walked one by one (version 2.2, damage the reader repairs): the tag is
  // rebuilt from what the reader makes of it, without its conversions.
  ANotes << QStringLiteral("the ID3v2 tag (version 2.%1) could not be kept frame by frame and was written "
                           "again from what could be read of it")
                .arg(AFile.ID3v2Tag()->MajorVersion());
  TPMKAudioFile Whole;
  // Automatic conversions are turned off for the reload, so the rebuilt tag reflects what was
  // read.
  Whole.SetNoAutoConversionID3v2(true);
  if (!Whole.LoadFromFile(AFile.ActiveFilename()))
    throw EPMKAudioFile(QStringLiteral("Error reading file (%1)").arg(AFile.ActiveFilename()));
  TPMKAudioFileID3v2TagClass &Tag = *Whole.ID3v2Tag();
  SetSaveVersion(Whole, Tag.MajorVersion() == 4 ? 4 : 3);
  // Matching fields are collected first and deleted afterwards, so TagList is not changed while it
  // is being walked.
  std::vector<const TPMKAbstractTagField *> Old;
  for (const auto &F : Tag.TagList())
    if (Matches(Named, F->Key(), [&]() -> std::optional<QString> {
          if (const auto *X = dynamic_cast<const TPMKID3v2TXXXWXXXField *>(F.get()))
            return X->Description();
          if (const auto *C = dynamic_cast<const TPMKID3v2CommentField *>(F.get()))
            return C->Description();
          return std::nullopt;
        }))
      Old.push_back(F.get());
  for (const TPMKAbstractTagField *F : Old)
    Tag.DeleteField(F);
  Fill(Whole, AEdit, OldTotal);
  // The padding is the old block size less the 10-byte header, never below zero: for example,
  // 4,096 gives 4,086.
  Tag.SetPaddingSize(quint32(qMax<qsizetype>(0, AOld.size() - 10)));
  return Tag.SaveToBytes();
}

QByteArray EditLyrics3(const TPMKTagEdit &AEdit, const QByteArray &AOld, QStringList &ANotes) {
  // An empty result removes the Lyrics3v2 block.
  if (AOld.isEmpty() || AEdit.Clear)
    return {};
  // Readers show these fields before the ID3v1 tag's: they must not keep the old values.
  std::vector<std::pair<QByteArray, QString>> Values;
  for (const auto &[Key, Value] : {std::pair{"ETT", AEdit.Title}, std::pair{"EAR", AEdit.Artist},
                                   std::pair{"EAL", AEdit.Album}, std::pair{"INF", AEdit.Comment}})
    if (Value)
      Values.emplace_back(Key, *Value);
  if (Values.empty())
    return AOld;
  // The in-place replacement is preferred. If the block cannot be parsed either, the old bytes are
  // kept.
  if (const std::optional<QByteArray> New = TPMKLyrics3v2Tag::ReplaceFields(AOld, Values))
    return *New;
  ANotes << QStringLiteral("the Lyrics3v2 tag could not be kept field by field and was written again");
  TPMKLyrics3v2Tag L;
  if (!L.LoadFromBytes(AOld))
    return AOld;
  // Only fields the tag already has are set; missing ones are not added.
  for (const auto &[Key, Value] : Values)
    if (L.FieldByKey(QString::fromLatin1(Key)))
      L.SetContentByKey(QString::fromLatin1(Key), Value);
  return L.SaveToBytes();
}

QByteArray EditAPEv2(const TPMKTagEdit &AEdit, const QByteArray &AOld) {
  if (AOld.isEmpty() || AEdit.Clear)
    return {};
  TPMKAPEv2Tag A;
  if (!A.LoadFromBytes(AOld))
    return AOld;
  // When nothing changes or the block cannot be loaded, the old bytes are returned, so the block
  // compares equal and causes no write.
  return TPMKTrailingTagEdit::EditAPEv2(A, AEdit, false) ? A.SaveToBytes() : AOld;
}

} // namespace

// AWritten may be null. If every edited block equals the old one, the file is not touched. After a
// write, the file's loaded identity is invalidated, so a second call on the same object throws
// until the file is loaded again.
QStringList TPMKTagEditor::ApplyToMPEGFile(TPMKAudioFile &AFile, const TPMKTagEdit &AEdit, bool *AWritten) {
  if (AWritten)
    *AWritten = false;
  QStringList Notes;
  const TPMKMPEGTagBlocks Old = AFile.ReadMPEGTagBlocks();
  TPMKMPEGTagBlocks New;
  New.ID3v2 = EditID3v2(AFile, AEdit, Old.ID3v2, Notes);
  New.ID3v1 = TPMKTrailingTagEdit::EditID3v1Block(AEdit, Old.ID3v1);
  New.Lyrics3v2 = EditLyrics3(AEdit, Old.Lyrics3v2, Notes);
  New.APEv2 = EditAPEv2(AEdit, Old.APEv2);
  if (New == Old)
    return Notes;
  AFile.WriteMPEGTagBlocks(AFile.ActiveFilename(), New);
  if (AWritten)
    *AWritten = true;
  return Notes;
}

QByteArray TPMKTagEditor::EditID3v1Block(const TPMKTagEdit &AEdit, const QByteArray &AOld) {
  return TPMKTrailingTagEdit::EditID3v1Block(AEdit, AOld);
}
