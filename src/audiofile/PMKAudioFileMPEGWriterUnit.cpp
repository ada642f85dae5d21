#include "PMKAudioFileUnit.h"

#include "PMKAudioFileRewriteUnit.h"
#include "PMKTagTextUnit.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <mutex>

namespace {

std::mutex GFolderLock;
QString GRemapPictureFolder;

QString RemapPictureFolder() {
  std::lock_guard Lock(GFolderLock);
  return GRemapPictureFolder.isEmpty() ? QDir::tempPath() : GRemapPictureFolder;
}

// Cache files hold one tag block each; anything larger than this is not one of ours.
constexpr qint64 MaxCacheSize = 256LL * 1024 * 1024;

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
  if (ABlock.size() != 128)
    return false;
  for (int I = 3; I < 127; ++I)
    if (ABlock[I] != '\0')
      return false;
  return quint8(ABlock[127]) == 0xFF;
}

QString NormText(double AGain) {
  auto Value = [&](double AFactor) {
    const double V = std::nearbyint(AFactor * std::pow(10.0, -AGain / 10.0));
    // Anything above 65534, negative numbers read as unsigned included, is capped.
    const quint32 U = !(V >= 0) || V > 65534 ? 65534u : quint32(V);
    return QStringLiteral("%1").arg(U, 8, 16, QLatin1Char('0')).toUpper();
  };
  const QString A = Value(1000), B = Value(2500);
  return QStringLiteral(" %1 %2 %3 %4 %5 %6 %7 %8 %9 %10")
      .arg(A, A, B, B, QStringLiteral("00024CA8"), QStringLiteral("00024CA8"), QStringLiteral("00007FFF"),
           QStringLiteral("00007FFF"), QStringLiteral("00024CA8"))
      .arg(QStringLiteral("00024CA8"));
}

// Shortest decimal text of a value.
QString ShortestText(double AValue) { return QString::number(AValue, 'g', QLocale::FloatingPointShortest); }

} // namespace

void TPMKAudioFile::SetRemapPictureFolder(const QString &AFolder) {
  std::lock_guard Lock(GFolderLock);
  GRemapPictureFolder = AFolder;
}

// ---------------------------------------------------------------- conversions

void TPMKAudioFile::RemapTagContentsToID3v2() {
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

void TPMKAudioFile::RemapAPEPicturesToID3v2() {
  const TAPEv2TagIterator *It = FAPEv2Tag->APEv2Iterator();
  const QString Folder = RemapPictureFolder();
  for (int I = 0; I < It->APICCount(); ++I) {
    const TPMKAPE2ImageField *P = It->APIC(I);
    const QString Saved = P->SavePictureToFilename(Folder, I, false, true, QStringLiteral("te_"));
    if (Saved.isEmpty())
      continue;
    try {
      AddAPICItemToID3v2List(quint8(qBound(0, P->PictureType(), 255)), P->ImageDescription(), Saved);
    } catch (const std::exception &) {
    }
    // The picture now lives in the frame; the file was only the way there.
    QFile::remove(Saved);
  }
}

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

void TPMKAudioFile::CopyID3v1ToID3v2(bool AOverwrite, const TPMKID3v1Tag *AID3Tag) {
  const TPMKID3v1Tag &V1 = AID3Tag ? *AID3Tag : *FID3v1Tag;
  struct Text {
    const TPMKAbstractTextField *Field;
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
    if (!ID3v2Iterator()->FindCOMMFrame(QStringLiteral("REPLAYGAIN_ALBUM_GAIN")))
      if (const double G = ReplayAlbumGain(); G != 0.0) {
        WriteCOMM(QStringLiteral("iTunNORM"), NormText(G));
        Added = true;
      }
  }
  return Added;
}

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

void TPMKAudioFile::ApplyID3AndLyricsTagsToMPEGFile(const QString &AFilename, const QString &AID3v2Cache,
                                                    const QString &ALyrics3Cache, const QString &AID3v1Cache,
                                                    bool AClearID31) {
  bool ChangedReadOnly = false;
  bool ChangedHidden = false;
  if (FOverrideReadOnly && !TPMKAudioFileHelper::RemoveReadOnlyAttribute(AFilename, ChangedReadOnly, ChangedHidden))
    return;
  struct TRestore {
    const QString &Name;
    const bool &ReadOnly;
    const bool &Hidden;
    ~TRestore() {
      if (ReadOnly)
        TPMKAudioFileHelper::RestoreReadOnlyAttribute(Name, Hidden);
    }
  } Restore{AFilename, ChangedReadOnly, ChangedHidden};

  // Where the loaded file's blocks lie, taken before any tag object is written out again.
  const qint64 AudioStart = AudioStartPosition();
  const qint64 AudioEnd = AudioEndPosition();
  const qint64 AudioSize = qMax<qint64>(0, AudioEnd - AudioStart);
  const qint64 OldID3v2Size = FID3v2Tag->Exists() ? FID3v2Tag->Size() : 0;
  const qint64 OldLyrics3Size = FLyrics3Tag->Exists() ? FLyrics3Tag->Size() : 0;
  const bool OldID3v1 = FID3v1Tag->Exists();
  const QByteArray OldAPE = FAPEv2Tag->Exists() ? FAPEv2Tag->SaveToBytes() : QByteArray();
  const QByteArray OldLyrics3 = FLyrics3Tag->Exists() ? FLyrics3Tag->SaveToBytes() : QByteArray();
  const QByteArray OldID3v1Block = OldID3v1 ? FID3v1Tag->SaveToBytes() : QByteArray();

  QByteArray ID3v2Block;
  if (!AID3v2Cache.isEmpty()) {
    if (QFileInfo::exists(AID3v2Cache)) {
      ID3v2Block = ReadCache(AID3v2Cache);
      if (!ID3v2Block.isEmpty() && !ID3v2Block.startsWith("ID3"))
        throw EPMKAudioFile(QStringLiteral("Invalid ID3v2 cache file (%1)").arg(AID3v2Cache));
    }
  } else if (FID3v2Tag->Exists()) {
    ID3v2Block = FID3v2Tag->SaveToBytes();
  }
  const bool Lyrics3CacheExists = !ALyrics3Cache.isEmpty() && QFileInfo::exists(ALyrics3Cache);
  QByteArray Lyrics3Block;
  if (Lyrics3CacheExists) {
    Lyrics3Block = ReadCache(ALyrics3Cache);
    if (!Lyrics3Block.isEmpty() && !Lyrics3Block.endsWith("LYRICS200"))
      throw EPMKAudioFile(QStringLiteral("Invalid Lyrics3v2 cache file (%1)").arg(ALyrics3Cache));
  }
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
  } else if (AID3v1Cache.isEmpty() && OldID3v1 && !AClearID31) {
    ID3v1Block = OldID3v1Block;
  }

  const qint64 Needed = AudioSize + ID3v2Block.size() + Lyrics3Block.size() + ID3v1Block.size() +
                        TPMKAudioFileHelper::MinFreeSpace;
  TPMKModalResult Answer;
  while ((Answer = TPMKAudioFileHelper::CheckDiscSpace(AFilename, Needed)) == TPMKModalResult::mrRetry) {
  }
  if (Answer == TPMKModalResult::mrAbort)
    return;

  const bool KeepOldID3v1 = OldID3v1 && !ID3v1CacheEmpty && !AClearID31;
  auto Tail = [&](QIODevice &AOut) {
    auto Write = [&](const QByteArray &ABytes) {
      if (!ABytes.isEmpty() && AOut.write(ABytes) != ABytes.size())
        throw EPMKAudioFile(QStringLiteral("Error writing file (%1)").arg(AFilename));
    };
    Write(OldAPE);
    Write(!Lyrics3Block.isEmpty() ? Lyrics3Block : OldLyrics3);
    Write(!ID3v1Block.isEmpty() ? ID3v1Block : KeepOldID3v1 ? OldID3v1Block : QByteArray());
  };

  const bool Rewrite = ID3v2Block.size() != OldID3v2Size || (Lyrics3CacheExists && OldLyrics3Size > Lyrics3Block.size()) ||
                       (OldID3v1 && (ID3v1CacheEmpty || AClearID31));
  if (Rewrite) {
    // The new file is built beside the original and replaces it only when complete.
    if (!QFileInfo(AFilename).isWritable())
      throw EPMKAudioFile(QStringLiteral("Error writing file (%1): the file is write protected").arg(AFilename));
    QFile Source(AFilename);
    if (!Source.open(QIODevice::ReadOnly))
      throw EPMKAudioFile(QStringLiteral("Error reading file (%1)").arg(AFilename));
    TPMKFileRewriter::Rewrite(AFilename, [&](QIODevice &AOut) {
      if (!ID3v2Block.isEmpty() && AOut.write(ID3v2Block) != ID3v2Block.size())
        throw EPMKAudioFile(QStringLiteral("Error writing file (%1)").arg(AFilename));
      if (!Source.seek(AudioStart) || !TPMKFileRewriter::CopyBytes(Source, AOut, AudioSize))
        throw EPMKAudioFile(QStringLiteral("Error writing file (%1)").arg(AFilename));
      Tail(AOut);
    });
    return;
  }

  // Same ID3v2 size: the audio stays where it is. What is overwritten is kept in memory, so a
  // failed write can put the file back as it was.
  const QDateTime Modified = QFileInfo(AFilename).lastModified();
  QFile F(AFilename);
  if (!F.open(QIODevice::ReadWrite))
    throw EPMKAudioFile(QStringLiteral("Error writing file (%1): %2").arg(AFilename, F.errorString()));
  const qint64 OldSize = F.size();
  const QByteArray OldHead = F.read(OldID3v2Size);
  F.seek(AudioEnd);
  const QByteArray OldTail = F.read(OldSize - AudioEnd);
  try {
    if (!ID3v2Block.isEmpty() && (!F.seek(0) || F.write(ID3v2Block) != ID3v2Block.size()))
      throw EPMKAudioFile(QStringLiteral("Error writing file (%1)").arg(AFilename));
    if (!F.seek(AudioEnd))
      throw EPMKAudioFile(QStringLiteral("Error writing file (%1)").arg(AFilename));
    Tail(F);
    if (!F.flush() || !F.resize(F.pos()))
      throw EPMKAudioFile(QStringLiteral("Error writing file (%1)").arg(AFilename));
  } catch (...) {
    F.seek(0);
    F.write(OldHead);
    F.seek(AudioEnd);
    F.write(OldTail);
    F.flush();
    F.resize(OldSize);
    F.close();
    throw;
  }
  F.setFileTime(Modified, QFileDevice::FileModificationTime);
}
