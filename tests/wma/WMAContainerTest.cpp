// WMA files through the audio file object: the attributes read as the file's tag, the tag
// writer that turns cached fields into attributes, and clearing.
#include "ASFAttributeEditorUnit.h"
#include "ASFTestSupport.h"
#include "PMKAudioFileASFTagUnit.h"
#include "PMKAudioFileErrorUnit.h"
#include "PMKAudioFileID3v2AttachedPictureFrameUnit.h"
#include "PMKAudioFileUnit.h"
#include "QtPrinters.h"
#include "WMAManagerManagedUnit.h"

#include <gtest/gtest.h>

using namespace ASFTest;

namespace {

const QString S(const char *AText) { return QString::fromUtf8(AText); }

// A file with something in every attribute object: the five classic fields, mapped and unmapped
// extended attributes, a number, a Boolean, a picture, and a value that belongs to one stream.
QByteArray TaggedFile(bool AProtected = false) {
  // AProtected sets the "Is_Protected" value to 1 or 0. The attribute in the metadata object
  // carries stream number 1, the value tied to one stream that clearing must keep.
  return File(
      Basic({ContentDescription({S("Old title"), S("Old artist"), S("Old copyright"), S("Old comment"), std::nullopt}),
             ExtendedContentDescription({Text(S("WM/AlbumTitle"), S("Albüm")),
                                         Text(S("WM/Genre"), S("Jazz")),
                                         Text(S("WM/Year"), S("1999")),
                                         DWord(S("WM/TrackNumber"), 7),
                                         DWord(S("WM/Track"), 6),
                                         Text(S("M2/ReleaseType"), S("5")),
                                         Text(S("M2/ReleaseYear"), S("1998")),
                                         Text(S("MusicBrainz/Track Id"), S("mb-kept")),
                                         Text(S("Unmapped/Note"), S("stays ✓")),
                                         DWord(S("WM/SharedUserRating"), 75),
                                         {S("Is_Protected"), 2, U32(AProtected ? 1 : 0)},
                                         {S("WM/Picture"), 1, Picture(3, S("image/jpeg"), S("old"), JPEG(500))}})},
            MetadataObject(MetadataID, {{S("DeviceConformanceTemplate"), 0, Wide(S("L2")), 1}}) + Padding(100)));
}

// A file that cannot be opened or whose header does not load reads as having no attributes, so
// callers see an empty list rather than an error.
std::vector<TASFAttributeRecord> Records(const QString &AName) {
  QFile F(AName);
  TASFHeader H;
  if (!F.open(QIODevice::ReadOnly) || !H.Load(F))
    return {};
  return TASFAttributeEditor(H).Records();
}

// Unicode values are decoded to text. Any other type is reported as its byte count, so a 4-byte
// number reads as "4".
QStringList Values(const QString &AName, const QString &AAttribute) {
  QStringList L;
  for (const TASFAttributeRecord &R : Records(AName))
    if (R.Name() == AAttribute)
      L.append(R.Type == TASFValueType::Unicode ? TASFValues::DecodeUnicode(R.Value) : QString::number(R.Value.size()));
  return L;
}

class WMAContainer : public ::testing::Test {
protected:
  QString Path(const char *AName) const { return FDir.filePath(QLatin1String(AName)); }
  // A write failure is reported, but the path is returned anyway, so the test continues and fails
  // at a later check.
  QString Make(const char *AName, const QByteArray &ABytes) const {
    const QString P = Path(AName);
    EXPECT_TRUE(WriteFile(P, ABytes));
    return P;
  }
  QTemporaryDir FDir;
};

} // namespace

TEST_F(WMAContainer, LoadingReadsTheAttributesAsTheFilesTag) {
  const QString Name = Make("tagged.wma", TaggedFile(true));
  TPMKAudioFile F;
  ASSERT_TRUE(F.LoadFromFile(Name));
  EXPECT_FALSE(F.ErrorWMA());
  EXPECT_FALSE(F.IsUnknownFile());
  EXPECT_EQ(F.Title(), S("Old title"));
  EXPECT_EQ(F.Artist(), S("Old artist"));
  EXPECT_EQ(F.Album(), S("Albüm"));
  EXPECT_EQ(F.Genre(), S("Jazz"));
  EXPECT_EQ(F.ReleaseDate().Year, 1998); // "M2/ReleaseYear" comes before "WM/Year"
  EXPECT_EQ(F.CurrentTrack(), 7);
  // The stored user rating of 75 is read back as 204.
  EXPECT_EQ(F.Rating(), 204);
  EXPECT_EQ(int(F.ReleaseType()), 5);
  EXPECT_TRUE(F.HasPictures());
  EXPECT_TRUE(F.IsProtectedFile());
  EXPECT_EQ(F.PresentTags(), 1);
  EXPECT_TRUE(F.GetTags().WMA);
  ASSERT_EQ(F.PresentTagObjects().size(), 1u);
  EXPECT_EQ(F.PresentTagObjects()[0]->Name(), S("ASF"));

  // The same object on another file: the WMA tag is no longer the file's.
  const QString Plain = Make("plain.wma", File(Basic({})));
  ASSERT_TRUE(F.LoadFromFile(Plain));
  EXPECT_FALSE(F.IsProtectedFile());
  EXPECT_EQ(F.PresentTags(), 0);
  EXPECT_TRUE(F.PresentTagObjects().empty());
  EXPECT_EQ(F.Title(), QString());
}

TEST_F(WMAContainer, FilesThatAreNoWMAAreReadErrors) {
  const struct {
    const char *Name;
    QByteArray Bytes;
  } Cases[] = {
      {"riff.wma", QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16) + QByteArray(200, '\0')},
      {"cut.wma", TaggedFile().left(40)},
      {"video.wma", File({FileProperties({}), AudioStream(2, 44100, 16000),
                          CodecList({{1, S("Video"), S("")}, {2, S("Audio"), S("")}})})},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Name);
    TPMKAudioFile F;
    // Loading still succeeds; the failure is reported only through ErrorWMA and IsUnknownFile.
    ASSERT_TRUE(F.LoadFromFile(Make(C.Name, C.Bytes)));
    EXPECT_TRUE(F.ErrorWMA());
    EXPECT_TRUE(F.IsUnknownFile());
    EXPECT_EQ(F.Title(), QString());
    EXPECT_EQ(F.PresentTags(), 0);
  }
}

TEST_F(WMAContainer, WriterTurnsTheCachedFieldsIntoAttributes) {
  const QString Name = Make("tagged.wma", TaggedFile());
  // The trailer is expected unchanged at the end after the write, so only the header part may
  // change.
  const QByteArray Tail = Trailer();
  const QByteArray Cover = JPEG(200 * 1024, 'c');
  ASSERT_TRUE(WriteFile(Path("cover.jpg"), Cover));

  TPMKAudioFile Fields;
  Fields.SetTitle(S("Tïtle ☃ 日本語"));
  Fields.SetArtist(S("Ärtist"));
  Fields.SetCurrentTrack(3);
  Fields.SetTotalTrack(12);
  Fields.SetReleaseDate({2024, 0, 0, 0, 0, 0});
  Fields.AddAPICItemToID3v2List(3, S("Front ✓"), Path("cover.jpg"));
  const QString Cache = Path("tags.ID32");
  // The fields reach the writer only through this cache file, because the writer is a separate
  // object.
  Fields.SaveID3v2CacheAsFile(Cache, true);

  TPMKAudioFile Writer;
  ASSERT_NO_THROW(Writer.WriteASFTagToWMAFileFromID3v2Tag(Name, Cache, FDir.path()));
  EXPECT_TRUE(ReadFile(Name).endsWith(Tail)); // the data and index objects as they were

  EXPECT_EQ(Values(Name, S("Title")), QStringList{S("Tïtle ☃ 日本語")});
  EXPECT_EQ(Values(Name, S("Author")), QStringList{S("Ärtist")});
  // The current and total track are joined into one text, "3/12".
  EXPECT_EQ(Values(Name, S("WM/TrackNumber")), QStringList{S("3/12")});
  EXPECT_EQ(Values(Name, S("WM/Year")), QStringList{S("2024")});
  // Only there because the file had it; the release type of 0 removes it.
  EXPECT_EQ(Values(Name, S("M2/ReleaseYear")), QStringList{S("2024")});
  EXPECT_EQ(Values(Name, S("M2/ReleaseType")), QStringList());
  // "WM/Track" is removed even though the cache holds track 3; only "WM/TrackNumber" carries it.
  EXPECT_EQ(Values(Name, S("WM/Track")), QStringList());
  // Mapped fields the cache does not hold go; identifiers marked keep and unmapped values stay.
  EXPECT_EQ(Values(Name, S("Copyright")), QStringList());
  EXPECT_EQ(Values(Name, S("WM/AlbumTitle")), QStringList());
  EXPECT_EQ(Values(Name, S("MusicBrainz/Track Id")), QStringList{S("mb-kept")});
  EXPECT_EQ(Values(Name, S("Unmapped/Note")), QStringList{S("stays ✓")});
  EXPECT_EQ(Values(Name, S("DeviceConformanceTemplate")), QStringList{S("L2")});
  // "4" is the byte count of a non-Unicode value, not a rating, so the rating stays a 4-byte
  // number.
  EXPECT_EQ(Values(Name, S("WM/SharedUserRating")), QStringList{S("4")});

  TPMKAudioFile Back;
  ASSERT_TRUE(Back.LoadFromFile(Name));
  EXPECT_EQ(Back.Title(), S("Tïtle ☃ 日本語"));
  EXPECT_EQ(Back.TotalTrack(), 12);
  // The iterator is read back to show that the 200 KiB cover and its non-ASCII description survive
  // a full write and load.
  const auto *It = static_cast<const TWMATagIterator *>(Back.ASFIterator());
  ASSERT_EQ(It->APICCount(), 1);
  EXPECT_EQ(It->APIC(0)->Data(), Cover);
  EXPECT_EQ(It->APIC(0)->Description(), S("Front ✓"));
}

TEST_F(WMAContainer, RefusedWritesLeaveTheFile) {
  TPMKAudioFile Fields;
  Fields.SetTitle(S("Never"));
  const QString Cache = Path("tags.ID32");
  Fields.SaveID3v2CacheAsFile(Cache, true);

  const QString NotASF = Make("riff.wma", QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16) + QByteArray(200, '\0'));
  const QString ReadOnly = Make("readonly.wma", TaggedFile());
  // Only the owner's read bit is set, so the write is refused.
  QFile::setPermissions(ReadOnly, QFile::ReadOwner);
  for (const QString &Name : {NotASF, ReadOnly}) {
    SCOPED_TRACE(Name.toStdString());
    const QByteArray Before = ReadFile(Name);
    TPMKAudioFile Writer;
    EXPECT_THROW(Writer.WriteASFTagToWMAFileFromID3v2Tag(Name, Cache, FDir.path()), EPMKAudioFile);
    // On both refusals the file's bytes are unchanged, byte for byte.
    EXPECT_TRUE(ReadFile(Name) == Before);
  }
  // No temporary or backup file may be left in the directory by a refused write.
  EXPECT_EQ(Others(FDir.path(), {S("tags.ID32"), S("riff.wma"), S("readonly.wma")}), QStringList());

  // Told to, the writer lifts the protection for the write and puts it back.
  TPMKAudioFile Writer;
  Writer.SetOverrideReadOnly(true);
  ASSERT_NO_THROW(Writer.WriteASFTagToWMAFileFromID3v2Tag(ReadOnly, Cache, FDir.path()));
  EXPECT_EQ(Values(ReadOnly, S("Title")), QStringList{S("Never")});
  // After the write, the owner's write bit is still off, showing the protection was put back.
  EXPECT_FALSE(QFile::permissions(ReadOnly) & QFile::WriteOwner);
}

TEST_F(WMAContainer, ClearingRemovesEveryAttributeOfTheFileWhateverIsAsked) {
  const QString Name = Make("tagged.wma", TaggedFile());
  TPMKAudioFile F;
  // An empty TContainedTags selection still clears all attributes of the file.
  ASSERT_NO_THROW(F.ClearTags(Name, TContainedTags{}, false));
  std::vector<QString> Left;
  for (const TASFAttributeRecord &R : Records(Name))
    Left.push_back(R.Name());
  // The stream's own value is the decoder's, not a tag.
  EXPECT_EQ(Left, std::vector<QString>{S("DeviceConformanceTemplate")});
  ASSERT_TRUE(F.LoadFromFile(Name));
  // The cleared file must still load as a valid WMA, with no title.
  EXPECT_FALSE(F.ErrorWMA());
  EXPECT_EQ(F.Title(), QString());
}
