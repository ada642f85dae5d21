/*
 * Renders text and integer fields for display and XML, parses an integer field from text, and
 * finds fields by key for the iterator. Lookups scan the list in order and match keys without
 * regard to case.
 */
#include "PMKAudioFileAbstractTagTypesUnit.h"

#include "PMKTagTextUnit.h"
#include "PMKXMLHelperUnit.h"

QString TPMKAbstractTextField::ToString() const {
  return QStringLiteral("Key: %1, Content: %2, Class: %3, Exists: %4")
      .arg(QString::fromLatin1(FKey), FContent, ClassName(), BoolText(GetExists()));
}

QString TPMKAbstractTextField::ToXML() const {
  if (!GetExists())
    return {};
  return QStringLiteral("  <TagField name=\"%1\" content=\"%2\"/>")
      .arg(QString::fromLatin1(FKey).toUpper(), TPMKXMLHelper::PrepareXMLString(FContent));
}

void TPMKAbstractValueField::SetValueAsString(const QString &AValue) {
  // Non-numeric text stores -1, which GetExists (above 0 only) treats as absent, as it does 0.
  FContent = TPMKTagText::StrToIntDef(AValue, -1);
}

QString TPMKAbstractValueField::ToString() const {
  return QStringLiteral("Key: %1, Content: %2, Class: %3, Exists: %4")
      .arg(QString::fromLatin1(FKey))
      .arg(FContent)
      .arg(ClassName(), BoolText(GetExists()));
}

QString TPMKAbstractValueField::ToXML() const {
  if (!GetExists())
    return {};
  return QStringLiteral("  <TagField name=\"%1\" content=\"%2\"/>")
      .arg(QString::fromLatin1(FKey).toUpper())
      .arg(FContent);
}

int TAbstractTagIterator::IndexOfKey(const TPMKTagFieldList &AList, const QString &AKey) {
  for (size_t I = 0; I < AList.size(); ++I)
    if (QString::fromLatin1(AList[I]->Key()).compare(AKey, Qt::CaseInsensitive) == 0)
      return int(I);
  return -1;
}

// An unknown key gives index -1, which Item turns into nullptr; ItemExists rests on that.
TPMKAbstractTagField *TAbstractTagIterator::GetIteratorItemByKey(const QString &AKey) const {
  return Item(IndexOfKey(*FSourceList, AKey));
}

TPMKAbstractTagClass::~TPMKAbstractTagClass() = default;
