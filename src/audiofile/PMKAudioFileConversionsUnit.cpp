/*
 * Converts the tag data of a TPMKAudioFile between formats. Fields are pushed through their own
 * setters, and APEv2 pictures and ratings become ID3v2 APIC and POPM frames. ID3v1 and ID3v2 fill
 * each other's gaps, ReplayGain values become TXXX frames and an iTunNORM comment, and FieldValues
 * gathers everything into one value set. The folder for pictures in transit is process-wide state,
 * set through SetRemapPictureFolder and read under the same mutex.
 */
#include "PMKAudioFileUnit.h"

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
  // An empty folder falls back to the system temporary folder.
  return GRemapPictureFolder.isEmpty() ? QDir::tempPath() : GRemapPictureFolder;
}

QString NormText(double AGain) {
  auto Value = [&](double AFactor) {
    // Each field is the factor times 10^(-gain/10), rounded. A gain of 0 gives 1000 and 2500,
    // written as 000003E8 and 000009C4. A gain of -10 gives 10000, or 00002710. A gain of -20
    // would give 100000 and is capped at 65534, or 0000FFFE. NaN fails the V >= 0 test and is
    // capped too.
    const double V = std::nearbyint(AFactor * std::pow(10.0, -AGain / 10.0));
    // Anything above 65534, negative numbers read as unsigned included, is capped.
    const quint32 U = !(V >= 0) || V > 65534 ? 65534u : quint32(V);
    return QStringLiteral("%1").arg(U, 8, 16, QLatin1Char('0')).toUpper();
  };
  const QString A = Value(1000), B = Value(2500);
  // The result is ten 8-digit upper-case hex fields, each after a space: the 1000 value twice, the
  // 2500 value twice, then six fixed fields. The second arg call fills the last one, %10.
  return QStringLiteral(" %1 %2 %3 %4 %5 %6 %7 %8 %9 %10")
      .arg(A, A, B, B, QStringLiteral("00024CA8"), QStringLiteral("00024CA8"), QStringLiteral("00007FFF"),
           QStringLiteral("00007FFF"), QStringLiteral("00024CA8"))
      .arg(QStringLiteral("00024CA8"));
}

// Shortest decimal text of a value.
QString ShortestText(double AValue) { return QString::number(AValue, 'g', QLocale::FloatingPointShortest); }

} // namespace

// An empty folder brings back the temporary-folder default.
void TPMKAudioFile::SetRemapPictureFolder(const QString &AFolder) {
  std::lock_guard Lock(GFolderLock);
  GRemapPictureFolder = AFolder;
}

// ---------------------------------------------------------------- conversions

void TPMKAudioFile::RemapTagContentsToID3v2() {
  // Every field is read through its getter and handed back to its setter unchanged, so each value
  // passes once more through the setter's own writing rules.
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
  const TAPEv2TagIterator *It = FTags.APEv2->APEv2Iterator();
  const QString Folder = RemapPictureFolder();
  // A picture that does not come across is said: the tag written from these fields lacks it.
  auto Lost = [&](const TPMKAPE2ImageField *APicture, const QString &AWhy) {
    if (TPMKMessageHandler *H = TPMKAudioFileHelper::MessageHandler())
      H->ShowError(QStringLiteral("The picture \"%1\" of the APEv2 tag of %2 could not be carried over: %3")
                       .arg(QString::fromLatin1(APicture->Key()), FActiveFilename, AWhy));
  };
  for (int I = 0; I < It->APICCount(); ++I) {
    const TPMKAPE2ImageField *P = It->APIC(I);
    const QString Saved = P->SavePictureToFilename(Folder, I, false, true, QStringLiteral("te_"));
    if (Saved.isEmpty()) {
      Lost(P, P->MIME() == QLatin1String("Unknown") ? QStringLiteral("it is neither a JPEG nor a PNG image")
                                                    : QStringLiteral("it could not be saved in %1").arg(Folder));
      continue;
    }
    try {
      // Picture types outside 0..255 are clamped: 300 becomes 255 and -1 becomes 0.
      AddAPICItemToID3v2List(quint8(qBound(0, P->PictureType(), 255)), P->ImageDescription(), Saved);
    } catch (const std::exception &E) {
      Lost(P, QString::fromUtf8(E.what()));
    }
    // The picture now lives in the frame; the file was only the way there.
    QFile::remove(Saved);
  }
}

void TPMKAudioFile::RemapAPERatingsToID3v2() {
  const TAPEv2TagIterator *It = FTags.APEv2->APEv2Iterator();
  for (int I = 0; I < It->RatingCount(); ++I) {
    const TAPERating &R = It->Rating(I);
    // Ratings without an e-mail are keyed as Default. A POPM frame already present for that key is
    // left as it is, so two unnamed ratings yield one frame and existing ratings are never
    // replaced. Rating values are clamped to 0..255.
    const QString Email = R.EMail.isEmpty() ? QStringLiteral("Default") : R.EMail;
    if (ID3v2Iterator()->FindPOPMFrame(Email))
      continue;
    FTags.ID3v2->AddTagItem(std::make_unique<TPMKID3v2POPMField>(Email.toLatin1(), quint8(qBound(0, R.Rating, 255))));
  }
}

void TPMKAudioFile::CopyID3v2ToID3v1(bool AOverwrite) {
  TPMKID3v1Tag &V1 = *FTags.ID3v1;
  // The fields themselves are asked: before a tag was read the keys find nothing.
  const std::tuple<const char *, const TPMKAbstractTextField *, QString> Texts[] = {
      {"Title", V1.TitleField(), Title()},
      {"Artist", V1.ArtistField(), Artist()},
      {"Album", V1.AlbumField(), Album()},
      {"Comment", V1.CommentField(), Comment()},
      {"Genre", V1.GenreField(), Genre()}};
  // With AOverwrite false, a text field is written only when its trimmed content is empty, so a
  // field holding only spaces counts as empty.
  for (const auto &[Key, Field, Value] : Texts)
    if (AOverwrite || TPMKTagText::Trim(Field->Content()).isEmpty())
      V1.SetContentByKey(QLatin1String(Key), Value);
  // Year and track count as missing at 0 or below.
  if (AOverwrite || V1.YearField()->Content() <= 0)
    V1.SetContentByKeyAsInteger(QStringLiteral("Year"), ReleaseDate().Year);
  if (AOverwrite || V1.TrackField()->Content() <= 0)
    V1.SetContentByKeyAsInteger(QStringLiteral("Track"), CurrentTrack());
}

void TPMKAudioFile::CopyID3v1ToID3v2(bool AOverwrite, const TPMKID3v1Tag *AID3Tag) {
  const TPMKID3v1Tag &V1 = AID3Tag ? *AID3Tag : *FTags.ID3v1;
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
    // An empty ID3v1 value never replaces anything, even with AOverwrite. A non-empty one replaces
    // the ID3v2 value only when that value is empty or AOverwrite is set.
    if (V.isEmpty())
      continue;
    if (AOverwrite || (this->*T.Get)().isEmpty())
      (this->*T.Set)(V);
  }
  const qint32 Year = V1.YearField()->Content();
  // Negative year and track numbers are skipped. The other parts of the release date are kept, and
  // only the year is swapped in.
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
    // A zero value counts as absent, and an existing TXXX frame of that name is kept, so repeated
    // calls never add a value twice. The description is written in lower case, e.g.
    // replaygain_track_gain, with the value in its shortest decimal form, e.g. -6.5.
    if (Value == 0.0 || ID3v2Iterator()->FindTXXXFrame(QLatin1String(Name)))
      continue;
    FTags.ID3v2->AddTagItem(
        std::make_unique<TPMKID3v2TXXXWXXXField>("TXXX", QString::fromLatin1(Name).toLower(), ShortestText(Value)));
    Added = true;
  }
  // With AWriteNORM, a non-zero gain is also written as an iTunNORM comment built by NormText.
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
  for (const char *Name :
       {"REPLAYGAIN_ALBUM_GAIN", "REPLAYGAIN_ALBUM_PEAK", "REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_TRACK_PEAK"}) {
    const QString Key = QLatin1String(Name);
    // Only non-empty ReplayGain texts are written, so an absent value leaves any frame already
    // there untouched.
    if (const QString Text = ReplayText(Key); !Text.isEmpty())
      FTags.ID3v2->EnsureTXXXFrame(Key)->SetContent(Text);
  }
}

TPMKTagFieldValues TPMKAudioFile::FieldValues() const {
  TPMKTagFieldValues V;
// Each field-list macro expands the local macro once per field name. Texts go into Texts under the
// field's own name, and only when non-empty; number and date fields are copied whatever their
// value.
#define SW_PMK_TEXT_VALUE(Name, ...)                                                                                   \
  if (const QString T = Name(); !T.isEmpty())                                                                          \
    V.Texts.insert(QStringLiteral(#Name), T);
  SW_PMK_TEXT_FIELDS(SW_PMK_TEXT_VALUE)
  SW_PMK_CUSTOM_FIELDS(SW_PMK_TEXT_VALUE)
#undef SW_PMK_TEXT_VALUE
#define SW_PMK_OTHER_VALUE(Name, ...) V.Name = Name();
  SW_PMK_NUMBER_FIELDS(SW_PMK_OTHER_VALUE)
  SW_PMK_DATE_FIELDS(SW_PMK_OTHER_VALUE)
#undef SW_PMK_OTHER_VALUE
  V.FeaturedArtist = FeaturedArtist();
  // Ratings and pictures come from the ID3v2 iterator, one entry per POPM or APIC frame, in the
  // iterator's order.
  const TID3v2TagIterator *It = ID3v2Iterator();
  for (int I = 0; I < It->POPMCount(); ++I)
    V.Popularimeters.emplace_back(QString::fromLatin1(It->POPM(I)->Email()), qint32(It->POPM(I)->Rating()));
  for (int I = 0; I < It->APICCount(); ++I)
    V.Pictures.push_back(It->APIC(I));
  // The identifiers other programs look up are taken from the ID3v2 tag alone.
  TPMKAudioFileAbstractPropertyGetter *G = FTags.ID3v2->PropertyGetter();
  V.AcoustID = G->GetAcoustID();
  V.AcoustIDFingerprint = G->GetAcoustIDFingerprint();
  V.MusicBrainzArtistID = G->GetMusicBrainzArtistID();
  V.MusicBrainzAlbumID = G->GetMusicBrainzAlbumID();
  V.MusicBrainzRecordingID = G->GetMusicBrainzRecordingID();
  return V;
}
