/*
 * Provides the audio file's field getters and setters on top of its contained tags. Each getter
 * walks one source order from the active row (TextOrder, NumberOrder or DateOrder) through
 * ForEachGetter, and the first source that gives a non-empty value wins. The combined
 * ID3v2ThenAPEv2 entry expands into two sources, and FGiveAPE2Priority decides their order. Most
 * setters write only into ID3v2 frames, updating the first matching frame or appending a new one.
 * Macro lists expand into the per-field pairs, and a tail of derived queries is built from those
 * fields.
 */
#include "PMKAudioFileUnit.h"

#include "PMKAudioFileID3v2PropertyGetterUnit.h"
#include "PMKClassHelperUnit.h"
#include "PMKTagTextUnit.h"

namespace {

// Restriction levels passed to TextRule. Because the check is ">=", 1 skips only the WAVE source,
// 2 skips both WAVE and M4A, and 0 skips neither.
constexpr int RestrictNoWave = 1;
constexpr int RestrictNoWaveM4A = 2;

// Description of the COMM frame that the custom-field setters update only when it already exists.
// For example, 3 gives "Songs-DB_Custom3".
QString CustomComment(int ANumber) { return QStringLiteral("Songs-DB_Custom%1").arg(ANumber); }
// Description of the TXXX frame that the custom-field setters always write, numbered the same way
// as CustomComment.
QString CustomTXXX(int ANumber) { return QStringLiteral("#Morvat Custom Field %1").arg(ANumber); }

} // namespace

// ---------------------------------------------------------------- priority

template <typename TVisit>
void TPMKAudioFile::ForEachGetter(std::span<const TPMKTagSource> AOrder, TVisit AVisit) const {
  // Calls AVisit once per source and returns as soon as it yields true, so the first hit wins and
  // later sources are never asked.
  for (const TPMKTagSource S : AOrder) {
    if (S != TPMKTagSource::ID3v2ThenAPEv2) {
      if (AVisit(S))
        return;
      continue;
    }
    // Expands the combined entry into two visits. With FGiveAPE2Priority set, the order {M4A,
    // ID3v2ThenAPEv2} visits M4A, then APEv2, then ID3v2.
    const TPMKTagSource First = FGiveAPE2Priority ? TPMKTagSource::APEv2 : TPMKTagSource::ID3v2;
    const TPMKTagSource Second = FGiveAPE2Priority ? TPMKTagSource::ID3v2 : TPMKTagSource::APEv2;
    if (AVisit(First) || AVisit(Second))
      return;
  }
}

// Returns null for Lyrics3 and ID3v1, and for any source that FTags.Tag does not return. Every
// caller treats null as "skip this source and go on".
TPMKAudioFileAbstractPropertyGetter *TPMKAudioFile::Getter(TPMKTagSource ASource) const {
  // Lyrics3v2 and ID3v1 are asked by key, not through a getter.
  if (ASource == TPMKTagSource::Lyrics3 || ASource == TPMKTagSource::ID3v1)
    return nullptr;
  // A null Tag here also yields null, so an absent tag kind is skipped rather than dereferenced.
  const TPMKAbstractTagClass *Tag = FTags.Tag(ASource);
  return Tag ? Tag->PropertyGetter() : nullptr;
}

// Lyrics3 and ID3v1 are read by key, and only when the caller passes a non-null key. A null key
// means the field is never looked up in that tag. The result is the trimmed first non-empty value,
// or an empty string.
QString TPMKAudioFile::TextRule(TGetterText AGet, const char *ALyrics3Key, const char *AID3v1Key,
                                int ARestriction) const {
  QString Found;
  try {
    // Text fields always follow TextOrder. Numbers, custom fields and dates each use their own
    // order instead.
    ForEachGetter(FActiveRow->TextOrder, [&](TPMKTagSource S) {
      QString V;
      if (S == TPMKTagSource::Lyrics3) {
        if (ALyrics3Key)
          V = FTags.Lyrics3->GetContentByKey(QLatin1String(ALyrics3Key));
      } else if (S == TPMKTagSource::ID3v1) {
        if (AID3v1Key)
          V = FTags.ID3v1->GetContentByKey(QLatin1String(AID3v1Key));
      } else if ((S == TPMKTagSource::WAVE && ARestriction >= RestrictNoWave) ||
                 (S == TPMKTagSource::M4A && ARestriction >= RestrictNoWaveM4A)) {
        // A restricted source is skipped exactly like an empty one, so the walk continues with the
        // next source.
        return false;
      } else if (TPMKAudioFileAbstractPropertyGetter *G = Getter(S)) {
        V = (G->*AGet)();
      }
      // An empty value counts as absent and keeps the search going.
      if (V.isEmpty())
        return false;
      Found = TPMKTagText::Trim(V);
      return true;
    });
  } catch (const std::exception &) {
    // Any std::exception thrown by a getter or key lookup ends the walk and yields an empty
    // string.
    return {};
  }
  return Found;
}

// AAbsent is both the default result and the "not set" marker. With ANonPositiveAbsent, every
// value <= 0 is skipped instead. Example: CurrentTrack passes -1, so a source returning 0 is
// accepted. Rating passes 0 with true, so -3 is skipped.
qint32 TPMKAudioFile::NumberRule(TGetterNumber AGet, qint32 AAbsent, bool ANonPositiveAbsent) const {
  qint32 Found = AAbsent;
  ForEachGetter(FActiveRow->NumberOrder, [&](TPMKTagSource S) {
    TPMKAudioFileAbstractPropertyGetter *G = Getter(S);
    if (!G)
      return false;
    const qint32 V = (G->*AGet)();
    if (ANonPositiveAbsent ? V <= 0 : V == AAbsent)
      return false;
    Found = V;
    return true;
  });
  return Found;
}

// Walks NumberOrder rather than TextOrder and does not trim the result. Lyrics3 and ID3v1 are
// never consulted, because Getter returns null for them.
QString TPMKAudioFile::CustomRule(TGetterText AGet) const {
  QString Found;
  ForEachGetter(FActiveRow->NumberOrder, [&](TPMKTagSource S) {
    TPMKAudioFileAbstractPropertyGetter *G = Getter(S);
    if (!G)
      return false;
    Found = (G->*AGet)();
    // Stops at the first non-empty value. If every source is empty, the result is the empty value
    // from the last visit.
    return !Found.isEmpty();
  });
  return Found;
}

// Yields a default-constructed record when GetDateIsEmpty holds for every source's date.
TPMKAudioFileDateRecord TPMKAudioFile::DateRule(TGetterDate AGet) const {
  TPMKAudioFileDateRecord Found;
  ForEachGetter(FActiveRow->DateOrder, [&](TPMKTagSource S) {
    TPMKAudioFileAbstractPropertyGetter *G = Getter(S);
    if (!G)
      return false;
    const TPMKAudioFileDateRecord V = (G->*AGet)();
    if (TPMKAudioFileHelper::GetDateIsEmpty(V))
      return false;
    Found = V;
    return true;
  });
  return Found;
}

// ---------------------------------------------------------------- frame writers

void TPMKAudioFile::WriteTextFrame(const QByteArray &AKey, const QString &AValue) {
  // Updates the first frame with AKey or appends a new one. An empty AValue is stored as empty
  // content; the frame is not removed.
  TPMKID3v2TextField *First = FTags.ID3v2->TextFrame(AKey);
  if (!First) {
    FTags.ID3v2->AddTagItem(std::make_unique<TPMKID3v2TextField>(AKey, AValue));
    return;
  }
  // The loop re-queries TextFrameAfter on each pass, so it ends only when First is the sole frame
  // with this key.
  First->SetContent(AValue);
  // A second frame of the same field would keep showing the old value in other programs.
  for (const TPMKID3v2TextField *Other = nullptr; (Other = FTags.ID3v2->TextFrameAfter(First)) != nullptr;)
    FTags.ID3v2->DeleteField(Other);
}

void TPMKAudioFile::WriteStandardComment(const QString &AValue) {
  // The comment frame every other program shows: empty description, language "eng".
  TPMKID3v2CommentField *F = ID3v2Iterator()->FindCOMMFrame(QString());
  if (!F) {
    FTags.ID3v2->AddTagItem(std::make_unique<TPMKID3v2CommentField>("eng", QString(), AValue));
    return;
  }
  // An existing frame found by its empty description may carry another language, so the language
  // is reset to "eng" as well.
  F->SetLanguage("eng");
  F->SetContent(AValue);
}

// Keys match case-insensitively, but a frame is reused only if it is a TPMKID3v2WebField. The URL
// is stored as Latin-1, so characters outside that set are not kept.
void TPMKAudioFile::WriteURLFrame(const QByteArray &AKey, const QString &AValue) {
  for (const auto &F : FTags.ID3v2->TagList())
    if (F->Key().compare(AKey, Qt::CaseInsensitive) == 0)
      if (auto *W = dynamic_cast<TPMKID3v2WebField *>(F.get())) {
        W->SetURL(AValue.toLatin1());
        return;
      }
  auto W = std::make_unique<TPMKID3v2WebField>(AKey);
  W->SetURL(AValue.toLatin1());
  FTags.ID3v2->AddTagItem(std::move(W));
}

void TPMKAudioFile::AddTXXXItemToID3v2List(const QString &ADescription, const QString &AValue) {
  // Sets the content of the TXXX frame that EnsureTXXXFrame returns for ADescription. An empty
  // AValue is written as empty content rather than deleting the frame.
  FTags.ID3v2->EnsureTXXXFrame(ADescription)->SetContent(AValue);
}

void TPMKAudioFile::AddTXXXItemToID3v2List(const QString &ADescription, qint32 AValue) {
  // Zero means "unset" and deletes the matching TXXX frame. Example: SetObscure(0) removes the
  // "Obscure" frame, while 7 writes the text "7".
  if (AValue == 0) {
    if (TPMKID3v2TXXXWXXXField *F = ID3v2Iterator()->FindTXXXFrame(ADescription))
      FTags.ID3v2->DeleteField(F);
    return;
  }
  AddTXXXItemToID3v2List(ADescription, QString::number(AValue));
}

void TPMKAudioFile::AddUFIDItemToID3v2List(const QString &ADescription, const QString &AValue) {
  // UFID frames are matched by owner ID, so each owner holds at most the one frame this method
  // touches.
  if (TPMKID3v2UFIDField *F = ID3v2Iterator()->FindUFIDFrame(ADescription)) {
    F->SetContent(AValue);
    return;
  }
  auto U = std::make_unique<TPMKID3v2UFIDField>("UFID");
  U->SetOwnerID(ADescription);
  U->SetContent(AValue);
  FTags.ID3v2->AddTagItem(std::move(U));
}

void TPMKAudioFile::AddCOMMItemToID3v2List(const QString &ADescription, const QString &AValue) {
  // Plain alias of WriteCOMM, kept under the list-style name.
  WriteCOMM(ADescription, AValue);
}

// A new frame gets language "ENG" in upper case, unlike WriteStandardComment's "eng". An existing
// frame keeps its language.
void TPMKAudioFile::WriteCOMM(const QString &ADescription, const QString &AValue) {
  if (TPMKID3v2CommentField *F = ID3v2Iterator()->FindCOMMFrame(ADescription))
    F->SetContent(AValue);
  else
    FTags.ID3v2->AddTagItem(std::make_unique<TPMKID3v2CommentField>("ENG", ADescription, AValue));
}

void TPMKAudioFile::WriteUSLT(const QString &AValue) {
  // Only the first USLT frame is ever updated; any further USLT frames stay untouched.
  if (ID3v2Iterator()->USLTCount() > 0) {
    ID3v2Iterator()->USLT(0)->SetContent(AValue);
    return;
  }
  auto U = std::make_unique<TPMKID3v2USLTField>("USLT");
  U->SetLanguage("ENG");
  U->SetDescription(QStringLiteral("Unsynchronized Lyrics"));
  U->SetContent(AValue);
  FTags.ID3v2->AddTagItem(std::move(U));
}

// Reads the existing frame through SplitTrackIntoParts, replaces one part and writes the record
// back. Setting the total therefore keeps the current part. Example: TRCK holding 3 of 12, then
// SetTotalTrack(14), keeps 3 and stores 14. A missing frame starts from a default record.
void TPMKAudioFile::WriteTrackPart(const QByteArray &AKey, bool ACurrent, qint32 AValue) {
  TPMKID3v2TextField *F = FTags.ID3v2->TextFrame(AKey);
  TPMKAudioFileTrackRecord R = F ? TPMKAudioFileHelper::SplitTrackIntoParts(F->Content()) : TPMKAudioFileTrackRecord{};
  (ACurrent ? R.Current : R.Total) = AValue;
  // An absent part is never written as "-1" on its own: the frame is then emptied.
  WriteTextFrame(AKey, TPMKAudioFileHelper::TrackItemToString(R));
}

void TPMKAudioFile::AddAPICItemToID3v2List(quint8 AType, const QString &ADescription, const QString &AFilename) {
  // An APIC frame is reused only when both the type and the description match. Otherwise a new
  // frame is added, so one type can hold several descriptions.
  const int I = ID3v2Iterator()->FindAPICIndexByTypeAndDescription(AType, ADescription);
  if (I >= 0) {
    TPMKID3v2AttachedPictureField *P = ID3v2Iterator()->APIC(I);
    P->SetPictureType(AType);
    P->SetDescription(ADescription);
    // The picture data is reloaded from AFilename even when the frame already exists.
    P->LoadPictureFromFile(AFilename);
    return;
  }
  auto P = std::make_unique<TPMKID3v2AttachedPictureField>();
  P->SetPictureType(AType);
  P->SetDescription(ADescription);
  P->LoadPictureFromFile(AFilename);
  FTags.ID3v2->AddTagItem(std::move(P));
}

// ---------------------------------------------------------------- text fields

namespace {
// Selects which writer a macro-built setter uses. Kind is fixed per expansion, so only one switch
// case is ever live in each setter.
enum class TFrameKind { Text, URL, TXXX, COMM, USLT, Lines, MusicBrainz, Comment };
} // namespace

// Each expansion defines a getter through TextRule with the given Lyrics3 key, ID3v1 key and
// restriction, plus a setter chosen by Kind. Lines replaces CRLF with NUL separators. Comment
// writes both a TXXX frame and the standard comment. MusicBrainz writes a UFID frame under
// MusicBrainzOwner and a TXXX frame.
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
// Expands once for every entry of SW_PMK_TEXT_FIELDS.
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
  // Dates come from getters only; there is no ID3v1 fallback here, unlike ReleaseDate.
  return DateRule(&TPMKAudioFileAbstractPropertyGetter::GetRecordingDate);
}
TPMKAudioFileDateRecord TPMKAudioFile::OriginalRecordingDate() const {
  return DateRule(&TPMKAudioFileAbstractPropertyGetter::GetOriginalRecordingDate);
}
TPMKAudioFileDateRecord TPMKAudioFile::TaggingTime() const {
  return DateRule(&TPMKAudioFileAbstractPropertyGetter::GetTaggingTime);
}
TPMKAudioFileDateRecord TPMKAudioFile::ReleaseDate() const {
  // When every getter is empty, ReleaseDate falls back to the ID3v1 "Year" text, parsed by
  // GetDateItem.
  const TPMKAudioFileDateRecord D = DateRule(&TPMKAudioFileAbstractPropertyGetter::GetReleaseDate);
  if (!TPMKAudioFileHelper::GetDateIsEmpty(D))
    return D;
  return TPMKAudioFileHelper::GetDateItem(FTags.ID3v1->GetContentByKey(QStringLiteral("Year")));
}

// ---------------------------------------------------------------- numbers

qint32 TPMKAudioFile::CurrentTrack() const {
  // -1 marks a missing track, so 0 from a getter is kept. Only -1 falls through to the ID3v1
  // "Track" integer.
  const qint32 V = NumberRule(&TPMKAudioFileAbstractPropertyGetter::GetCurrentTrack, -1, false);
  if (V != -1)
    return V;
  return FTags.ID3v1->GetContentByKeyAsInteger(QStringLiteral("Track"));
}
qint32 TPMKAudioFile::TotalTrack() const {
  // Totals and CD numbers have no ID3v1 fallback and return -1 when absent.
  return NumberRule(&TPMKAudioFileAbstractPropertyGetter::GetTotalTrack, -1, false);
}
qint32 TPMKAudioFile::CurrentCD() const {
  return NumberRule(&TPMKAudioFileAbstractPropertyGetter::GetCurrentCD, -1, false);
}
qint32 TPMKAudioFile::TotalCD() const { return NumberRule(&TPMKAudioFileAbstractPropertyGetter::GetTotalCD, -1, false); }
// Quality and ReleaseType treat 0 as absent and return 0 when no source has a value.
qint32 TPMKAudioFile::Quality() const { return NumberRule(&TPMKAudioFileAbstractPropertyGetter::GetQuality, 0, false); }
qint32 TPMKAudioFile::ReleaseType() const {
  return NumberRule(&TPMKAudioFileAbstractPropertyGetter::GetReleaseType, 0, false);
}
qint32 TPMKAudioFile::Obscure() const {
  // Non-positive values are skipped while searching. A result outside 0..255 becomes 0, so 300
  // gives 0.
  const qint32 V = NumberRule(&TPMKAudioFileAbstractPropertyGetter::GetObscure, 0, true);
  return V < 0 || V >= 256 ? 0 : V;
}
qint32 TPMKAudioFile::Rating() const {
  const qint32 V = NumberRule(&TPMKAudioFileAbstractPropertyGetter::GetRating, 0, true);
  // An in-range rating is passed through SnapRating before it is returned; out-of-range values
  // give 0.
  return V < 0 || V >= 256 ? 0 : TPMKAudioFileID3v2TagClass::SnapRating(V);
}

// Each track or CD setter changes one half of TRCK or TPOS through WriteTrackPart.
void TPMKAudioFile::SetCurrentTrack(qint32 AValue) { WriteTrackPart("TRCK", true, AValue); }
void TPMKAudioFile::SetTotalTrack(qint32 AValue) { WriteTrackPart("TRCK", false, AValue); }
void TPMKAudioFile::SetCurrentCD(qint32 AValue) { WriteTrackPart("TPOS", true, AValue); }
void TPMKAudioFile::SetTotalCD(qint32 AValue) { WriteTrackPart("TPOS", false, AValue); }
// Passing 0 deletes the TXXX frame through the integer overload.
void TPMKAudioFile::SetObscure(qint32 AValue) { AddTXXXItemToID3v2List(QStringLiteral("Obscure"), AValue); }
void TPMKAudioFile::SetReleaseType(qint32 AValue) { AddTXXXItemToID3v2List(QStringLiteral("ReleaseType"), AValue); }

void TPMKAudioFile::SetQuality(qint32 AValue) {
  // Only the low 7 bits are used. 0x83 gives ordinal 3, "Good copy". Ordinals 0 and 6..127 write
  // empty content, which still creates the COMM frame if it is absent.
  static const char *const Names[] = {"", "Poor copy", "Fair copy", "Good copy", "Very good copy", "Excellent copy"};
  const int Ordinal = AValue & 0x7F;
  WriteCOMM(QStringLiteral("Songs-DB_Preference"),
            Ordinal >= 1 && Ordinal <= 5 ? QString::fromLatin1(Names[Ordinal]) : QString());
}

void TPMKAudioFile::SetRating(qint32 AValue) {
  // Clamped to a byte before storing, so 300 becomes 255 and -5 becomes 0.
  const quint8 Byte = quint8(qBound(0, AValue, 255));
  TID3v2TagIterator *It = ID3v2Iterator();
  // The POPM frame "Default" is updated or added first. DeleteMorvatRatingTXXX and
  // ConvertRatingToMMJB then run for every value.
  if (TPMKID3v2POPMField *P = It->FindPOPMFrame(QStringLiteral("Default")))
    P->SetRating(Byte);
  else
    FTags.ID3v2->AddTagItem(std::make_unique<TPMKID3v2POPMField>("Default", Byte));
  FTags.ID3v2->DeleteMorvatRatingTXXX();
  FTags.ID3v2->ConvertRatingToMMJB();
  // Nonzero values stop here. Zero also sets every POPM frame, not only "Default", to 0.
  if (AValue != 0)
    return;
  for (int I = 0; I < It->POPMCount(); ++I)
    It->POPM(I)->SetRating(0);
  if (const TPMKID3v2CommentField *C = It->FindCOMMFrame(QStringLiteral("MusicMatch_Preference"))) {
    // The word check ignores case because of toUpper. Only an exact match with one of the listed
    // words runs DeleteMMJBRating.
    const QString W = C->Content().toUpper();
    for (const char *Word : {"EXCELLENT", "VERY GOOD", "GOOD", "FAIR", "POOR", "BAD TASTE"})
      if (W == QLatin1String(Word)) {
        FTags.ID3v2->DeleteMMJBRating();
        break;
      }
  }
}

// The featured-artist text is split into Command and Artist. SetFeaturedArtist compacts the two
// parts back into one string.
TPMKFeaturedArtistRecord TPMKAudioFile::FeaturedArtist() const {
  TPMKFeaturedArtistRecord R;
  TPMKAudioFileHelper::SpiltFeaturedArtistString(FeaturedArtistText(), R.Command, R.Artist);
  return R;
}

void TPMKAudioFile::SetFeaturedArtist(const TPMKFeaturedArtistRecord &AValue) {
  SetFeaturedArtistText(TPMKAudioFileHelper::CompactFeaturedArtistString(AValue));
}

// ---------------------------------------------------------------- derived

bool TPMKAudioFile::HasPictures() const {
  // Checks four tag kinds. Vorbis is asked for pictures only when that tag exists.
  return ID3v2Iterator()->APICCount() > 0 || (FTags.Vorbis->Exists() && FTags.Vorbis->HasPictures()) ||
         FTags.M4A->M4AIterator()->APICCount() > 0 || FTags.ASF->WMAIterator()->APICCount() > 0;
}
bool TPMKAudioFile::HasMultipleComments() const { return ID3v2Iterator()->NumberOfNativeComments() > 0; }
bool TPMKAudioFile::IsCover() const {
  // A file counts as a cover if any original text field is set or the original recording year is
  // above 0.
  return !OriginalTitle().isEmpty() || !OriginalArtist().isEmpty() || !OriginalLyricist().isEmpty() ||
         OriginalRecordingDate().Year > 0;
}
bool TPMKAudioFile::HasConvertedMultipleArtists() const { return FTags.ID3v2->HasConvertedMultipleArtists(); }
bool TPMKAudioFile::OldFeaturedArtistConverted() const { return FTags.ID3v2->FeaturedArtistConverted(); }

QString TPMKAudioFile::ReplayText(const QString &AName) const {
  // When the active row's own tag is Vorbis comments, only Vorbis is consulted. Otherwise the
  // ID3v2 TXXX frame is read first, then APEv2 when that text is empty.
  if (FActiveRow->OwnTag == &TContainedTags::VorbisComments)
    return FTags.Vorbis->GetContentByKey(AName);
  QString Text;
  if (FTags.ID3v2->Exists())
    if (const TPMKID3v2TXXXWXXXField *F = ID3v2Iterator()->FindTXXXFrame(AName))
      Text = F->Content();
  if (Text.isEmpty() && FTags.APEv2->Exists())
    Text = FTags.APEv2->GetContentByKey(AName);
  return Text;
}

// Empty text gives 0.0. Otherwise " dB" is removed and the rest trimmed and parsed: "-6.5 dB"
// gives -6.5, while unparsable text or anything above 100 gives 1.0.
double TPMKAudioFile::ReplayValue(const char *AName) const {
  QString Text = ReplayText(QLatin1String(AName));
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
  // Reports only whether the frame is present, whatever its content.
  return FTags.ID3v2->Exists() && ID3v2Iterator()->FindTXXXFrame(QStringLiteral("REPLAYGAIN_TRACK_GAIN"));
}
bool TPMKAudioFile::ID3v2AlbumGain() const {
  return FTags.ID3v2->Exists() && ID3v2Iterator()->FindTXXXFrame(QStringLiteral("REPLAYGAIN_ALBUM_GAIN"));
}
bool TPMKAudioFile::ID3v2TrackPeak() const {
  return FTags.ID3v2->Exists() && ID3v2Iterator()->FindTXXXFrame(QStringLiteral("REPLAYGAIN_TRACK_PEAK"));
}
bool TPMKAudioFile::ID3v2AlbumPeak() const {
  return FTags.ID3v2->Exists() && ID3v2Iterator()->FindTXXXFrame(QStringLiteral("REPLAYGAIN_ALBUM_PEAK"));
}

QString TPMKAudioFile::OptimalAlbumSortOrder() const {
  // Each Optimal getter falls back to the plain field when the preferred one is empty.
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

// Non-positive numbers give an empty string: 0 gives "", 5 gives "5".
QString TPMKAudioFile::GetOptimalDigitText(qint32 ADigit) { return ADigit > 0 ? QString::number(ADigit) : QString(); }

// Returns the APIC index of the first type found, in the fixed order 8, 7, 9, 10, 11, 12, or -1
// when none is found.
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

// Combines title, subtitle and remix through GetTitleString.
QString TPMKAudioFile::ListTitle() const { return TPMKClassHelper::GetTitleString(Title(), SubTitle(), Remix()); }

// Returns the first native COMM frame's content with each CRLF turned into a space, or empty when
// there is none.
QString TPMKAudioFile::GetFirstNativeComment() const {
  const TID3v2TagIterator *It = ID3v2Iterator();
  for (int I = 0; I < It->COMMCount(); ++I)
    if (It->COMM(I)->IsNative()) {
      QString C = It->COMM(I)->Content();
      return C.replace(QLatin1String("\r\n"), QLatin1String(" "));
    }
  return {};
}

QString TPMKAudioFile::iTunesTSO2() const { return FTags.ID3v2->iTunesTSO2(); }
void TPMKAudioFile::SetiTunesTSO2(const QString &AContent) { WriteTextFrame("TSO2", AContent); }

void TPMKAudioFile::UpdatePCNT(qint64 AValue) {
  // Without an ID3v2 tag, the ID3v1 data is copied over first, so the counter is set inside a
  // populated ID3v2 tag.
  if (!FTags.ID3v2->Exists())
    CopyID3v1ToID3v2(true);
  FTags.ID3v2->SetPCNT(AValue);
}

// DeleteMorvatComment runs whatever ANativeOnly is.
void TPMKAudioFile::ClearComments(bool ANativeOnly) {
  FTags.ID3v2->ClearComments(ANativeOnly);
  FTags.ID3v2->DeleteMorvatComment();
}
void TPMKAudioFile::ClearPictures() { FTags.ID3v2->ClearPictures(); }
void TPMKAudioFile::ClearTXXX() { FTags.ID3v2->ClearTXXX(); }
void TPMKAudioFile::ClearPRIV() { FTags.ID3v2->ClearPRIV(); }
void TPMKAudioFile::ClearPCNT() { FTags.ID3v2->ClearPCNT(); }
void TPMKAudioFile::ClearID3v1Comment() { FTags.ID3v1->SetContentByKey(QStringLiteral("Comment"), QString()); }
// The ID3v1 track is reset by writing 0, not by removing a field.
void TPMKAudioFile::ClearID3v1Track() { FTags.ID3v1->SetContentByKeyAsInteger(QStringLiteral("Track"), 0); }

// The AcoustID fields are cleared through their setters. The two listed TXXX frames are emptied
// rather than deleted, and only when they are present.
void TPMKAudioFile::ClearExternalIDTags() {
  SetAcoustID_ID(QString());
  SetAcoustID_Fingerprint(QString());
  for (const char *D : {"MUSICMAGIC DATA", "MUSICMAGIC FINGERPRINT"})
    if (TPMKID3v2TXXXWXXXField *F = ID3v2Iterator()->FindTXXXFrame(QLatin1String(D)))
      F->SetContent(QString());
}
