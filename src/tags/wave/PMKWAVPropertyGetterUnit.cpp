/*
 * Reads WAV tag values by key through FIterator and turns their text into track pairs, numbers,
 * dates and line lists.
 */
#include "PMKWAVPropertyGetterUnit.h"

#include "PMKAudioFileHelperUnit.h"
#include "PMKAudioFileID3v2PropertyGetterUnit.h"
#include "PMKTagTextUnit.h"

// An empty iterator, an absent key or a field without text each give an empty string.
QString TPMKWavPropertyGetter::Text(const char *AKey) const {
  if (FIterator->Count() == 0)
    return {};
  if (const auto *F = dynamic_cast<const TPMKAbstractTextField *>(FIterator->GetIteratorItemByKey(QLatin1String(AKey))))
    return F->Content();
  return {};
}

TPMKAudioFileTrackRecord TPMKWavPropertyGetter::Pair(const char *AKey) const {
  if (!FIterator->GetIteratorItemByKey(QLatin1String(AKey)))
    return {};
  return TPMKAudioFileHelper::SplitTrackIntoParts(Text(AKey));
}

qint32 TPMKWavPropertyGetter::Number(const char *AKey, qint32 AAbsent) const {
  return TPMKTagText::StrToIntDef(Text(AKey), AAbsent);
}

TPMKAudioFileDateRecord TPMKWavPropertyGetter::Date(const char *AKey) const {
  return TPMKAudioFileHelper::GetDateItem(Text(AKey));
}

// Each part falls back on its own: ITRK supplies the current number only when TRKN gives none
// above 0. GetTotalTrack does the same for the total.
qint32 TPMKWavPropertyGetter::GetCurrentTrack() {
  const qint32 Current = Pair("TRKN").Current;
  return Current > 0 ? Current : Pair("ITRK").Current;
}

qint32 TPMKWavPropertyGetter::GetTotalTrack() {
  const qint32 Total = Pair("TRKN").Total;
  return Total > 0 ? Total : Pair("ITRK").Total;
}

QString TPMKWavPropertyGetter::GetTIPL() { return TPMKAudioFileID3v2PropertyGetter::LineList(Text("TIPL")); }

QString TPMKWavPropertyGetter::GetTMCL() { return TPMKAudioFileID3v2PropertyGetter::LineList(Text("TMCL")); }
