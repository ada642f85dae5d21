#include "PMKAudioFileUnit.h"

#include "PMKAudioFileID3v2PropertyGetterUnit.h"
#include "PMKTagTextUnit.h"

namespace {

using T = TPMKAudioFileFileTypes;

constexpr int RestrictNoWave = 1;
constexpr int RestrictNoWaveM4A = 2;

QString CustomComment(int ANumber) { return QStringLiteral("Songs-DB_Custom%1").arg(ANumber); }
QString CustomTXXX(int ANumber) { return QStringLiteral("#Morvat Custom Field %1").arg(ANumber); }

} // namespace

// ---------------------------------------------------------------- priority

std::vector<TPMKAudioFile::TTagSource> TPMKAudioFile::APEPriority() const {
  if (FGiveAPE2Priority)
    return {TTagSource::APEv2, TTagSource::ID3v2};
  return {TTagSource::ID3v2, TTagSource::APEv2};
}

std::vector<TPMKAudioFile::TTagSource> TPMKAudioFile::TextOrder() const {
  using S = TTagSource;
  std::vector<S> Order;
  switch (FActiveFileType) {
  case T::aftMPEG:
  case T::aftMonkey:
  case T::aftAAC:
  case T::aftWavePack:
  case T::aftID3v2Cache:
    Order = APEPriority();
    Order.insert(Order.end(), {S::Lyrics3, S::ID3v1});
    if (FActiveFileType == T::aftID3v2Cache)
      Order.insert(Order.end(), {S::Vorbis, S::M4A});
    return Order;
  case T::aftOGG:
  case T::aftFLAC:
    return {S::Vorbis};
  case T::aftMPEGPlus:
    return {S::APEv2, S::ID3v1};
  case T::aftWMA:
    return {S::ASF};
  case T::aftM4A:
    return {S::M4A};
  case T::aftLyrics3Cache:
    return {S::Lyrics3};
  case T::aftWAVE:
    return {S::WAVE};
  default:
    return {};
  }
}

std::vector<TPMKAudioFile::TTagSource> TPMKAudioFile::NumberOrder() const {
  using S = TTagSource;
  switch (FActiveFileType) {
  case T::aftOGG:
  case T::aftFLAC:
    return {S::Vorbis};
  case T::aftWMA:
    return {S::ASF};
  case T::aftID3v2Cache:
    return {S::ID3v2, S::APEv2, S::M4A, S::Vorbis, S::ASF};
  case T::aftM4A:
    return {S::M4A};
  case T::aftWAVE:
    return {S::WAVE};
  default:
    return APEPriority();
  }
}

std::vector<TPMKAudioFile::TTagSource> TPMKAudioFile::DateOrder() const {
  using S = TTagSource;
  switch (FActiveFileType) {
  case T::aftOGG:
  case T::aftFLAC:
    return {S::Vorbis};
  case T::aftWMA:
    return {S::ASF};
  case T::aftID3v2Cache:
    return {S::ID3v2, S::APEv2, S::ASF, S::Vorbis, S::M4A, S::WAVE};
  case T::aftM4A:
    return {S::M4A};
  case T::aftWAVE:
    return {S::WAVE};
  default:
    return APEPriority();
  }
}

TPMKAudioFileAbstractPropertyGetter *TPMKAudioFile::Getter(TTagSource ASource) const {
  switch (ASource) {
  case TTagSource::ID3v2:
    return FID3v2Tag->PropertyGetter();
  case TTagSource::APEv2:
    return FAPEv2Tag->PropertyGetter();
  case TTagSource::Vorbis:
    return FVorbisTag->PropertyGetter();
  case TTagSource::M4A:
    return FM4ATag->PropertyGetter();
  case TTagSource::ASF:
    return FASFTag->PropertyGetter();
  case TTagSource::WAVE:
    return FWAVTag->PropertyGetter();
  default:
    return nullptr;
  }
}

QString TPMKAudioFile::TextRule(TGetterText AGet, const char *ALyrics3Key, const char *AID3v1Key,
                                int ARestriction) const {
  try {
    for (const TTagSource S : TextOrder()) {
      QString V;
      if (S == TTagSource::Lyrics3) {
        if (ALyrics3Key)
          V = FLyrics3Tag->GetContentByKey(QLatin1String(ALyrics3Key));
      } else if (S == TTagSource::ID3v1) {
        if (AID3v1Key)
          V = FID3v1Tag->GetContentByKey(QLatin1String(AID3v1Key));
      } else if ((S == TTagSource::WAVE && ARestriction >= RestrictNoWave) ||
                 (S == TTagSource::M4A && ARestriction >= RestrictNoWaveM4A)) {
        continue;
      } else if (TPMKAudioFileAbstractPropertyGetter *G = Getter(S)) {
        V = (G->*AGet)();
      }
      if (!V.isEmpty())
        return TPMKTagText::Trim(V);
    }
  } catch (const std::exception &) {
  }
  return {};
}

qint32 TPMKAudioFile::NumberRule(TGetterNumber AGet, qint32 AAbsent, bool ANonPositiveAbsent) const {
  for (const TTagSource S : NumberOrder())
    if (TPMKAudioFileAbstractPropertyGetter *G = Getter(S)) {
      const qint32 V = (G->*AGet)();
      if (ANonPositiveAbsent ? V > 0 : V != AAbsent)
        return V;
    }
  return AAbsent;
}

QString TPMKAudioFile::CustomRule(TGetterText AGet) const {
  for (const TTagSource S : NumberOrder())
    if (TPMKAudioFileAbstractPropertyGetter *G = Getter(S)) {
      const QString V = (G->*AGet)();
      if (!V.isEmpty())
        return V;
    }
  return {};
}

TPMKAudioFileDateRecord TPMKAudioFile::DateRule(TGetterDate AGet) const {
  for (const TTagSource S : DateOrder())
    if (TPMKAudioFileAbstractPropertyGetter *G = Getter(S)) {
      const TPMKAudioFileDateRecord V = (G->*AGet)();
      if (!TPMKAudioFileHelper::GetDateIsEmpty(V))
        return V;
    }
  return {};
}

// ---------------------------------------------------------------- frame writers

void TPMKAudioFile::WriteTextFrame(const QByteArray &AKey, const QString &AValue) {
  TPMKID3v2TextField *First = FID3v2Tag->TextFrame(AKey);
  if (!First) {
    FID3v2Tag->AddTagItem(std::make_unique<TPMKID3v2TextField>(AKey, AValue));
    return;
  }
  First->SetContent(AValue);
  // A second frame of the same field would keep showing the old value in other programs.
  for (const TPMKID3v2TextField *Other = nullptr;
       (Other = FID3v2Tag->TextFrameAfter(First)) != nullptr;)
    FID3v2Tag->DeleteField(Other);
}

void TPMKAudioFile::WriteStandardComment(const QString &AValue) {
  // The comment frame every other program shows: empty description, language "eng".
  TPMKID3v2CommentField *F = ID3v2Iterator()->FindCOMMFrame(QString());
  if (!F) {
    FID3v2Tag->AddTagItem(std::make_unique<TPMKID3v2CommentField>("eng", QString(), AValue));
    return;
  }
  F->SetLanguage("eng");
  F->SetContent(AValue);
}

void TPMKAudioFile::WriteURLFrame(const QByteArray &AKey, const QString &AValue) {
  for (const auto &F : FID3v2Tag->TagList())
    if (F->Key().compare(AKey, Qt::CaseInsensitive) == 0)
      if (auto *W = dynamic_cast<TPMKID3v2WebField *>(F.get())) {
        W->SetURL(AValue.toLatin1());
        return;
      }
  auto W = std::make_unique<TPMKID3v2WebField>(AKey);
  W->SetURL(AValue.toLatin1());
  FID3v2Tag->AddTagItem(std::move(W));
}

void TPMKAudioFile::AddTXXXItemToID3v2List(const QString &ADescription, const QString &AValue) {
  FID3v2Tag->EnsureTXXXFrame(ADescription)->SetContent(AValue);
}

void TPMKAudioFile::AddTXXXItemToID3v2List(const QString &ADescription, qint32 AValue) {
  if (AValue == 0) {
    if (TPMKID3v2TXXXWXXXField *F = ID3v2Iterator()->FindTXXXFrame(ADescription))
      FID3v2Tag->DeleteField(F);
    return;
  }
  AddTXXXItemToID3v2List(ADescription, QString::number(AValue));
}

void TPMKAudioFile::AddUFIDItemToID3v2List(const QString &ADescription, const QString &AValue) {
  if (TPMKID3v2UFIDField *F = ID3v2Iterator()->FindUFIDFrame(ADescription)) {
    F->SetContent(AValue);
    return;
  }
  auto U = std::make_unique<TPMKID3v2UFIDField>("UFID");
  U->SetOwnerID(ADescription);
  U->SetContent(AValue);
  FID3v2Tag->AddTagItem(std::move(U));
}

void TPMKAudioFile::AddCOMMItemToID3v2List(const QString &ADescription, const QString &AValue) {
  WriteCOMM(ADescription, AValue);
}

void TPMKAudioFile::WriteCOMM(const QString &ADescription, const QString &AValue) {
  if (TPMKID3v2CommentField *F = ID3v2Iterator()->FindCOMMFrame(ADescription))
    F->SetContent(AValue);
  else
    FID3v2Tag->AddTagItem(std::make_unique<TPMKID3v2CommentField>("ENG", ADescription, AValue));
}

void TPMKAudioFile::WriteUSLT(const QString &AValue) {
  if (ID3v2Iterator()->USLTCount() > 0) {
    ID3v2Iterator()->USLT(0)->SetContent(AValue);
    return;
  }
  auto U = std::make_unique<TPMKID3v2USLTField>("USLT");
  U->SetLanguage("ENG");
  U->SetDescription(QStringLiteral("Unsynchronized Lyrics"));
  U->SetContent(AValue);
  FID3v2Tag->AddTagItem(std::move(U));
}

void TPMKAudioFile::WriteTrackPart(const QByteArray &AKey, bool ACurrent, qint32 AValue) {
  TPMKID3v2TextField *F = FID3v2Tag->TextFrame(AKey);
  TPMKAudioFileTrackRecord R = F ? TPMKAudioFileHelper::SplitTrackIntoParts(F->Content()) : TPMKAudioFileTrackRecord{};
  (ACurrent ? R.Current : R.Total) = AValue;
  // An absent part is never written as "-1" on its own: the frame is then emptied.
  WriteTextFrame(AKey, TPMKAudioFileHelper::TrackItemToString(R));
}

void TPMKAudioFile::AddAPICItemToID3v2List(quint8 AType, const QString &ADescription, const QString &AFilename) {
  const int I = ID3v2Iterator()->FindAPICIndexByTypeAndDescription(AType, ADescription);
  if (I >= 0) {
    TPMKID3v2AttachedPictureField *P = ID3v2Iterator()->APIC(I);
    P->SetPictureType(AType);
    P->SetDescription(ADescription);
    P->LoadPictureFromFile(AFilename);
    return;
  }
  auto P = std::make_unique<TPMKID3v2AttachedPictureField>();
  P->SetPictureType(AType);
  P->SetDescription(ADescription);
  P->LoadPictureFromFile(AFilename);
  FID3v2Tag->AddTagItem(std::move(P));
}

// ---------------------------------------------------------------- text fields

namespace {
enum class TFrameKind { Text, URL, TXXX, COMM, USLT, Lines, MusicBrainz, Comment };
} // namespace

#define SW_PMK_DEFINE_TEXT(Name, GetterOp, L3, V1, Restrict, Kind, Key)                                   \
  QString TPMKAudioFile::Name() const {                                                                   \
    return TextRule(&TPMKAudioFileAbstractPropertyGetter::GetterOp, L3, V1, Restrict);                    \
  }                                                                                                       \
  void TPMKAudioFile::Set##Name(const QString &AValue) {                                                  \
    switch (TFrameKind::Kind) {                                                                           \
    case TFrameKind::Text:                                                                                \
      WriteTextFrame(Key, AValue);                                                                        \
      break;                                                                                              \
    case TFrameKind::URL:                                                                                 \
      WriteURLFrame(Key, AValue);                                                                         \
      break;                                                                                              \
    case TFrameKind::TXXX:                                                                                \
      AddTXXXItemToID3v2List(QStringLiteral(Key), AValue);                                                \
      break;                                                                                              \
    case TFrameKind::COMM:                                                                                \
      WriteCOMM(QStringLiteral(Key), AValue);                                                             \
      break;                                                                                              \
    case TFrameKind::USLT:                                                                                \
      WriteUSLT(AValue);                                                                                  \
      break;                                                                                              \
    case TFrameKind::Lines: {                                                                             \
      QString V = AValue;                                                                                 \
      V.replace(QLatin1String("\r\n"), QString(QChar(u'\0')));                                            \
      WriteTextFrame(Key, V);                                                                             \
      break;                                                                                              \
    }                                                                                                     \
    case TFrameKind::Comment:                                                                             \
      AddTXXXItemToID3v2List(QStringLiteral(Key), AValue);                                                \
      WriteStandardComment(AValue);                                                                       \
      break;                                                                                              \
    case TFrameKind::MusicBrainz:                                                                         \
      AddUFIDItemToID3v2List(QLatin1String(TPMKAudioFileID3v2PropertyGetter::MusicBrainzOwner), AValue);  \
      AddTXXXItemToID3v2List(QStringLiteral(Key), AValue);                                                \
      break;                                                                                              \
    }                                                                                                     \
  }
SW_PMK_TEXT_FIELDS(SW_PMK_DEFINE_TEXT)
#undef SW_PMK_DEFINE_TEXT

#define SW_PMK_DEFINE_CUSTOM(Name, GetterOp, Number)                                                      \
  QString TPMKAudioFile::Name() const { return CustomRule(&TPMKAudioFileAbstractPropertyGetter::GetterOp); } \
  void TPMKAudioFile::Set##Name(const QString &AValue) {                                                  \
    AddTXXXItemToID3v2List(CustomTXXX(Number), AValue);                                                   \
    if (TPMKID3v2CommentField *C = ID3v2Iterator()->FindCOMMFrame(CustomComment(Number)))                 \
      C->SetContent(AValue);                                                                              \
  }
SW_PMK_CUSTOM_FIELDS(SW_PMK_DEFINE_CUSTOM)
#undef SW_PMK_DEFINE_CUSTOM

#define SW_PMK_DEFINE_DATE(Name, GetterOp, Key)                                                           \
  void TPMKAudioFile::Set##Name(const TPMKAudioFileDateRecord &AValue) {                                  \
    WriteTextFrame(Key, TPMKAudioFileHelper::GetDateTimeStringForSave(AValue));                           \
  }
SW_PMK_DATE_FIELDS(SW_PMK_DEFINE_DATE)
#undef SW_PMK_DEFINE_DATE

TPMKAudioFileDateRecord TPMKAudioFile::RecordingDate() const {
  return DateRule(&TPMKAudioFileAbstractPropertyGetter::GetRecordingDate);
}
TPMKAudioFileDateRecord TPMKAudioFile::OriginalRecordingDate() const {
  return DateRule(&TPMKAudioFileAbstractPropertyGetter::GetOriginalRecordingDate);
}
TPMKAudioFileDateRecord TPMKAudioFile::TaggingTime() const {
  return DateRule(&TPMKAudioFileAbstractPropertyGetter::GetTaggingTime);
}
TPMKAudioFileDateRecord TPMKAudioFile::ReleaseDate() const {
  const TPMKAudioFileDateRecord D = DateRule(&TPMKAudioFileAbstractPropertyGetter::GetReleaseDate);
  if (!TPMKAudioFileHelper::GetDateIsEmpty(D))
    return D;
  return TPMKAudioFileHelper::GetDateItem(FID3v1Tag->GetContentByKey(QStringLiteral("Year")));
}

// ---------------------------------------------------------------- numbers

qint32 TPMKAudioFile::CurrentTrack() const {
  const qint32 V = NumberRule(&TPMKAudioFileAbstractPropertyGetter::GetCurrentTrack, -1, false);
  if (V != -1)
    return V;
  return FID3v1Tag->GetContentByKeyAsInteger(QStringLiteral("Track"));
}
qint32 TPMKAudioFile::TotalTrack() const {
  return NumberRule(&TPMKAudioFileAbstractPropertyGetter::GetTotalTrack, -1, false);
}
qint32 TPMKAudioFile::CurrentCD() const {
  return NumberRule(&TPMKAudioFileAbstractPropertyGetter::GetCurrentCD, -1, false);
}
qint32 TPMKAudioFile::TotalCD() const { return NumberRule(&TPMKAudioFileAbstractPropertyGetter::GetTotalCD, -1, false); }
qint32 TPMKAudioFile::Quality() const { return NumberRule(&TPMKAudioFileAbstractPropertyGetter::GetQuality, 0, false); }
qint32 TPMKAudioFile::ReleaseType() const {
  return NumberRule(&TPMKAudioFileAbstractPropertyGetter::GetReleaseType, 0, false);
}
qint32 TPMKAudioFile::Obscure() const {
  const qint32 V = NumberRule(&TPMKAudioFileAbstractPropertyGetter::GetObscure, 0, true);
  return V < 0 || V >= 256 ? 0 : V;
}
qint32 TPMKAudioFile::Rating() const {
  const qint32 V = NumberRule(&TPMKAudioFileAbstractPropertyGetter::GetRating, 0, true);
  return V < 0 || V >= 256 ? 0 : TPMKAudioFileID3v2TagClass::SnapRating(V);
}

void TPMKAudioFile::SetCurrentTrack(qint32 AValue) { WriteTrackPart("TRCK", true, AValue); }
void TPMKAudioFile::SetTotalTrack(qint32 AValue) { WriteTrackPart("TRCK", false, AValue); }
void TPMKAudioFile::SetCurrentCD(qint32 AValue) { WriteTrackPart("TPOS", true, AValue); }
void TPMKAudioFile::SetTotalCD(qint32 AValue) { WriteTrackPart("TPOS", false, AValue); }
void TPMKAudioFile::SetObscure(qint32 AValue) { AddTXXXItemToID3v2List(QStringLiteral("Obscure"), AValue); }
void TPMKAudioFile::SetReleaseType(qint32 AValue) { AddTXXXItemToID3v2List(QStringLiteral("ReleaseType"), AValue); }

void TPMKAudioFile::SetQuality(qint32 AValue) {
  static const char *const Names[] = {"", "Poor copy", "Fair copy", "Good copy", "Very good copy", "Excellent copy"};
  const int Ordinal = AValue & 0x7F;
  WriteCOMM(QStringLiteral("Songs-DB_Preference"),
            Ordinal >= 1 && Ordinal <= 5 ? QString::fromLatin1(Names[Ordinal]) : QString());
}

void TPMKAudioFile::SetRating(qint32 AValue) {
  const quint8 Byte = quint8(qBound(0, AValue, 255));
  TID3v2TagIterator *It = ID3v2Iterator();
  if (TPMKID3v2POPMField *P = It->FindPOPMFrame(QStringLiteral("Default")))
    P->SetRating(Byte);
  else
    FID3v2Tag->AddTagItem(std::make_unique<TPMKID3v2POPMField>("Default", Byte));
  FID3v2Tag->DeleteMorvatRatingTXXX();
  FID3v2Tag->ConvertRatingToMMJB();
  if (AValue != 0)
    return;
  for (int I = 0; I < It->POPMCount(); ++I)
    It->POPM(I)->SetRating(0);
  if (const TPMKID3v2CommentField *C = It->FindCOMMFrame(QStringLiteral("MusicMatch_Preference"))) {
    const QString W = C->Content().toUpper();
    for (const char *Word : {"EXCELLENT", "VERY GOOD", "GOOD", "FAIR", "POOR", "BAD TASTE"})
      if (W == QLatin1String(Word)) {
        FID3v2Tag->DeleteMMJBRating();
        break;
      }
  }
}

TPMKFeaturedArtistRecord TPMKAudioFile::FeaturedArtist() const {
  TPMKFeaturedArtistRecord R;
  TPMKAudioFileHelper::SpiltFeaturedArtistString(FeaturedArtistText(), R.Command, R.Artist);
  return R;
}

void TPMKAudioFile::SetFeaturedArtist(const TPMKFeaturedArtistRecord &AValue) {
  SetFeaturedArtistText(TPMKAudioFileHelper::CompactFeaturedArtistString(AValue));
}

// ---------------------------------------------------------------- derived

bool TPMKAudioFile::HasPictures() const { return ID3v2Iterator()->APICCount() > 0; }
bool TPMKAudioFile::HasMultipleComments() const { return ID3v2Iterator()->NumberOfNativeComments() > 0; }
bool TPMKAudioFile::IsCover() const {
  return !OriginalTitle().isEmpty() || !OriginalArtist().isEmpty() || !OriginalLyricist().isEmpty() ||
         OriginalRecordingDate().Year > 0;
}
bool TPMKAudioFile::HasConvertedMultipleArtists() const { return FID3v2Tag->HasConvertedMultipleArtists(); }
bool TPMKAudioFile::OldFeaturedArtistConverted() const { return FID3v2Tag->FeaturedArtistConverted(); }

double TPMKAudioFile::ReplayValue(const char *AName) const {
  const QString Name = QLatin1String(AName);
  QString Text;
  if (FActiveFileType == T::aftOGG || FActiveFileType == T::aftFLAC) {
    Text = FVorbisTag->GetContentByKey(Name);
  } else {
    if (FID3v2Tag->Exists())
      if (const TPMKID3v2TXXXWXXXField *F = ID3v2Iterator()->FindTXXXFrame(Name))
        Text = F->Content();
    if (Text.isEmpty() && FAPEv2Tag->Exists())
      Text = FAPEv2Tag->GetContentByKey(Name);
  }
  if (Text.isEmpty())
    return 0.0;
  Text.remove(QLatin1String(" dB"));
  bool Ok = false;
  const double V = TPMKTagText::Trim(Text).toDouble(&Ok);
  return !Ok || V > 100 ? 1.0 : V;
}

double TPMKAudioFile::ReplayTrackGain() const { return ReplayValue("REPLAYGAIN_TRACK_GAIN"); }
double TPMKAudioFile::ReplayAlbumGain() const { return ReplayValue("REPLAYGAIN_ALBUM_GAIN"); }
double TPMKAudioFile::ReplayTrackPeak() const { return ReplayValue("REPLAYGAIN_TRACK_PEAK"); }
double TPMKAudioFile::ReplayAlbumPeak() const { return ReplayValue("REPLAYGAIN_ALBUM_PEAK"); }

bool TPMKAudioFile::ID3v2TrackGain() const {
  return FID3v2Tag->Exists() && ID3v2Iterator()->FindTXXXFrame(QStringLiteral("REPLAYGAIN_TRACK_GAIN"));
}
bool TPMKAudioFile::ID3v2AlbumGain() const {
  return FID3v2Tag->Exists() && ID3v2Iterator()->FindTXXXFrame(QStringLiteral("REPLAYGAIN_ALBUM_GAIN"));
}
bool TPMKAudioFile::ID3v2TrackPeak() const {
  return FID3v2Tag->Exists() && ID3v2Iterator()->FindTXXXFrame(QStringLiteral("REPLAYGAIN_TRACK_PEAK"));
}
bool TPMKAudioFile::ID3v2AlbumPeak() const {
  return FID3v2Tag->Exists() && ID3v2Iterator()->FindTXXXFrame(QStringLiteral("REPLAYGAIN_ALBUM_PEAK"));
}

QString TPMKAudioFile::OptimalAlbumSortOrder() const {
  const QString S = AlbumSortOrder();
  return S.isEmpty() ? Album() : S;
}
QString TPMKAudioFile::OptimalArtistSortOrder() const {
  const QString S = ArtistSortOrder();
  return S.isEmpty() ? Artist() : S;
}
QString TPMKAudioFile::OptimalTitleSortOrder() const {
  const QString S = TitleSortOrder();
  return S.isEmpty() ? Title() : S;
}
QString TPMKAudioFile::OptimalAlbumArtist() const {
  const QString S = AlbumArtist();
  return S.isEmpty() ? Artist() : S;
}

QString TPMKAudioFile::GetOptimalDigitText(qint32 ADigit) { return ADigit > 0 ? QString::number(ADigit) : QString(); }

int TPMKAudioFile::GetOptimalArtistPictureID() const {
  const TID3v2TagIterator *It = ID3v2Iterator();
  if (It->APICCount() == 0)
    return -1;
  for (const int Type : {8, 7, 9, 10, 11, 12}) {
    const int I = It->FindAPICIndexForType(Type);
    if (I >= 0)
      return I;
  }
  return -1;
}

QString TPMKAudioFile::GetFirstNativeComment() const {
  const TID3v2TagIterator *It = ID3v2Iterator();
  for (int I = 0; I < It->COMMCount(); ++I)
    if (It->COMM(I)->IsNative()) {
      QString C = It->COMM(I)->Content();
      return C.replace(QLatin1String("\r\n"), QLatin1String(" "));
    }
  return {};
}

QString TPMKAudioFile::iTunesTSO2() const { return FID3v2Tag->iTunesTSO2(); }
void TPMKAudioFile::SetiTunesTSO2(const QString &AContent) { WriteTextFrame("TSO2", AContent); }

void TPMKAudioFile::UpdatePCNT(qint64 AValue) {
  if (!FID3v2Tag->Exists())
    CopyID3v1ToID3v2(true);
  FID3v2Tag->SetPCNT(AValue);
}

void TPMKAudioFile::ClearComments(bool ANativeOnly) {
  FID3v2Tag->ClearComments(ANativeOnly);
  FID3v2Tag->DeleteMorvatComment();
}
void TPMKAudioFile::ClearPictures() { FID3v2Tag->ClearPictures(); }
void TPMKAudioFile::ClearTXXX() { FID3v2Tag->ClearTXXX(); }
void TPMKAudioFile::ClearPRIV() { FID3v2Tag->ClearPRIV(); }
void TPMKAudioFile::ClearPCNT() { FID3v2Tag->ClearPCNT(); }
void TPMKAudioFile::ClearID3v1Comment() { FID3v1Tag->SetContentByKey(QStringLiteral("Comment"), QString()); }
void TPMKAudioFile::ClearID3v1Track() { FID3v1Tag->SetContentByKeyAsInteger(QStringLiteral("Track"), 0); }

void TPMKAudioFile::ClearExternalIDTags() {
  SetAcoustID_ID(QString());
  SetAcoustID_Fingerprint(QString());
  for (const char *D : {"MUSICMAGIC DATA", "MUSICMAGIC FINGERPRINT"})
    if (TPMKID3v2TXXXWXXXField *F = ID3v2Iterator()->FindTXXXFrame(QLatin1String(D)))
      F->SetContent(QString());
}
