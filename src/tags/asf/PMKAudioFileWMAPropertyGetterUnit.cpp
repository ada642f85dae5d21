/*
 * Derives the common model's properties from the fields of a WMA tag iterator. Text and Number
 * look up the field under a key and accept only the matching field class. Pair accepts either
 * kind, and All gathers every field with a key. The getters try attributes in a fixed fallback
 * order.
 */
#include "PMKAudioFileWMAPropertyGetterUnit.h"

#include "PMKAudioFileASFTagTypesUnit.h"
#include "PMKAudioFileHelperUnit.h"
#include "PMKAudioFileID3v2PropertyGetterUnit.h"
#include "PMKTagTextUnit.h"
#include "WMATagIteratorUnit.h"

TPMKAudioFileWMAPropertyGetter::TPMKAudioFileWMAPropertyGetter(TWMATagIterator *AIterator)
    : TPMKAudioFileAbstractPropertyGetter(AIterator), FWMAIterator(AIterator) {}

QString TPMKAudioFileWMAPropertyGetter::Text(const char *AName) const {
  if (FWMAIterator->Count() == 0)
    return {};
  // A value field under the key does not count, and Text returns empty for it.
  if (const auto *T = dynamic_cast<const TPMKASFTextField *>(FWMAIterator->GetIteratorItemByKey(QLatin1String(AName))))
    return T->Content();
  return {};
}

qint32 TPMKAudioFileWMAPropertyGetter::Number(const char *AName) const {
  // -1 marks a missing number, since 0 is a real value in an ASF value field.
  if (FWMAIterator->Count() == 0)
    return -1;
  if (const auto *V = dynamic_cast<const TPMKASFValueField *>(FWMAIterator->GetIteratorItemByKey(QLatin1String(AName))))
    return V->Content();
  return -1;
}

TPMKAudioFileTrackRecord TPMKAudioFileWMAPropertyGetter::Pair(const char *AName) const {
  if (FWMAIterator->Count() == 0)
    return {};
  const TPMKAbstractTagField *F = FWMAIterator->GetIteratorItemByKey(QLatin1String(AName));
  QString S;
  // A number attribute becomes its decimal text, so both kinds split alike; 7 becomes "7".
  if (const auto *V = dynamic_cast<const TPMKASFValueField *>(F))
    S = QString::number(V->Content());
  else if (const auto *T = dynamic_cast<const TPMKASFTextField *>(F))
    S = T->Content();
  else
    return {};
  return TPMKAudioFileHelper::SplitTrackIntoParts(S);
}

QStringList TPMKAudioFileWMAPropertyGetter::All(const char *AName) const {
  QStringList Result;
  const QString Name = QLatin1String(AName);
  // Walks every item instead of one lookup, comparing keys case-insensitively, so every duplicate
  // comes back in list order.
  for (int I = 0; I < FWMAIterator->Count(); ++I) {
    const TPMKAbstractTagField *F = FWMAIterator->Item(I);
    if (QString::fromLatin1(F->Key()).compare(Name, Qt::CaseInsensitive) != 0)
      continue;
    if (const auto *T = dynamic_cast<const TPMKASFTextField *>(F))
      Result.append(T->Content());
    else if (const auto *V = dynamic_cast<const TPMKASFValueField *>(F))
      Result.append(QString::number(V->Content()));
  }
  return Result;
}

qint32 TPMKAudioFileWMAPropertyGetter::TextAsInteger(const char *AName) const {
  return TPMKTagText::StrToIntDef(Text(AName), 0);
}

TPMKAudioFileDateRecord TPMKAudioFileWMAPropertyGetter::Date(const QString &AText) {
  return TPMKAudioFileHelper::GetDateItem(AText);
}

// Two "Author" attributes "A" and "B" give "A & B".
QString TPMKAudioFileWMAPropertyGetter::GetArtist() {
  // "Author" may appear once per artist.
  return All("Author").join(QStringLiteral(" & "));
}

QString TPMKAudioFileWMAPropertyGetter::GetMultipleArtists() {
  const QString Stored = Text("M2/MultipleArtists");
  if (!Stored.isEmpty())
    return Stored;
  const QStringList Authors = All("Author");
  if (Authors.size() < 2)
    return {};
  // Authors "A" and "B" give "|A|&|B|"; a single author or none gives empty.
  return QLatin1Char('|') + Authors.join(QStringLiteral("|&|")) + QLatin1Char('|');
}

QString TPMKAudioFileWMAPropertyGetter::GetAlbumArtist() {
  const QString V = Text("WM/AlbumArtist");
  return V.isEmpty() ? Text("M2/AlbumArtist") : V;
}

QString TPMKAudioFileWMAPropertyGetter::GetBPM() {
  const auto CutAtDot = [](const QString &AText) {
    const qsizetype Dot = AText.indexOf(QLatin1Char('.'));
    return Dot < 0 ? AText : AText.left(Dot);
  };
  // Text wins over a number, with the fraction cut, so "120.5" gives "120"; a number below 1 falls
  // through to MM/BPM, then WM/BPM.
  const QString Stored = Text("WM/BeatsPerMinute");
  if (!Stored.isEmpty())
    return CutAtDot(Stored);
  const qint32 N = Number("WM/BeatsPerMinute");
  if (N >= 1)
    return QString::number(N);
  const QString MM = CutAtDot(Text("MM/BPM"));
  return MM.isEmpty() ? CutAtDot(Text("WM/BPM")) : MM;
}

qint32 TPMKAudioFileWMAPropertyGetter::GetRating() {
  const qint32 Own = TPMKTagText::StrToIntDef(Text("M2/Rating"), 0);
  // A stored M2/Rating from 1 up is used as it is. Otherwise only the five star values below map,
  // e.g. 50 gives 153. Any other value, including -1 for a missing attribute, gives 0.
  if (Own >= 1)
    return Own;
  // The stars of the shared user rating on the 0..255 scale of a popularimeter.
  switch (Number("WM/SharedUserRating")) {
  case 1:
    return 51;
  case 25:
    return 102;
  case 50:
    return 153;
  case 75:
    return 204;
  case 99:
    return 255;
  default:
    return 0;
  }
}

TPMKAudioFileDateRecord TPMKAudioFileWMAPropertyGetter::GetReleaseDate() {
  QString S = Text("M2/ReleaseYear");
  if (S.isEmpty())
    S = Text("WM/Year");
  // The number form of WM/Year is tried last and only when positive; 1999 becomes "1999" for
  // GetDateItem.
  if (S.isEmpty()) {
    const qint32 Year = Number("WM/Year");
    if (Year > 0)
      S = QString::number(Year);
  }
  return Date(S);
}

// TIPL and TMCL come from M2/IPL and M2/MCL, the attributes the field map writes them under, and
// are converted by the ID3v2 getter's LineList.
QString TPMKAudioFileWMAPropertyGetter::GetTIPL() {
  return TPMKAudioFileID3v2PropertyGetter::LineList(Text("M2/IPL"));
}

QString TPMKAudioFileWMAPropertyGetter::GetTMCL() {
  return TPMKAudioFileID3v2PropertyGetter::LineList(Text("M2/MCL"));
}
