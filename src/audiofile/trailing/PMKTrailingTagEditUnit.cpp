/*
 * Applies a partial tag edit to files whose tags trail the audio. EditAPEv2 sets only the named
 * APEv2 items, and EditID3v1Block patches only the named fields of an existing ID3v1 block.
 * EditOwnAPEv2File ties the two together under a file lock: it reads the current blocks through
 * TPMKTrailingTags::ReadBlocks and edits them in memory. It then hands a single
 * TPMKTrailingTagSave to TPMKTrailingTags::Save, so the file is rewritten at most once and only
 * when something changed.
 */
#include "PMKTrailingTagEditUnit.h"

#include "PMKAudioFileAPEv2TagUnit.h"
#include "PMKAudioFileErrorUnit.h"
#include "PMKAudioFileHelperUnit.h"
#include "PMKAudioFileID3v1TagUnit.h"
#include "PMKAudioFileID3v2PropertyGetterUnit.h"
#include "PMKTrailingTagsUnit.h"
#include "SWSafeFileUnit.h"

namespace {

// Whatever else the old track text holds, such as a total, is kept; only the current number is
// replaced.
QString TrackText(const QString &AOld, qint32 ATrack) {
  TPMKAudioFileTrackRecord R = TPMKAudioFileHelper::SplitTrackIntoParts(AOld);
  R.Current = ATrack;
  return TPMKAudioFileHelper::TrackItemToString(R);
}


} // namespace

bool TPMKTrailingTagEdit::EditAPEv2(TPMKAPEv2Tag &ATag, const TPMKTagEdit &AEdit, bool AAddMissing) {
  bool Changed = false;
  auto Set = [&](const char *AKey, const QString &AValue) {
    const QString Key = QLatin1String(AKey);
    // Without AAddMissing a missing item is skipped. A missing item is also never created just to
    // hold an empty value, but an existing item is overwritten even with an empty one.
    if (!ATag.FieldByKey(Key) && (!AAddMissing || AValue.isEmpty()))
      return;
    ATag.SetContentByKey(Key, AValue);
    // Counts as a change whenever the item is written, even when it gets the value it already had.
    Changed = true;
  };
  if (AEdit.Title)
    Set("Title", *AEdit.Title);
  if (AEdit.Artist)
    Set("Artist", *AEdit.Artist);
  if (AEdit.Album)
    Set("Album", *AEdit.Album);
  if (AEdit.Comment)
    Set("Comment", *AEdit.Comment);
  if (AEdit.Genre)
    Set("Genre", TPMKAudioFileID3v2PropertyGetter::TranslateGenre(*AEdit.Genre));
  if (AEdit.Year)
    Set("Year", *AEdit.Year > 0 ? QString::number(*AEdit.Year) : QString());
  if (AEdit.Track) {
    const QString Old = ATag.GetContentByKey(QStringLiteral("Track"));
    // A track of 0 with no total left is no track at all.
    const QString New = TrackText(Old, *AEdit.Track);
    // An old text with a total, such as total 12, still gets the track text for track 0. An old
    // text with no total and track 0 gives an empty value.
    Set("Track", *AEdit.Track > 0 || TPMKAudioFileHelper::SplitTrackIntoParts(Old).Total > 0 ? New : QString());
  }
  return Changed;
}

QByteArray TPMKTrailingTagEdit::EditID3v1Block(const TPMKTagEdit &AEdit, const QByteArray &AOld) {
  // An absent block is never created here, and a clear drops the block; both cases give an empty
  // result.
  if (AOld.isEmpty() || AEdit.Clear)
    return {};
  TPMKID3v1Tag V1;
  // A block that does not parse is returned byte for byte rather than rewritten.
  if (!V1.LoadFromBytes(AOld))
    return AOld;
  QStringList Keys;
  auto Text = [&](const char *AKey, const std::optional<QString> &AValue, QString (*AMap)(const QString &)) {
    if (!AValue)
      return;
    V1.SetContentByKey(QLatin1String(AKey), AMap ? AMap(*AValue) : *AValue);
    Keys << QLatin1String(AKey);
  };
  Text("Title", AEdit.Title, nullptr);
  Text("Artist", AEdit.Artist, nullptr);
  Text("Album", AEdit.Album, nullptr);
  Text("Comment", AEdit.Comment, nullptr);
  // The byte holds a number of the genre list: a name, or a reference to one ("13", "(13)").
  Text("Genre", AEdit.Genre, &TPMKAudioFileID3v2PropertyGetter::TranslateGenre);
  if (AEdit.Year) {
    V1.SetContentByKeyAsInteger(QStringLiteral("Year"), *AEdit.Year);
    Keys << QStringLiteral("Year");
  }
  if (AEdit.Track) {
    V1.SetContentByKeyAsInteger(QStringLiteral("Track"), *AEdit.Track);
    Keys << QStringLiteral("Track");
  }
  // Only the listed keys are taken from the freshly saved block; every other byte comes from AOld.
  return TPMKID3v1Tag::MergeFields(AOld, V1.SaveToBytes(), Keys);
}

QStringList TPMKTrailingTagEdit::EditOwnAPEv2File(const QString &AFilename, const TPMKTagEdit &AEdit) {
  TSWFileLock Lock;
  QString Why;
  if (!Lock.Acquire(AFilename, &Why))
    throw EPMKAudioFile(Why);
  QByteArray OldAPEv2, OldID3v1;
  const TPMKTrailingTagLayout L = TPMKTrailingTags::ReadBlocks(AFilename, false, OldAPEv2, OldID3v1);

  TPMKAPEv2Tag Tag;
  // A clear needs nothing of the old tag, so a damaged one can always be cleared.
  if (!AEdit.Clear && !OldAPEv2.isEmpty() && !Tag.LoadFromBytes(OldAPEv2))
    throw EPMKAudioFile(
        QStringLiteral("Error writing tags to %1: its APEv2 tag is damaged; clear the tags first").arg(AFilename));
  TPMKTrailingTagSave Save;
  bool Changed = false;
  if (AEdit.Clear) {
    Save.ID3v1Action = TPMKTrailingTagSave::TID3v1::Remove;
    Save.DropLeadingID3v2 = true;
    // A clear counts as a change only when there is something to remove: an APEv2 tag, an ID3v1
    // tag, or a leading ID3v2 tag (AudioStart above 0).
    Changed = !OldAPEv2.isEmpty() || L.ID3v1 || L.AudioStart > 0;
  }
  // EditAPEv2 stands before the ||, so it runs even when the clear already set Changed. With Clear
  // the tag was never loaded, so the named fields go into an empty tag.
  Changed = TPMKTrailingTagEdit::EditAPEv2(Tag, AEdit, true) || Changed;
  const QByteArray NewID3v1 = EditID3v1Block(AEdit, OldID3v1);
  // With Clear, the Remove action set above stays, since EditID3v1Block then returns an empty
  // block.
  if (!AEdit.Clear && NewID3v1 != OldID3v1) {
    Save.ID3v1Action = TPMKTrailingTagSave::TID3v1::Replace;
    Save.ID3v1 = NewID3v1;
    Changed = true;
  }
  if (!Changed)
    return {};
  // BlockToWrite gives an empty block when no item is left, and Save then leaves the file without
  // an APEv2 tag.
  Save.APEv2 = TPMKTrailingTags::BlockToWrite(Tag);
  TPMKTrailingTags::Save(AFilename, Save);
  return {};
}
