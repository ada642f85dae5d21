/*
 * Moves tag contents between the formats the audio file object holds, and rewrites MPEG files from
 * raw tag blocks. The conversion methods read each value through its getter and store it through
 * its setter or by adding ID3v2 frames directly. The writer has two steps that must run in order.
 * ReadMPEGTagBlocks cuts the existing ID3v2, APEv2, Lyrics3v2 and ID3v1 bytes out of the file,
 * using positions recorded when it was loaded. WriteMPEGTagBlocks builds a new file from the given
 * blocks around the untouched audio bytes, then invalidates the loaded identity, so any further
 * write needs a fresh load.
 */
#include "PMKAudioFileUnit.h"

#include "PMKAudioFileRewriteUnit.h"
#include "PMKTagTextUnit.h"
#include "SWSafeFileUnit.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <mutex>

namespace {

// Guards GRemapPictureFolder, which SetRemapPictureFolder writes and RemapPictureFolder reads,
// possibly from different threads.
std::mutex GFolderLock;
QString GRemapPictureFolder;

// An empty setting means the system temporary folder, so calling SetRemapPictureFolder with an
// empty string restores the default.
QString RemapPictureFolder() {
  std::lock_guard Lock(GFolderLock);
  return GRemapPictureFolder.isEmpty() ? QDir::tempPath() : GRemapPictureFolder;
}

// Cache files hold one tag block each; anything larger than this is not one of ours.
constexpr qint64 MaxCacheSize = 256LL * 1024 * 1024;

// The size is checked before readAll, so an oversized file is rejected without being loaded into
// memory.
QByteArray ReadCache(const QString &AFilename) {
  QFile F(AFilename);
  if (!F.open(QIODevice::ReadOnly))
    throw EPMKAudioFile(QStringLiteral("Error reading file (%1)").arg(AFilename));
  if (F.size() > MaxCacheSize)
    throw EPMKAudioFile(QStringLiteral("Invalid tag cache file (%1)").arg(AFilename));
  return F.readAll();
}

// An ID3v1 block with every field blank and no genre.
bool IsEmptyID3v1Block(const QByteArray &ABlock) {
  // Only bytes 3 to 126 must be zero. The first three are the marker that the caller checks, and
  // the last byte must be 0xFF to count as blank.
  if (ABlock.size() != 128)
    return false;
  for (int I = 3; I < 127; ++I)
    if (ABlock[I] != '\0')
      return false;
  return quint8(ABlock[127]) == 0xFF;
}

// Builds ten space-led, eight-digit upper-case hex fields from a gain in dB. Each computed value
// is round(factor × 10^(−gain/10)). For example, a gain of −6.0 gives 10^0.6 ≈ 3.981. With factor
// 1000 that is 3981, written "00000F8D"; with factor 2500 it is 9953, written "000026E1". A gain
// of 0 gives "000003E8".
QString NormText(double AGain) {
  auto Value = [&](double AFactor) {
    // The negated comparison also catches NaN. A very negative gain overflows towards infinity and
    // ends at the cap.
    const double V = std::nearbyint(AFactor * std::pow(10.0, -AGain / 10.0));
    // Anything above 65534, negative numbers read as unsigned included, is capped.
    const quint32 U = !(V >= 0) || V > 65534 ? 65534u : quint32(V);
    return QStringLiteral("%1").arg(U, 8, 16, QLatin1Char('0')).toUpper();
  };
  // The first two fields repeat the factor-1000 value and the next two the factor-2500 value; the
  // remaining six are fixed texts.
  const QString A = Value(1000), B = Value(2500);
  return QStringLiteral(" %1 %2 %3 %4 %5 %6 %7 %8 %9 %10")
      .arg(A, A, B, B, QStringLiteral("00024CA8"), QStringLiteral("00024CA8"), QStringLiteral("00007FFF"),
           QStringLiteral("00007FFF"), QStringLiteral("00024CA8"))
      .arg(QStringLiteral("00024CA8"));
}

// Shortest decimal text of a value.
QString ShortestText(double AValue) { return QString::number(AValue, 'g', QLocale::FloatingPointShortest); }

} // namespace

// Takes the same lock as RemapPictureFolder, so a reader never sees a half-assigned string.
void TPMKAudioFile::SetRemapPictureFolder(const QString &AFolder) {
  std::lock_guard Lock(GFolderLock);
  GRemapPictureFolder = AFolder;
}

// ---------------------------------------------------------------- conversions

void TPMKAudioFile::RemapTagContentsToID3v2() {
  // Each field is read through its getter, which may find it in whichever tag the file carries,
  // and passed back to its setter. The value therefore ends up where the setter writes, as listed
  // in the field table. Number and date fields go through the same round trip.
  SetISRC(ISRC());
  SetCatalogNumber(CatalogNumber());
  SetOriginalRecordingDate(OriginalRecordingDate());
  SetAlbum(Album());
  SetArtist(Artist());
  SetRecordingDate(RecordingDate());
  SetTitle(Title());
  SetComment(Comment());
  SetCurrentTrack(CurrentTrack());
  SetGenre(Genre());
  SetLyrics(Lyrics());
  SetTotalTrack(TotalTrack());
  SetMultipleArtists(MultipleArtists());
  SetSubTitle(SubTitle());
  SetAlbumArtist(AlbumArtist());
  SetRemix(Remix());
  SetCurrentCD(CurrentCD());
  SetTotalCD(TotalCD());
  SetRating(Rating());
  SetReleaseType(ReleaseType());
  SetAlbumSortOrder(AlbumSortOrder());
  SetArtistSortOrder(ArtistSortOrder());
  SetTitleSortOrder(TitleSortOrder());
  SetBandOrchestra(BandOrchestra());
  SetBiography(Biography());
  SetBPM(BPM());
  SetComposer(Composer());
  SetConductor(Conductor());
  SetCopyright(Copyright());
  SetEncodedBy(EncodedBy());
  SetLyricist(Lyricist());
  SetMood(Mood());
  SetOriginalFilename(OriginalFilename());
  SetPreference(Preference());
  SetPublisher(Publisher());
  SetSituation(Situation());
  SetStudio(Studio());
  SetTempo(Tempo());
  SetOriginalArtist(OriginalArtist());
  SetOriginalTitle(OriginalTitle());
  SetArtistURL(ArtistURL());
  SetAudioFileURL(AudioFileURL());
  SetLanguage(Language());
  SetOriginalLyricist(OriginalLyricist());
  SetPartOfSeries(PartOfSeries());
  SetSubtracks(Subtracks());
  SetTaggingTime(TaggingTime());
  SetReleaseDate(ReleaseDate());
  SetQuality(Quality());
  SetAlbumSubtitle(AlbumSubtitle());
  SetMedia(Media());
  SetSoftwareSettings(SoftwareSettings());
  SetCommercialURL(CommercialURL());
  SetContentGroupDescription(ContentGroupDescription());
  SetOwner(Owner());
  SetProducedNotice(ProducedNotice());
  SetPublisherURL(PublisherURL());
  SetRadioStationURL(RadioStationURL());
  SetTMCL(TMCL());
  SetTIPL(TIPL());
  SetObscure(Obscure());
  SetAlbumArtistSortOrder(AlbumArtistSortOrder());
  SetCustomTagField1(CustomTagField1());
  SetCustomTagField2(CustomTagField2());
  SetCustomTagField3(CustomTagField3());
  SetCustomTagField4(CustomTagField4());
  SetCustomTagField5(CustomTagField5());
  SetInitialKey(InitialKey());
  SetPUID(PUID());
}

// Pictures reach the ID3v2 tag through a file in the remap folder, named by index and the "te_"
// prefix. A picture that cannot be saved is skipped.
void TPMKAudioFile::RemapAPEPicturesToID3v2() {
  const TAPEv2TagIterator *It = FAPEv2Tag->APEv2Iterator();
  const QString Folder = RemapPictureFolder();
  for (int I = 0; I < It->APICCount(); ++I) {
    const TPMKAPE2ImageField *P = It->APIC(I);
    const QString Saved = P->SavePictureToFilename(Folder, I, false, true, QStringLiteral("te_"));
    if (Saved.isEmpty())
      continue;
    try {
      // The picture type is clamped to a byte: 300 becomes 255 and −1 becomes 0. A picture that
      // fails to be added is skipped, and the loop continues with the next one.
      AddAPICItemToID3v2List(quint8(qBound(0, P->PictureType(), 255)), P->ImageDescription(), Saved);
    } catch (const std::exception &) {
    }
    // The picture now lives in the frame; the file was only the way there.
    QFile::remove(Saved);
  }
}

// A rating with no e-mail is filed under "Default". An existing POPM frame for the same e-mail
// wins, so repeated calls add no duplicates.
void TPMKAudioFile::RemapAPERatingsToID3v2() {
  const TAPEv2TagIterator *It = FAPEv2Tag->APEv2Iterator();
  for (int I = 0; I < It->RatingCount(); ++I) {
    const TAPERating &R = It->Rating(I);
    const QString Email = R.EMail.isEmpty() ? QStringLiteral("Default") : R.EMail;
    if (ID3v2Iterator()->FindPOPMFrame(Email))
      continue;
    FID3v2Tag->AddTagItem(std::make_unique<TPMKID3v2POPMField>(Email.toLatin1(), quint8(qBound(0, R.Rating, 255))));
  }
}

// Values come from the object's getters, which may read any tag, and go into the ID3v1 fields.
// Without AOverwrite, only blank fields are filled: trimmed text that is empty, or a year or track
// of zero or below.
void TPMKAudioFile::CopyID3v2ToID3v1(bool AOverwrite) {
  TPMKID3v1Tag &V1 = *FID3v1Tag;
  // The fields themselves are asked: before a tag was read the keys find nothing.
  const std::tuple<const char *, const TPMKAbstractTextField *, QString> Texts[] = {
      {"Title", V1.TitleField(), Title()},
      {"Artist", V1.ArtistField(), Artist()},
      {"Album", V1.AlbumField(), Album()},
      {"Comment", V1.CommentField(), Comment()},
      {"Genre", V1.GenreField(), Genre()}};
  for (const auto &[Key, Field, Value] : Texts)
    if (AOverwrite || TPMKTagText::Trim(Field->Content()).isEmpty())
      V1.SetContentByKey(QLatin1String(Key), Value);
  if (AOverwrite || V1.YearField()->Content() <= 0)
    V1.SetContentByKeyAsInteger(QStringLiteral("Year"), ReleaseDate().Year);
  if (AOverwrite || V1.TrackField()->Content() <= 0)
    V1.SetContentByKeyAsInteger(QStringLiteral("Track"), CurrentTrack());
}

// AID3Tag, when given, is the source instead of the object's own ID3v1 tag. A blank trimmed ID3v1
// value never replaces anything, even with AOverwrite.
void TPMKAudioFile::CopyID3v1ToID3v2(bool AOverwrite, const TPMKID3v1Tag *AID3Tag) {
  const TPMKID3v1Tag &V1 = AID3Tag ? *AID3Tag : *FID3v1Tag;
  struct Text {
    const TPMKAbstractTextField *Field;
    // Getter and setter member pointers let one loop handle the five text fields.
    QString (TPMKAudioFile::*Get)() const;
    void (TPMKAudioFile::*Set)(const QString &);
  };
  const Text Texts[] = {{V1.TitleField(), &TPMKAudioFile::Title, &TPMKAudioFile::SetTitle},
                        {V1.ArtistField(), &TPMKAudioFile::Artist, &TPMKAudioFile::SetArtist},
                        {V1.AlbumField(), &TPMKAudioFile::Album, &TPMKAudioFile::SetAlbum},
                        {V1.CommentField(), &TPMKAudioFile::Comment, &TPMKAudioFile::SetComment},
                        {V1.GenreField(), &TPMKAudioFile::Genre, &TPMKAudioFile::SetGenre}};
  for (const Text &T : Texts) {
    const QString V = TPMKTagText::Trim(T.Field->Content());
    if (V.isEmpty())
      continue;
    if (AOverwrite || (this->*T.Get)().isEmpty())
      (this->*T.Set)(V);
  }
  // A year of zero is still copied when the current year is absent. The copy starts from the
  // current date, so only its year changes and the month and day are kept.
  const qint32 Year = V1.YearField()->Content();
  if (Year >= 0 && (AOverwrite || ReleaseDate().Year <= 0)) {
    TPMKAudioFileDateRecord D = ReleaseDate();
    D.Year = Year;
    SetReleaseDate(D);
  }
  const qint32 Track = V1.TrackField()->Content();
  if (Track >= 0 && (AOverwrite || CurrentTrack() <= 0))
    SetCurrentTrack(Track);
}

// Each non-zero gain or peak becomes a TXXX frame with a lower-case description and the shortest
// decimal text, for example −6.5 gives "-6.5". A zero value counts as absent, and an existing
// frame with that name is left alone. Returns true when at least one frame or comment was written.
bool TPMKAudioFile::ConvertReplayGainToID3v2(bool AWriteNORM) {
  bool Added = false;
  const std::pair<const char *, double> Values[] = {{"REPLAYGAIN_TRACK_GAIN", ReplayTrackGain()},
                                                    {"REPLAYGAIN_TRACK_PEAK", ReplayTrackPeak()},
                                                    {"REPLAYGAIN_ALBUM_GAIN", ReplayAlbumGain()},
                                                    {"REPLAYGAIN_ALBUM_PEAK", ReplayAlbumPeak()}};
  for (const auto &[Name, Value] : Values) {
    if (Value == 0.0 || ID3v2Iterator()->FindTXXXFrame(QLatin1String(Name)))
      continue;
    FID3v2Tag->AddTagItem(std::make_unique<TPMKID3v2TXXXWXXXField>("TXXX", QString::fromLatin1(Name).toLower(),
                                                                   ShortestText(Value)));
    Added = true;
  }
  if (AWriteNORM) {
    if (const double G = ReplayTrackGain(); G != 0.0) {
      WriteCOMM(QStringLiteral("iTunNORM"), NormText(G));
      Added = true;
    }
    // The album gain is written under the same comment description as the track gain, and only
    // when no comment frame named after the album gain exists.
    if (!ID3v2Iterator()->FindCOMMFrame(QStringLiteral("REPLAYGAIN_ALBUM_GAIN")))
      if (const double G = ReplayAlbumGain(); G != 0.0) {
        WriteCOMM(QStringLiteral("iTunNORM"), NormText(G));
        Added = true;
      }
  }
  return Added;
}

// For OGG and FLAC the values come from the Vorbis comment. Otherwise an ID3v2 TXXX frame is tried
// first and the APEv2 tag second. Any value found is stored in an ID3v2 TXXX frame, whatever the
// file type.
void TPMKAudioFile::MapReplayGain() {
  for (const char *Name : {"REPLAYGAIN_ALBUM_GAIN", "REPLAYGAIN_ALBUM_PEAK", "REPLAYGAIN_TRACK_GAIN",
                           "REPLAYGAIN_TRACK_PEAK"}) {
    const QString Key = QLatin1String(Name);
    QString Text;
    if (FActiveFileType == TPMKAudioFileFileTypes::aftOGG || FActiveFileType == TPMKAudioFileFileTypes::aftFLAC) {
      Text = FVorbisTag->GetContentByKey(Key);
    } else {
      if (FID3v2Tag->Exists())
        if (const TPMKID3v2TXXXWXXXField *F = ID3v2Iterator()->FindTXXXFrame(Key))
          Text = F->Content();
      if (Text.isEmpty() && FAPEv2Tag->Exists())
        Text = FAPEv2Tag->GetContentByKey(Key);
    }
    if (!Text.isEmpty())
      FID3v2Tag->EnsureTXXXFrame(Key)->SetContent(Text);
  }
}

// ---------------------------------------------------------------- MPEG writer

TPMKMPEGTagBlocks TPMKAudioFile::ReadMPEGTagBlocks() const {
  // The failure reason from the open check is appended to the error message.
  QFile F;
  QString Why;
  if (!TSWFileChecks::OpenForReading(F, FActiveFilename, &Why))
    throw EPMKAudioFile(QStringLiteral("Error reading file (%1): %2").arg(FActiveFilename, Why));
  // Positions taken from another file's content would cut this one in the wrong places.
  if (!FLoadedIdentity.Valid() || TSWFileIdentity::Of(F) != FLoadedIdentity)
    throw EPMKAudioFile(
        QStringLiteral("The file has changed since it was read (%1); nothing was written").arg(FActiveFilename));
  // The loaded audio span must lie inside the current file: 0 ≤ Start ≤ End ≤ Size. End is only
  // checked here and is not used to cut any block.
  const qint64 Size = F.size();
  const qint64 Start = AudioStartPosition();
  const qint64 End = AudioEndPosition();
  if (Start < 0 || Start > End || End > Size)
    throw EPMKAudioFile(QStringLiteral("Error reading file (%1): the tags do not fit the file").arg(FActiveFilename));
  // An empty range returns an empty array without seeking. A short read throws, so a block is
  // never silently truncated.
  auto Read = [&](qint64 AFrom, qint64 ATo) {
    if (AFrom < 0 || AFrom > ATo || ATo > Size)
      throw EPMKAudioFile(QStringLiteral("Error reading file (%1): the tags do not fit the file").arg(FActiveFilename));
    QByteArray B;
    if (ATo > AFrom && (!F.seek(AFrom) || (B = F.read(ATo - AFrom)).size() != ATo - AFrom))
      throw EPMKAudioFile(QStringLiteral("Error reading file (%1)").arg(FActiveFilename));
    return B;
  };
  // The ID3v2 block runs from offset 0 to the audio start.
  TPMKMPEGTagBlocks Blocks;
  if (FID3v2Tag->Exists())
    Blocks.ID3v2 = Read(0, Start);
  // The boundaries are computed from the end of the file backwards. The ID3v1 start ends the
  // Lyrics3v2 block, and the Lyrics3v2 start, or the ID3v1 start when there is no Lyrics3v2 tag,
  // ends the APEv2 block. This is why the order of these lines matters.
  const qint64 ID3v1Start = FID3v1Tag->Exists() ? Size - TPMKID3v1Tag::TagSize : Size;
  if (FID3v1Tag->Exists())
    Blocks.ID3v1 = Read(ID3v1Start, Size);
  const qint64 Lyrics3Start = FLyrics3Tag->Exists() ? FLyrics3Tag->OffsetInStream() : ID3v1Start;
  if (FLyrics3Tag->Exists())
    Blocks.Lyrics3v2 = Read(Lyrics3Start, ID3v1Start);
  if (FAPEv2Tag->Exists())
    Blocks.APEv2 = Read(FAPEv2Tag->OffsetInStream(), Lyrics3Start);
  return Blocks;
}

void TPMKAudioFile::WriteMPEGTagBlocks(const QString &AFilename, const TPMKMPEGTagBlocks &ABlocks) {
  // The whole read-modify-write holds the lock; a caller that took it already nests.
  TSWFileLock Lock;
  QString LockError;
  // The lock is held until the method returns. Identity is compared only after it is taken, so
  // another writer cannot change the file between the check and the write.
  if (!Lock.Acquire(AFilename, &LockError))
    throw EPMKAudioFile(LockError);
  if (!FLoadedIdentity.Valid() || TSWFileIdentity::Of(AFilename) != FLoadedIdentity)
    throw EPMKAudioFile(QStringLiteral("The file has changed since it was read (%1); nothing was written").arg(AFilename));

  bool ChangedReadOnly = false;
  bool ChangedHidden = false;
  // With FOverrideReadOnly set, the write-protect attribute is removed, and the two flags record
  // what must be put back afterwards.
  if (FOverrideReadOnly) {
    if (!TPMKAudioFileHelper::RemoveReadOnlyAttribute(AFilename, ChangedReadOnly, ChangedHidden))
      throw EPMKAudioFile(QStringLiteral("Error writing file (%1): the file is write protected and cannot be made "
                                         "writable; nothing was written")
                              .arg(AFilename));
  } else if (!QFileInfo(AFilename).isWritable()) {
    throw EPMKAudioFile(QStringLiteral("Error writing file (%1): the file is write protected").arg(AFilename));
  }
  // The destructor restores the attribute on every exit, including the throws below. It holds
  // references, so it sees the flags as RemoveReadOnlyAttribute left them.
  struct TRestore {
    const QString &Name;
    const bool &ReadOnly;
    const bool &Hidden;
    ~TRestore() {
      if (ReadOnly)
        TPMKAudioFileHelper::RestoreReadOnlyAttribute(Name, Hidden);
    }
  } Restore{AFilename, ChangedReadOnly, ChangedHidden};

  // These positions are trusted only because the identity check above matched the loaded file.
  const qint64 AudioStart = AudioStartPosition();
  const qint64 AudioSize = AudioDataSize();
  // The new file's full size plus a margin is needed. For example, 5,000,000 audio bytes, a
  // 4,096-byte ID3v2 block and a 128-byte ID3v1 block give 5,004,224 + MinFreeSpace.
  const qint64 Needed = AudioSize + ABlocks.ID3v2.size() + ABlocks.APEv2.size() + ABlocks.Lyrics3v2.size() +
                        ABlocks.ID3v1.size() + TPMKAudioFileHelper::MinFreeSpace;
  TPMKModalResult Answer;
  // The space check repeats for as long as the answer is Retry.
  while ((Answer = TPMKAudioFileHelper::CheckDiscSpace(AFilename, Needed)) == TPMKModalResult::mrRetry) {
  }
  // Abort is also the answer when nobody could be asked: the caller must learn that nothing
  // was written.
  if (Answer == TPMKModalResult::mrAbort)
    throw EPMKAudioFile(
        QStringLiteral("Error writing file (%1): not enough free disc space; nothing was written").arg(AFilename));

  // The source stays open for reading while Rewrite builds the new file, so the audio bytes are
  // copied from the original.
  QFile Source;
  if (!TSWFileChecks::OpenForReading(Source, AFilename, nullptr))
    throw EPMKAudioFile(QStringLiteral("Error reading file (%1)").arg(AFilename));
  // The new file is built beside the original and replaces it only when complete.
  TPMKFileRewriter::Rewrite(AFilename, [&](QIODevice &AOut) {
    // Empty blocks are skipped. A short write throws out of the callback, and Rewrite then leaves
    // the original file untouched.
    auto Write = [&](const QByteArray &ABytes) {
      if (!ABytes.isEmpty() && AOut.write(ABytes) != ABytes.size())
        throw EPMKAudioFile(QStringLiteral("Error writing file (%1)").arg(AFilename));
    };
    // The blocks are written in the same order ReadMPEGTagBlocks cuts them: ID3v2, audio, APEv2,
    // Lyrics3v2, ID3v1.
    Write(ABlocks.ID3v2);
    if (!Source.seek(AudioStart) || !TPMKFileRewriter::CopyBytes(Source, AOut, AudioSize))
      throw EPMKAudioFile(QStringLiteral("Error writing file (%1)").arg(AFilename));
    Write(ABlocks.APEv2);
    Write(ABlocks.Lyrics3v2);
    Write(ABlocks.ID3v1);
  });
  // The positions describe the old file now.
  FLoadedIdentity = TSWFileIdentity();
}

// Cache rules by tag. An empty ID3v2 cache name keeps the old block, and a name whose file is
// missing removes the ID3v2 tag. The Lyrics3v2 block falls back to the old one whenever the cache
// yields nothing. The APEv2 block is always kept. An ID3v1 cache must be exactly 128 bytes
// starting with "TAG".
void TPMKAudioFile::ApplyID3AndLyricsTagsToMPEGFile(const QString &AFilename, const QString &AID3v2Cache,
                                                    const QString &ALyrics3Cache, const QString &AID3v1Cache,
                                                    bool AClearID31) {
  // What is kept is copied from the file as it stands, never written again from the tag
  // objects: items the program does not understand keep their bytes.
  const TPMKMPEGTagBlocks Old = ReadMPEGTagBlocks();
  TPMKMPEGTagBlocks New;
  New.APEv2 = Old.APEv2;
  if (!AID3v2Cache.isEmpty()) {
    if (QFileInfo::exists(AID3v2Cache)) {
      New.ID3v2 = ReadCache(AID3v2Cache);
      // An empty cache file is accepted and writes no ID3v2 tag.
      if (!New.ID3v2.isEmpty() && !New.ID3v2.startsWith("ID3"))
        throw EPMKAudioFile(QStringLiteral("Invalid ID3v2 cache file (%1)").arg(AID3v2Cache));
    }
  } else {
    New.ID3v2 = Old.ID3v2;
  }
  const bool Lyrics3CacheExists = !ALyrics3Cache.isEmpty() && QFileInfo::exists(ALyrics3Cache);
  QByteArray Lyrics3Block;
  if (Lyrics3CacheExists) {
    Lyrics3Block = ReadCache(ALyrics3Cache);
    // An empty Lyrics3v2 cache is accepted, but then the old block is kept rather than removed.
    if (!Lyrics3Block.isEmpty() && !Lyrics3Block.endsWith("LYRICS200"))
      throw EPMKAudioFile(QStringLiteral("Invalid Lyrics3v2 cache file (%1)").arg(ALyrics3Cache));
  }
  New.Lyrics3v2 = !Lyrics3Block.isEmpty() ? Lyrics3Block : Old.Lyrics3v2;
  QByteArray ID3v1Block;
  bool ID3v1CacheEmpty = false;
  if (!AID3v1Cache.isEmpty() && QFileInfo::exists(AID3v1Cache)) {
    ID3v1Block = ReadCache(AID3v1Cache);
    if (ID3v1Block.size() != 128 || !ID3v1Block.startsWith("TAG"))
      throw EPMKAudioFile(QStringLiteral("Invalid ID3v1 cache file (%1)").arg(AID3v1Cache));
    if (IsEmptyID3v1Block(ID3v1Block)) {
      ID3v1Block.clear();
      ID3v1CacheEmpty = true;
    }
  }
  // An all-blank ID3v1 cache, or AClearID31, removes the old ID3v1 block instead of keeping it.
  const bool KeepOldID3v1 = !Old.ID3v1.isEmpty() && !ID3v1CacheEmpty && !AClearID31;
  // A non-empty cache block wins, then the old block when it may be kept, then no ID3v1 tag at
  // all. For example, with no cache, AClearID31 false and an old tag present, the old bytes are
  // written again.
  New.ID3v1 = !ID3v1Block.isEmpty() ? ID3v1Block : KeepOldID3v1 ? Old.ID3v1 : QByteArray();
  WriteMPEGTagBlocks(AFilename, New);
}
