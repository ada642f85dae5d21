/*
 * Maps each common property to the ID3v2 data that can hold it, looking frames up through the tag
 * iterator. Small helpers fetch a text frame, a URL frame, a user text frame by description, or a
 * comment by description. Chain returns the first non-empty of several sources, so fallbacks read
 * left to right. Numeric and date properties parse those strings with shared helpers, while genre
 * and list frames are rewritten into display text.
 */
#include "PMKAudioFileID3v2PropertyGetterUnit.h"

#include "PMKAudioFileHelperUnit.h"
#include "PMKAudioFileID3v2TagUnit.h"
#include "PMKTagTextUnit.h"
#include "genre_class.h"

TPMKAudioFileID3v2PropertyGetter::TPMKAudioFileID3v2PropertyGetter(TID3v2TagIterator *AIterator)
    : TPMKAudioFileAbstractPropertyGetter(AIterator), FID3v2Iterator(AIterator) {}

// All sources are evaluated before the call, so later lookups still run even when an earlier one
// has a value.
QString TPMKAudioFileID3v2PropertyGetter::Chain(std::initializer_list<QString> ASources) {
  for (const QString &S : ASources)
    if (!S.isEmpty())
      return S;
  return {};
}

QString TPMKAudioFileID3v2PropertyGetter::Frame(const char *AKey) const {
  // With an empty tag no lookup is made.
  if (FID3v2Iterator->Count() == 0)
    return {};
  const TPMKAbstractTagField *F = FID3v2Iterator->GetIteratorItemByKey(QLatin1String(AKey));
  // The item found by key may be a plain text frame or a user text/URL frame. Any other type gives
  // empty text.
  if (const auto *T = dynamic_cast<const TPMKID3v2TextField *>(F))
    return T->Content();
  if (const auto *X = dynamic_cast<const TPMKID3v2TXXXWXXXField *>(F))
    return X->Content();
  return {};
}

QString TPMKAudioFileID3v2PropertyGetter::Url(const char *AKey) const {
  if (FID3v2Iterator->Count() == 0)
    return {};
  if (const auto *W = dynamic_cast<const TPMKID3v2WebField *>(FID3v2Iterator->GetIteratorItemByKey(QLatin1String(AKey))))
    return QString::fromLatin1(W->URL());
  return {};
}

QString TPMKAudioFileID3v2PropertyGetter::Txxx(const char *ADescription) const {
  const TPMKID3v2TXXXWXXXField *F = FID3v2Iterator->FindTXXXFrame(QLatin1String(ADescription));
  return F ? F->Content() : QString();
}

QString TPMKAudioFileID3v2PropertyGetter::Comm(const char *ADescription) const {
  const TPMKID3v2CommentField *F = FID3v2Iterator->FindCOMMFrame(QLatin1String(ADescription));
  return F ? F->Content() : QString();
}

QString TPMKAudioFileID3v2PropertyGetter::TxxxElseComm(const char *ADescription, const char *ACommDescription) const {
  // An existing user text frame wins even when empty.
  if (const TPMKID3v2TXXXWXXXField *F = FID3v2Iterator->FindTXXXFrame(QLatin1String(ADescription)))
    return F->Content();
  return Comm(ACommDescription);
}

QString TPMKAudioFileID3v2PropertyGetter::Custom(int ANumber) const {
  // Number 3 reads the user text whose description ends in "Custom Field 3", falling back to the
  // comment whose description ends in "Custom3".
  const QByteArray T = "#Morvat Custom Field " + QByteArray::number(ANumber);
  const QByteArray C = "Songs-DB_Custom" + QByteArray::number(ANumber);
  return Chain({Txxx(T.constData()), Comm(C.constData())});
}

QString TPMKAudioFileID3v2PropertyGetter::GetGenre() {
  const QString G = Frame("TCON");
  // A missing genre stays empty instead of going through translation.
  return G.isEmpty() ? QString() : TranslateGenre(G);
}

QString TPMKAudioFileID3v2PropertyGetter::GetLyrics() {
  // Only the first lyrics frame counts, and it wins even when its content is empty.
  if (FID3v2Iterator->USLTCount() > 0)
    return FID3v2Iterator->USLT(0)->Content();
  return Txxx("LYRICS");
}

qint32 TPMKAudioFileID3v2PropertyGetter::GetCurrentTrack() {
  // Current and Total both come from the helper's split of the same TRCK text; TPOS is split the
  // same way for discs.
  return TPMKAudioFileHelper::SplitTrackIntoParts(Frame("TRCK")).Current;
}

qint32 TPMKAudioFileID3v2PropertyGetter::GetTotalTrack() {
  return TPMKAudioFileHelper::SplitTrackIntoParts(Frame("TRCK")).Total;
}

qint32 TPMKAudioFileID3v2PropertyGetter::GetCurrentCD() {
  return TPMKAudioFileHelper::SplitTrackIntoParts(Frame("TPOS")).Current;
}

qint32 TPMKAudioFileID3v2PropertyGetter::GetTotalCD() {
  return TPMKAudioFileHelper::SplitTrackIntoParts(Frame("TPOS")).Total;
}

qint32 TPMKAudioFileID3v2PropertyGetter::GetRating() {
  // The raw rating of the first POPM frame, 0 to 255, unscaled.
  return FID3v2Iterator->POPMCount() > 0 ? FID3v2Iterator->POPM(0)->Rating() : 0;
}

qint32 TPMKAudioFileID3v2PropertyGetter::GetObscure() {
  // Non-numeric or missing text gives 0.
  return TPMKTagText::StrToIntDef(Chain({Txxx("Obscure"), Txxx("#Morvat Obscure")}), 0);
}

qint32 TPMKAudioFileID3v2PropertyGetter::GetReleaseType() {
  return TPMKTagText::StrToIntDef(
      Chain({Txxx("ReleaseType"), Txxx("#Morvat2 ReleaseType"), Txxx("M2_RELEASE_TYPE")}), 0);
}

qint32 TPMKAudioFileID3v2PropertyGetter::GetQuality() {
  const QString Q = Comm("Songs-DB_Preference");
  // The match is exact and case-sensitive: "Good copy" gives 3, and anything else gives 0.
  static const char *const Names[] = {"Poor copy", "Fair copy", "Good copy", "Very good copy", "Excellent copy"};
  for (int I = 0; I < 5; ++I)
    if (Q == QLatin1String(Names[I]))
      return I + 1;
  return 0;
}

TPMKAudioFileDateRecord TPMKAudioFileID3v2PropertyGetter::GetOriginalRecordingDate() {
  return TPMKAudioFileHelper::GetDateItem(Frame("TDOR"));
}

TPMKAudioFileDateRecord TPMKAudioFileID3v2PropertyGetter::GetRecordingDate() {
  // The version 2.4 date frame is read first, then the older year frame.
  return TPMKAudioFileHelper::GetDateItem(Chain({Frame("TDRC"), Frame("TYER")}));
}

TPMKAudioFileDateRecord TPMKAudioFileID3v2PropertyGetter::GetTaggingTime() {
  return TPMKAudioFileHelper::GetDateItem(Frame("TDTG"));
}

TPMKAudioFileDateRecord TPMKAudioFileID3v2PropertyGetter::GetReleaseDate() {
  return TPMKAudioFileHelper::GetDateItem(Frame("TDRL"));
}

QString TPMKAudioFileID3v2PropertyGetter::GetMusicBrainzRecordingID() {
  const TPMKID3v2UFIDField *U = FID3v2Iterator->FindUFIDFrame(QLatin1String(MusicBrainzOwner));
  // A UFID carrying the MusicBrainz owner wins over the user text frame.
  return Chain({U ? U->Content() : QString(), Txxx("MusicBrainz Recording Id")});
}

QString TPMKAudioFileID3v2PropertyGetter::TranslateGenre(const QString &AText) {
  // Version 2.4 refers to a genre of the list by its bare number ("13" for Pop).
  if (int N = -1; TPMKTagText::TryStrToInt(AText, N) && N >= 0 && N <= TGenreObject::mGenres &&
                  AText == QString::number(N))
    return TGenreObject::Instance().GetGenre(quint8(N));
  if (!AText.startsWith(QLatin1Char('(')))
    return AText;
  QString Result;
  QString T = AText;
  // Each pass strips the opening character and one "(n)" group, so "(1)(2)" yields two names
  // joined by ", ".
  while (T.contains(QLatin1Char('('))) {
    T.remove(0, 1);
    const qsizetype Close = T.indexOf(QLatin1Char(')'));
    // An unclosed group is taken as plain text and ends the loop.
    if (Close < 0) {
      Result += T + QStringLiteral(", ");
      T.clear();
      break;
    }
    const QString Part = T.left(Close);
    int N = 0;
    // Non-numeric groups are kept as text.
    if (TPMKTagText::TryStrToInt(Part, N))
      Result += TGenreObject::Instance().GetGenre(quint8(N)) + QStringLiteral(", ");
    else
      Result += Part + QStringLiteral(", ");
    T.remove(0, Close + 1);
  }
  // Text after the groups is a refinement. If it equals the names already found, with commas
  // removed, it replaces them; otherwise it is appended. For example, "(17)Rock" gives just "Rock"
  // when 17 names Rock.
  if (!T.isEmpty()) {
    QString Bare = Result;
    Bare.remove(QLatin1Char(','));
    if (T != TPMKTagText::Trim(Bare))
      Result += T + QStringLiteral(", ");
    else
      Result = T;
  }
  // Trimming turns the trailing ", " into ",", which is then chopped.
  Result = TPMKTagText::Trim(Result);
  if (Result.endsWith(QLatin1Char(',')))
    Result.chop(1);
  return Result;
}

QString TPMKAudioFileID3v2PropertyGetter::LineList(const QString &AText) {
  // "a\0b\0" gives "a\r\nb". An empty final piece adds no line, but empty pieces in the middle
  // stay as blank lines.
  const QStringList Pieces = AText.split(QChar(u'\0'));
  QString Result;
  for (qsizetype I = 0; I < Pieces.size(); ++I)
    if (I + 1 < Pieces.size() || !Pieces.at(I).isEmpty())
      Result += Pieces.at(I) + QStringLiteral("\r\n");
  return TPMKTagText::TrimRight(Result);
}
