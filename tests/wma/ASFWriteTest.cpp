// Writing attributes: what changes, what keeps its bytes, where new attributes go, and the
// files that are refused or cannot be written, which stay as they were.
#include "ASFAttributeEditorUnit.h"
#include "ASFTestSupport.h"
#include "PMKAudioFileErrorUnit.h"
#include "PMKAudioFileID3v2AttachedPictureFrameUnit.h"
#include "QtPrinters.h"
#include "WMAManagerManagedUnit.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ASFTest;

namespace {

// A parsed header, its attribute records in the editor's order, and the raw bytes after the header
// object.
struct THeaderView {
  TASFHeader Header;
  std::vector<TASFAttributeRecord> Records;
  QByteArray Tail; // everything after the header object
};

// Returns an empty view when opening or loading fails; the tail is read from the declared header
// size onward, so it holds the data and index objects.
THeaderView View(const QString &AName) {
  THeaderView V;
  QFile F(AName);
  if (!F.open(QIODevice::ReadOnly) || !V.Header.Load(F))
    return V;
  // The records come from a TASFAttributeEditor built over the loaded header.
  V.Records = TASFAttributeEditor(V.Header).Records();
  F.seek(qint64(V.Header.DeclaredSize()));
  V.Tail = F.readAll();
  return V;
}

QString NameOf(const TASFAttributeRecord &R) { return R.Name(); }
QString TextOf(const TASFAttributeRecord &R) { return TASFValues::DecodeUnicode(R.Value); }

// Names only, in record order, for comparing whole lists at once.
std::vector<QString> Names(const std::vector<TASFAttributeRecord> &ARecords) {
  std::vector<QString> N;
  for (const auto &R : ARecords)
    N.push_back(R.Name());
  return N;
}

// The header is sound and its file properties give the file's size.
void ExpectConsistent(const QString &AName) {
  const THeaderView V = View(AName);
  ASSERT_TRUE(V.Header.IsASF());
  EXPECT_TRUE(V.Header.Intact());
  const QByteArray Bytes = ReadFile(AName);
  // Searches the raw bytes for the file-properties GUID; the file size field lies 40 bytes into
  // that object, after the 16-byte GUID, the 8-byte object size and the 16-byte file ID.
  const qsizetype FP = Bytes.indexOf(GUID(FilePropertiesID));
  // Greater than 0, because offset 0 holds the header object's own GUID.
  ASSERT_GT(FP, 0);
  EXPECT_EQ(qFromLittleEndian<quint64>(Bytes.constData() + FP + 40), quint64(Bytes.size()));
}

// Defaults give a front cover (type 3) in JPEG, with the non-ASCII description that the tests
// check after a round trip.
std::unique_ptr<TPMKID3v2AttachedPictureField> PictureOf(const QByteArray &AData, const QByteArray &AMIME = "image/jpeg",
                                                         quint8 AType = 3) {
  auto P = std::make_unique<TPMKID3v2AttachedPictureField>();
  P->SetMIMEType(AMIME);
  P->SetPictureType(AType);
  P->SetDescription(QStringLiteral("cover ☃"));
  P->SetData(AData);
  return P;
}

// The tests read an unchanged inode as proof that the file was not replaced; a failed stat leaves
// 0.
ino_t InodeOf(const QString &AName) {
  struct stat S {};
  ::stat(QFile::encodeName(AName).constData(), &S);
  return S.st_ino;
}

class ASFWrite : public ::testing::Test {
protected:
  // Writes to song.wma in the fixture's folder unless another name is given; a failed write is
  // recorded as a test failure, but the path is still returned.
  QString Make(const QByteArray &ABytes, const QString &AName = QStringLiteral("song.wma")) {
    const QString Path = FDir.filePath(AName);
    EXPECT_TRUE(WriteFile(Path, ABytes));
    return Path;
  }
  QTemporaryDir FDir;
};

// A header with values in every place: the content description with title "Old", extended
// descriptors of several types including a second, lower-case "title", one metadata-object
// attribute with a stream number, two library attributes (a GUID value and one with a language),
// and 64 bytes of padding.
const QByteArray RichFile = File(Basic(
    {ContentDescription({QStringLiteral("Old"), QStringLiteral("A"), QString(), std::nullopt, std::nullopt}),
     ExtendedContentDescription({Text(QStringLiteral("WM/AlbumTitle"), QStringLiteral("Album")),
                                 DWord(QStringLiteral("WM/TrackNumber"), 7),
                                 {QStringLiteral("IsVBR"), 2, U32(1)},
                                 Text(QStringLiteral("WM/Lyrics"), QString()),
                                 {QStringLiteral("WM/MCDI"), 1, QByteArray("\x01\x02\x03", 3)},
                                 {QStringLiteral("WM/Text"), 1, Wide(QStringLiteral("Mood")) + Wide(QStringLiteral("calm"))},
                                 Text(QStringLiteral("title"), QStringLiteral("Old"))})},
    MetadataObject(MetadataID, {{QStringLiteral("DeviceConformanceTemplate"), 0, Wide(QStringLiteral("L1")), 1}}) +
        MetadataObject(MetadataLibraryID, {{QStringLiteral("WM/MediaClassPrimaryID"), 6, GUID("D1607DBC-E323-4BE2-86A1-48A42A28441E")},
                                           {QStringLiteral("WM/Comments"), 0, Wide(QStringLiteral("langued")), 0, 1}}) +
        Padding(64)));

} // namespace

TEST_F(ASFWrite, OnlyTheChangedAttributeChanges) {
  const QString F = Make(RichFile);
  const THeaderView Before = View(F);
  TWMAManagerManaged M;
  ASSERT_TRUE(M.ReadFile(F));
  M.UpdateItem(QStringLiteral("Title"), QStringLiteral("Nëw ☃"), false);
  M.ApplyChanges(F);
  ExpectConsistent(F);
  const THeaderView After = View(F);
  // Both spellings of the title take the new value, each where it stood; nothing else moves.
  ASSERT_EQ(After.Records.size(), Before.Records.size());
  for (size_t I = 0; I < Before.Records.size(); ++I) {
    SCOPED_TRACE(NameOf(Before.Records[I]).toStdString());
    // The case-insensitive match catches both the content description's title and the extended
    // "title" descriptor.
    if (NameOf(Before.Records[I]).compare(QStringLiteral("title"), Qt::CaseInsensitive) == 0) {
      EXPECT_EQ(TextOf(After.Records[I]), QStringLiteral("Nëw ☃"));
      // Same Kind means the value stayed in the object it came from.
      EXPECT_EQ(After.Records[I].Kind, Before.Records[I].Kind);
    } else {
      // Every other record must compare equal in full, not only by value.
      EXPECT_EQ(After.Records[I], Before.Records[I]);
    }
  }
  EXPECT_EQ(After.Tail, Before.Tail); // data and index objects copied unchanged
  EXPECT_EQ(After.Header.DeclaredObjectCount(), Before.Header.DeclaredObjectCount());
  // "Old" is 3 UTF-16 units and "Nëw ☃" is 5, so each of the two copies grows by 4 bytes and the
  // header by 8.
  EXPECT_EQ(After.Header.DeclaredSize(), Before.Header.DeclaredSize() + 2 * 4); // two more UTF-16 units, twice

  // The same list again: the file already holds it, so it is not rewritten.
  const ino_t Inode = InodeOf(F);
  // The same manager applied again must find nothing to change.
  M.ApplyChanges(F);
  EXPECT_EQ(InodeOf(F), Inode);
  // A fresh read followed by an apply with no edits must not rewrite the file either.
  TWMAManagerManaged Again;
  ASSERT_TRUE(Again.ReadFile(F));
  Again.ApplyChanges(F);
  EXPECT_EQ(InodeOf(F), Inode);
  // No temporary or backup file may be left beside the song.
  EXPECT_TRUE(Others(FDir.path(), {QStringLiteral("song.wma")}).isEmpty());
}

TEST_F(ASFWrite, NewAttributesGoWhereTheyFit) {
  // Three values of one name, all in the library.
  const QString G = Make(File(Basic({}, MetadataObject(MetadataLibraryID, {{QStringLiteral("Author"), 0, Wide(QStringLiteral("1"))},
                                                                          {QStringLiteral("Author"), 0, Wide(QStringLiteral("2"))},
                                                                          {QStringLiteral("Author"), 0, Wide(QStringLiteral("3"))}}) +
                                            Padding(32))));
  TWMAManagerManaged M;
  ASSERT_TRUE(M.ReadFile(G));
  M.UpdateItem(QStringLiteral("Author"), QStringLiteral("Same"), false);
  M.AddStringAttribute(QStringLiteral("WM/Composer"), QStringLiteral("C"));
  // 40000 UTF-16 units are 80000 bytes, more than a 16-bit value length can state.
  M.AddStringAttribute(QStringLiteral("WM/Lyrics"), QString(40000, QLatin1Char('l'))); // over 64 KB as UTF-16
  // 1000 bytes fit the extended content description; the second picture shares the name WM/Picture
  // and the third is 200 KiB, so both of those go to the library.
  M.AddPictureFromAPIC(*PictureOf(JPEG(1000)));
  M.AddPictureFromAPIC(*PictureOf(JPEG(2000, 'b'), "image/png", 4));
  M.AddPictureFromAPIC(*PictureOf(JPEG(200 * 1024, 'c')));
  M.ApplyChanges(G);
  ExpectConsistent(G);
  const THeaderView V = View(G);
  struct Want {
    const char *Name;
    TASFObjectKind Kind;
  };
  using K = TASFObjectKind;
  // Changed values stay in the object they came from; new ones go to the extended content
  // description while it has no value of their name, and otherwise, or when they are too big
  // for it (pictures, long texts over 64 KB), to the library.
  const Want Wanted[] = {{"WM/Picture", K::okExtendedContentDescription}, {"WM/Composer", K::okExtendedContentDescription},
                         {"Author", K::okMetadataLibrary},               {"Author", K::okMetadataLibrary},
                         {"Author", K::okMetadataLibrary},               {"WM/Picture", K::okMetadataLibrary},
                         {"WM/Picture", K::okMetadataLibrary},           {"WM/Lyrics", K::okMetadataLibrary}};
  // Extended content description records come first, then the library, where the three Authors
  // keep their place in front of the new values.
  ASSERT_EQ(V.Records.size(), std::size(Wanted));
  for (size_t I = 0; I < V.Records.size(); ++I) {
    SCOPED_TRACE(I);
    EXPECT_EQ(V.Records[I].Name(), QLatin1String(Wanted[I].Name));
    EXPECT_EQ(V.Records[I].Kind, Wanted[I].Kind);
  }
  // The library keeps its place before the closing padding of the extension.
  const auto &Ext = V.Header.ExtensionObjects();
  // Exactly two extension objects: no new extension object is added for these values.
  ASSERT_EQ(Ext.size(), 2u);
  EXPECT_EQ(Ext[0].ID, TASFGUIDs::MetadataLibrary);
  EXPECT_EQ(Ext[1].ID, TASFGUIDs::Padding);

  TWMAManagerManaged Back;
  ASSERT_TRUE(Back.ReadFile(G));
  ASSERT_EQ(Back.PictureCount(), 3);
  // The third picture in reading order is the 200 KiB one, so its data and description must
  // round-trip through the library.
  const TPMKID3v2AttachedPictureField &Big = *Back.Attribute(Back.GetNextPictureIndex(Back.GetNextPictureIndex(Back.GetFirstPictureIndex())))->APIC();
  EXPECT_EQ(Big.Data(), JPEG(200 * 1024, 'c'));
  EXPECT_EQ(Big.Description(), QStringLiteral("cover ☃"));
  // The second picture is the type-4 one.
  EXPECT_EQ(Back.Attribute(Back.GetNextPictureIndex(Back.GetFirstPictureIndex()))->APIC()->PictureType(), 4);
}

TEST_F(ASFWrite, HeaderWithoutExtensionOrDescriptionsGetsThem) {
  // Only file properties, one audio stream and a codec list: no header extension and neither
  // description object.
  const QString F = Make(File({FileProperties({}), AudioStream(2, 44100, 16000), CodecList({{2, QStringLiteral("WMA"), QString()}})}));
  const QByteArray Tail = View(F).Tail;
  TWMAManagerManaged M;
  ASSERT_TRUE(M.ReadFile(F));
  M.AddStringAttribute(QStringLiteral("Title"), QStringLiteral("T"));
  M.AddStringAttribute(QStringLiteral("WM/Genre"), QStringLiteral("G"));
  M.AddPictureFromAPIC(*PictureOf(JPEG(100000)));
  M.ApplyChanges(F);
  ExpectConsistent(F);
  const THeaderView V = View(F);
  EXPECT_EQ(V.Tail, Tail);
  // The new objects go right after file properties, in the order header extension, content
  // description, extended content description.
  ASSERT_EQ(V.Header.Objects().size(), 6u);
  EXPECT_EQ(V.Header.Objects()[0].ID, TASFGUIDs::FileProperties);
  EXPECT_EQ(V.Header.Objects()[1].ID, TASFGUIDs::HeaderExtension);
  EXPECT_EQ(V.Header.Objects()[2].ID, TASFGUIDs::ContentDescription);
  EXPECT_EQ(V.Header.Objects()[3].ID, TASFGUIDs::ExtendedContentDescription);
  // Even the 100000-byte picture, added last, reads back as the third record.
  EXPECT_EQ(Names(V.Records), (std::vector<QString>{QStringLiteral("Title"), QStringLiteral("WM/Genre"), QStringLiteral("WM/Picture")}));
}

TEST_F(ASFWrite, FixedRemovalsAndWhatStays) {
  const QString F = Make(File(Basic({ExtendedContentDescription(
      {DWord(QStringLiteral("WM/Track"), 5), DWord(QStringLiteral("WM/TrackNumber"), 6),
       Text(QStringLiteral("M2/Rating"), QStringLiteral("3")), Text(QStringLiteral("M2/Quality"), QStringLiteral("2")),
       Text(QStringLiteral("WM/Genre"), QStringLiteral("Rock")), DWord(QStringLiteral("WM/Year"), 2001),
       {QStringLiteral("WM/Picture"), 1, Picture(3, QStringLiteral("image/jpeg"), QString(), JPEG(40))}})})));
  TWMAManagerManaged M;
  ASSERT_TRUE(M.ReadFile(F));
  M.RemoveAttribute(QStringLiteral("M2/Rating"));
  M.RemoveAttribute(QStringLiteral("WM/Year")); // a number the list drops stays in the file
  M.UpdateItem(QStringLiteral("WM/Genre"), QString(), false); // an emptied text goes
  M.ApplyChanges(F);
  ExpectConsistent(F);
  const THeaderView V = View(F);
  // "WM/Track" always goes; the track number stays the DWORD it was; the tiny picture that
  // is no picture field stays untouched.
  EXPECT_EQ(Names(V.Records), (std::vector<QString>{QStringLiteral("WM/TrackNumber"), QStringLiteral("M2/Quality"),
                                                     QStringLiteral("WM/Year"), QStringLiteral("WM/Picture")}));
  // The track number is still stored as a DWORD after the write.
  EXPECT_EQ(V.Records[0].Type, TASFValueType::DWord);
}

TEST_F(ASFWrite, EveryValueOfANameSurvivesAChangeOfOne) {
  // Author "A" sits in the content description and "B" in the library.
  const QString F = Make(File(Basic({ContentDescription({std::nullopt, QStringLiteral("A")})},
                                    MetadataObject(MetadataLibraryID, {{QStringLiteral("Author"), 0, Wide(QStringLiteral("B"))}}))));
  TWMAManagerManaged M;
  ASSERT_TRUE(M.ReadFile(F));
  M.AddStringAttribute(QStringLiteral("Author"), QStringLiteral("A2")); // the first only
  M.ApplyChanges(F);
  TWMAManagerManaged Back;
  ASSERT_TRUE(Back.ReadFile(F));
  // Both values must survive: the first replaced, the second untouched.
  ASSERT_EQ(Back.AttributeCount(), 2);
  EXPECT_EQ(Back.Attribute(0)->StringContent(), QStringLiteral("A2"));
  EXPECT_EQ(Back.Attribute(1)->StringContent(), QStringLiteral("B"));
}

TEST_F(ASFWrite, UnsafeHeadersAreRefusedUnchanged) {
  const QByteArray Good = File(Basic({ExtendedContentDescription({Text(QStringLiteral("WM/Genre"), QStringLiteral("Rock"))})}));
  // Overwrites the descriptor count, 2 bytes at 24 past the extended description's GUID (16 GUID +
  // 8 size), with 9 while the object holds one.
  const QByteArray BadDescriptors = QByteArray(Good).replace(Good.indexOf(GUID(ExtendedContentDescriptionID)) + 24, 2, U16(9));
  // File properties that end before the file size field: the header extension follows.
  std::vector<QByteArray> ShortProperties = Basic({});
  // A 24-byte object header plus 22 bytes ends at offset 46, inside the 8-byte file size field
  // that starts at 40.
  ShortProperties[0] = Object(FilePropertiesID, QByteArray(22, '\x11'));
  struct Case {
    const char *Name;
    QByteArray File;
    const char *Reason;
  };
  const Case Cases[] = {
      {"unknown object", File(Basic({Object("01234567-89AB-CDEF-0123-456789ABCDEF", "x")})), "does not know"},
      {"unknown extension object", File(Basic({}, Object("01234567-89AB-CDEF-0123-456789ABCDEF", "x") + Padding(8))), "does not know"},
      {"digital signature", File(Basic({Object(DigitalSignatureID, QByteArray(40, 's'))})), "digital signature"},
      {"object count beyond the objects", QByteArray(Good).replace(24, 4, U32(9)), "damaged"},
      {"header size beyond the file", QByteArray(Good).replace(16, 8, U64(1ULL << 33)), "damaged"},
      {"descriptors cut short", BadDescriptors, "damaged"},
      {"file properties cut short", File(ShortProperties), "file properties object of the ASF header is damaged"},
      {"not ASF", QByteArray(4000, 'x'), "not an ASF file"},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    const QString F = Make(C.File);
    TWMAManagerManaged M;
    // The result is not checked, since some of these files cannot be read at all.
    M.ReadFile(F);
    // Each case gets a change, so ApplyChanges has something to write; the no-change case follows
    // the loop.
    M.UpdateItem(QStringLiteral("WM/Genre"), QStringLiteral("Jazz"), false);
    try {
      M.ApplyChanges(F);
      ADD_FAILURE() << "no refusal";
    } catch (const EPMKAudioFile &E) {
      EXPECT_TRUE(E.Message().contains(QLatin1String(C.Reason))) << E.Message().toStdString();
      // The message must name the file as well as the reason, which is matched as a substring.
      EXPECT_TRUE(E.Message().contains(F)) << E.Message().toStdString();
    }
    // A refused file must be byte-identical to what was written.
    EXPECT_EQ(ReadFile(F), C.File);
    EXPECT_TRUE(Others(FDir.path(), {QStringLiteral("song.wma")}).isEmpty());
  }
  // Nothing to change: nothing refused, nothing written.
  const QString F = Make(File(Basic({Object("01234567-89AB-CDEF-0123-456789ABCDEF", "x")})));
  TWMAManagerManaged M;
  ASSERT_TRUE(M.ReadFile(F));
  // An unknown object alone does not stop ApplyChanges when nothing changed.
  EXPECT_NO_THROW(M.ApplyChanges(F));
}

TEST_F(ASFWrite, ClearAllTagsKeepsTheStreamsOwnAttributes) {
  const QString F = Make(RichFile);
  const QByteArray Tail = View(F).Tail;
  TWMAManagerManaged::ClearAllTags(F);
  ExpectConsistent(F);
  const THeaderView V = View(F);
  EXPECT_EQ(V.Tail, Tail);
  // Only the metadata object's stream-level attribute remains; every title, album and library
  // value is removed.
  EXPECT_EQ(Names(V.Records), std::vector<QString>{QStringLiteral("DeviceConformanceTemplate")});
  for (const TASFObjectEntry &O : V.Header.Objects()) {
    EXPECT_NE(O.ID, TASFGUIDs::ContentDescription);
    EXPECT_NE(O.ID, TASFGUIDs::ExtendedContentDescription);
  }
  // A second clear finds nothing to do.
  const ino_t Inode = InodeOf(F);
  TWMAManagerManaged::ClearAllTags(F);
  EXPECT_EQ(InodeOf(F), Inode);
}

TEST_F(ASFWrite, BroadcastFileSizeStaysUnknown) {
  TFileProperties FP;
  FP.Flags = 1; // broadcast: size not known
  FP.FileSize = 0;
  // Built with Header and Trailer rather than File, so the file size field holds 0 as set.
  QByteArray Bytes = Header({FileProperties(FP), AudioStream(2, 44100, 16000), CodecList({{2, QStringLiteral("WMA"), QString()}})}) + Trailer();
  const QString F = Make(Bytes);
  TWMAManagerManaged M;
  ASSERT_TRUE(M.ReadFile(F));
  M.AddStringAttribute(QStringLiteral("Title"), QStringLiteral("T"));
  M.ApplyChanges(F);
  const QByteArray After = ReadFile(F);
  const qsizetype At = After.indexOf(GUID(FilePropertiesID));
  // The file size field stays 0 although the file grew.
  EXPECT_EQ(qFromLittleEndian<quint64>(After.constData() + At + 40), 0u);
  EXPECT_GT(After.size(), Bytes.size());
}

TEST_F(ASFWrite, AFailedWriteLeavesTheOriginal) {
  // A file size limit makes the writes fail as a full volume would, without needing a mount.
  const QByteArray Original = File(Basic({ContentDescription({QStringLiteral("Old")})}));
  const QString F = Make(Original);
  // Forked so that the size limit and the ignored signal affect only the child.
  const pid_t Child = ::fork();
  if (Child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // 4096 bytes cannot hold a file carrying a 100000-byte picture, so the write must fail.
    const struct rlimit Limit {4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &Limit);
    TWMAManagerManaged M;
    M.ReadFile(F);
    M.AddPictureFromAPIC(*PictureOf(JPEG(100000)));
    // The child exits with 0 only when ApplyChanges threw EPMKAudioFile, and with 1 if it returned
    // normally.
    int Code = 1;
    try {
      M.ApplyChanges(F);
    } catch (const EPMKAudioFile &) {
      Code = 0;
    }
    ::_exit(Code);
  }
  int Status = -1;
  ::waitpid(Child, &Status, 0);
  // Anything but a normal exit with 0, including death by a signal, fails here.
  EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
  EXPECT_EQ(ReadFile(F), Original);
  EXPECT_TRUE(Others(FDir.path(), {QStringLiteral("song.wma")}).isEmpty());
}

namespace {

// A small file system of its own; needs the right to mount.
class TScratchMount {
public:
  TScratchMount(const QString &ADir, const QString &AOptions) : FDir(ADir) {
    QDir().mkpath(ADir);
    // FMounted stays false when mount fails, for example without the right to mount; the caller
    // then skips.
    FMounted = RunTool(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), AOptions,
                                             QStringLiteral("tmpfs"), ADir})
                   .Code == 0;
  }
  ~TScratchMount() {
    // Unmounts only what this object mounted.
    if (FMounted)
      RunTool(QStringLiteral("umount"), {FDir});
  }
  bool Mounted() const { return FMounted; }
  bool Remount(const QString &AOptions) {
    // Options are prefixed with "remount,", so "ro" becomes "remount,ro" on the same folder.
    return RunTool(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,") + AOptions, FDir}).Code == 0;
  }

private:
  QString FDir;
  bool FMounted = false;
};

} // namespace

TEST_F(ASFWrite, FullAndReadOnlyVolumesLeaveTheOriginal) {
  struct Case {
    const char *Name;
    const char *Options;
    bool ReadOnly;
  };
  // The 600 KiB data object fills over half of the 1 MiB volume, leaving less room than another
  // copy of the file needs; the read-only case has 2 MiB and fails by permission instead.
  const Case Cases[] = {{"full", "size=1m", false}, {"read-only", "size=2m", true}};
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    const QString Dir = FDir.filePath(QLatin1String(C.Name));
    TScratchMount Mount(Dir, QLatin1String(C.Options));
    if (!Mount.Mounted())
      GTEST_SKIP() << "mounting a tmpfs is not allowed here";
    const QByteArray Original = File(Basic({ContentDescription({QStringLiteral("Old")})}),
                                     Object(DataID, QByteArray(600 * 1024, 'd')));
    const QString F = Dir + QStringLiteral("/song.wma");
    ASSERT_TRUE(WriteFile(F, Original));
    if (C.ReadOnly) {
      // Switched to read-only only after the original is in place.
      ASSERT_TRUE(Mount.Remount(QStringLiteral("ro")));
    }
    TWMAManagerManaged M;
    ASSERT_TRUE(M.ReadFile(F));
    M.AddStringAttribute(QStringLiteral("Title"), QStringLiteral("New"));
    // The write must throw, and the checks after it need the original bytes and no leftover file.
    EXPECT_THROW(M.ApplyChanges(F), EPMKAudioFile);
    EXPECT_EQ(ReadFile(F), Original);
    EXPECT_TRUE(Others(Dir, {QStringLiteral("song.wma")}).isEmpty());
  }
}

// Values of a name taken out and put back one by one, as a write of one changed value does:
// the header built reads back with every value as the editor held it, wherever it went.
TEST(ASFAttributeEditor, ValuesPutBackReadBackAsHeld) {
  struct Case {
    const char *Name;
    std::vector<TDescriptor> Descriptors;
  };
  const Case Cases[] = {
      {"second value in the content description",
       {Text(QStringLiteral("Title"), QStringLiteral("a")), Text(QStringLiteral("Title"), QStringLiteral("b"))}},
      {"empty value, which the content description cannot hold",
       {Text(QStringLiteral("Title"), QStringLiteral("a")), {QStringLiteral("Title"), 0, {}}}},
      {"name the content description would spell otherwise",
       {Text(QStringLiteral("title"), QStringLiteral("a")), Text(QStringLiteral("title"), QStringLiteral("b"))}},
  };
  // Sorted, as the content description keeps its fields in a fixed order.
  const auto Sorted = [](const std::vector<TASFAttributeRecord> &ARecords) {
    QStringList L;
    for (const TASFAttributeRecord &R : ARecords)
      L << QStringLiteral("kind %1, name %2, type %3, stream %4, language %5, value %6")
               .arg(int(R.Kind))
               .arg(QString::fromLatin1(R.NameBytes.toHex()))
               .arg(R.Type)
               .arg(R.Stream)
               .arg(R.Language)
               .arg(QString::fromLatin1(R.Value.toHex()));
    L.sort();
    return L;
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    const QByteArray Bytes = File(Basic({ExtendedContentDescription(C.Descriptors)}));
    TASFHeader Header;
    // Loaded with the file's full length as the second argument.
    ASSERT_TRUE(Header.LoadFromBytes(Bytes, Bytes.size()));
    TASFAttributeEditor Editor(Header);
    // Both Title values are taken before removal, with their kinds.
    const auto Named = Editor.RecordsNamed(QStringLiteral("Title"));
    ASSERT_EQ(Named.size(), 2u);
    Editor.Remove(QStringLiteral("Title"));
    for (const TASFAttributeRecord &R : Named)
      Editor.Add(R, R.Kind);
    QString Error;
    const QByteArray NewHeader = Editor.BuildHeader(&Error);
    // BuildHeader returns an empty array when it fails, with Error saying why.
    ASSERT_FALSE(NewHeader.isEmpty()) << Error.toStdString();
    TASFHeader Again;
    // The length the rewritten file would have: the new header plus the Bytes.size() -
    // DeclaredSize() bytes that followed the old one.
    ASSERT_TRUE(Again.LoadFromBytes(NewHeader, NewHeader.size() + Bytes.size() - qsizetype(Header.DeclaredSize())));
    EXPECT_EQ(Sorted(TASFAttributeEditor(Again).Records()), Sorted(Editor.Records()));
  }
}
