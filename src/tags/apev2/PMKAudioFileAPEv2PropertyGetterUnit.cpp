/*
 * Implements the APEv2 getters that need more than one item lookup: text by key, fallback from
 * current keys to older M2_ keys, number parsing, track and disc splitting, and choice of rating.
 * Every text lookup goes through Key, which reads the text items of the iterator the getter was
 * built with.
 */
#include "PMKAudioFileAPEv2PropertyGetterUnit.h"

#include "PMKAudioFileHelperUnit.h"
#include "PMKAudioFileID3v2PropertyGetterUnit.h"
#include "PMKTagTextUnit.h"

QString TPMKAudioFileAPEv2PropertyGetter::Key(const char *AKey) const {
  // A tag without items answers empty at once.
  if (FAPEv2Iterator->Count() == 0)
    return {};
  // A picture item under the key fails the cast and gives an empty string.
  if (const auto *T = dynamic_cast<const TPMKAPE2TextField *>(
          FAPEv2Iterator->GetIteratorItemByKey(QLatin1String(AKey))))
    return T->Content();
  return {};
}

QString TPMKAudioFileAPEv2PropertyGetter::Keys(const char *AFirst, const char *ASecond) const {
  const QString V = Key(AFirst);
  return V.isEmpty() ? Key(ASecond) : V;
}

qint32 TPMKAudioFileAPEv2PropertyGetter::IntKeys(const char *AFirst, const char *ASecond) const {
  // Zero counts as missing: Obscure "0" with M2_Obscure "3" gives 3. Text that is not a whole
  // decimal number also reads as 0.
  const qint32 V = TPMKTagText::StrToIntDef(Key(AFirst), 0);
  return V != 0 ? V : TPMKTagText::StrToIntDef(Key(ASecond), 0);
}

TPMKAudioFileDateRecord TPMKAudioFileAPEv2PropertyGetter::Date(const QString &AText) {
  return TPMKAudioFileHelper::GetDateItem(AText);
}

QString TPMKAudioFileAPEv2PropertyGetter::GetBPM() {
  QString V = Key("M2_BPM");
  // The first non-empty of M2_BPM, BPM, MM/BPM and WM/BPM wins. A fractional value is cut, not
  // rounded, so "120.7" gives "120".
  for (const char *K : {"BPM", "MM/BPM", "WM/BPM"})
    if (V.isEmpty())
      V = Key(K);
  const qsizetype Dot = V.indexOf(QLatin1Char('.'));
  return Dot < 0 ? V : V.left(Dot);
}

QString TPMKAudioFileAPEv2PropertyGetter::GetSubtracks() {
  QString V = Key("M2_Subtracks");
  // Turns each NUL and line feed pair into CR LF. The explicit length 2 keeps the leading NUL in
  // the pattern.
  V.replace(QStringView(u"\0\n", 2).toString(), QStringLiteral("\r\n"));
  return V;
}

qint32 TPMKAudioFileAPEv2PropertyGetter::GetCurrentTrack() {
  return TPMKAudioFileHelper::SplitTrackIntoParts(Key("Track")).Current;
}

qint32 TPMKAudioFileAPEv2PropertyGetter::GetTotalTrack() {
  return TPMKAudioFileHelper::SplitTrackIntoParts(Key("Track")).Total;
}

qint32 TPMKAudioFileAPEv2PropertyGetter::GetCurrentCD() {
  const qint32 V = TPMKAudioFileHelper::SplitTrackIntoParts(Key("CD")).Current;
  // A disc number of 0 or less from CD falls back to M2_CD.
  return V > 0 ? V : TPMKAudioFileHelper::SplitTrackIntoParts(Key("M2_CD")).Current;
}

qint32 TPMKAudioFileAPEv2PropertyGetter::GetTotalCD() {
  const qint32 V = TPMKAudioFileHelper::SplitTrackIntoParts(Key("CD")).Total;
  return V > 0 ? V : TPMKAudioFileHelper::SplitTrackIntoParts(Key("M2_CD")).Total;
}

qint32 TPMKAudioFileAPEv2PropertyGetter::GetRating() {
  // The rating stored under "Default" wins, then the first rating, then 0.
  if (const TAPERating *R = FAPEv2Iterator->FindRating(QStringLiteral("Default")))
    return R->Rating;
  return FAPEv2Iterator->RatingCount() > 0 ? FAPEv2Iterator->Rating(0).Rating : 0;
}

QString TPMKAudioFileAPEv2PropertyGetter::GetTIPL() {
  return TPMKAudioFileID3v2PropertyGetter::LineList(Key("M2_TIPL"));
}

QString TPMKAudioFileAPEv2PropertyGetter::GetTMCL() {
  return TPMKAudioFileID3v2PropertyGetter::LineList(Key("M2_TMCL"));
}
