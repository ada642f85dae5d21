/*
 * Looks up the items of an M4A tag through its iterator and turns them into common property
 * values. Each helper casts the item it finds to the kind it expects, and falls back to an empty
 * value, -1 or false when the tag is empty, the key is absent or the cast fails. Some getters
 * combine several sources: the rating prefers the parsed m2ra entries to the rati item, and the
 * release type falls back to the compilation flag.
 */
#include "PMKM4APropertyGetterUnit.h"

#include "PMKAudioFileHelperUnit.h"
#include "PMKAudioFileID3v2PropertyGetterUnit.h"

namespace {

QString KeyOf(const char *AKey) { return QString::fromLatin1(AKey); }

} // namespace

// An empty tag returns before any lookup, and an item of a non-text kind gives the same empty
// result as a missing one.
QString TPMKAudioFileM4APropertyGetter::Text(const char *AKey) const {
  if (FM4AIterator->Count() == 0)
    return {};
  const auto *T = dynamic_cast<const TPMKAbstractTextField *>(FM4AIterator->GetIteratorItemByKey(KeyOf(AKey)));
  return T ? T->Content() : QString();
}

// An empty first value counts as absent, so the second key is read only then.
QString TPMKAudioFileM4APropertyGetter::Texts(const char *AFirst, const char *ASecond) const {
  const QString V = Text(AFirst);
  return V.isEmpty() ? Text(ASecond) : V;
}

// -1 stands for absent, empty tag and wrong kind alike, so a stored -1 cannot be told apart from
// them.
qint32 TPMKAudioFileM4APropertyGetter::Integer(const char *AKey) const {
  if (FM4AIterator->Count() == 0)
    return -1;
  const auto *V = dynamic_cast<const TPMKM4AInt16Field *>(FM4AIterator->GetIteratorItemByKey(KeyOf(AKey)));
  return V ? V->Content() : -1;
}

bool TPMKAudioFileM4APropertyGetter::Flag(const char *AKey) const {
  if (FM4AIterator->Count() == 0)
    return false;
  const auto *B = dynamic_cast<const TPMKM4ABooleanField *>(FM4AIterator->GetIteratorItemByKey(KeyOf(AKey)));
  return B && B->Value();
}

TPMKAudioFileTrackRecord TPMKAudioFileM4APropertyGetter::Pair(const char *AKey) const {
  if (FM4AIterator->Count() == 0)
    return {};
  const auto *P = dynamic_cast<const TPMKM4ATrackNumberField *>(FM4AIterator->GetIteratorItemByKey(KeyOf(AKey)));
  return P ? TPMKAudioFileTrackRecord{P->Current(), P->Total()} : TPMKAudioFileTrackRecord{};
}

// Walks all items in order and compares descriptions case-sensitively; free-form items are matched
// by description, not by key.
QString TPMKAudioFileM4APropertyGetter::Custom(const char *AName) const {
  const QString Name = QString::fromLatin1(AName);
  for (int I = 0; I < FM4AIterator->Count(); ++I)
    if (const auto *C = dynamic_cast<const TPMKM4ACustomField *>(FM4AIterator->Item(I)))
      if (C->Description() == Name)
        return C->Content();
  return {};
}

TPMKAudioFileDateRecord TPMKAudioFileM4APropertyGetter::Date(const char *AKey) const {
  return TPMKAudioFileHelper::GetDateItem(Text(AKey));
}

QString TPMKAudioFileM4APropertyGetter::GetBPM() {
  const qint32 V = Integer("tmpo");
  return V == -1 ? QString() : QString::number(V);
}

// Order: the rating FindRating returns for "Default", then the first parsed rating, then rati.
// rati values 1 to 5 are scaled by 51, so 3 gives 153, while any other value, including -1 for
// none, passes through unchanged.
qint32 TPMKAudioFileM4APropertyGetter::GetRating() {
  if (const TM4ARating *R = FM4AIterator->FindRating(QStringLiteral("Default")))
    return R->Rating;
  if (FM4AIterator->RatingCount() > 0)
    return FM4AIterator->Rating(0).Rating;
  const qint32 V = Integer("rati");
  return V >= 1 && V <= 5 ? V * 51 : V;
}

// A positive rtyp wins; otherwise a set cpil gives the compilation type, and 0 is returned when
// neither is there.
qint32 TPMKAudioFileM4APropertyGetter::GetReleaseType() {
  const qint32 V = Integer("rtyp");
  if (V > 0)
    return V;
  return Flag("cpil") ? qint32(TReleaseType::rtCompilation) : 0;
}

// The tipl and tmcl texts go through the ID3v2 getter's LineList before they are returned.
QString TPMKAudioFileM4APropertyGetter::GetTIPL() { return TPMKAudioFileID3v2PropertyGetter::LineList(Text("tipl")); }

QString TPMKAudioFileM4APropertyGetter::GetTMCL() { return TPMKAudioFileID3v2PropertyGetter::LineList(Text("tmcl")); }
