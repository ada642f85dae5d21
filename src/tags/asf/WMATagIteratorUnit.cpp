/*
 * Keeps, beside the ASF field list, the pictures and user texts that are held as ID3v2 field
 * objects. Pictures have two lists: FOwnedAPIC owns those added here, and FAPICList is the indexed
 * view that APIC, APICCount and FindAPICIndexForType use. User texts are owned and indexed by one
 * vector.
 */
#include "WMATagIteratorUnit.h"

#include "PMKAudioFileID3v2AttachedPictureFrameUnit.h"
#include "PMKAudioFileID3v2TXXXFrameUnit.h"

TWMATagIterator::TWMATagIterator(TPMKTagFieldList *AList) : TAbstractTagIterator(AList) {}

TWMATagIterator::~TWMATagIterator() = default;

void TWMATagIterator::ClearAll() {
  FAPICList.clear();
  FOwnedAPIC.clear();
  FTXXXList.clear();
}

void TWMATagIterator::AddAPICFrame(std::unique_ptr<TPMKID3v2AttachedPictureField> AField) {
  // The raw pointer is taken before the move, because after the move AField no longer holds it.
  FAPICList.push_back(AField.get());
  FOwnedAPIC.push_back(std::move(AField));
}

TPMKID3v2AttachedPictureField *TWMATagIterator::APIC(int AIndex) const {
  // An index out of range gives nullptr instead of reading outside the vector.
  return AIndex >= 0 && AIndex < APICCount() ? FAPICList[size_t(AIndex)] : nullptr;
}

int TWMATagIterator::FindAPICIndexForType(int AType) const {
  for (int I = 0; I < APICCount(); ++I)
    if (FAPICList[size_t(I)]->PictureType() == AType)
      return I;
  return -1;
}

void TWMATagIterator::AddTXXXFrame(std::unique_ptr<TPMKID3v2TXXXWXXXField> AField) {
  FTXXXList.push_back(std::move(AField));
}

TPMKID3v2TXXXWXXXField *TWMATagIterator::TXXX(int AIndex) const {
  return AIndex >= 0 && AIndex < TXXXCount() ? FTXXXList[size_t(AIndex)].get() : nullptr;
}

TPMKID3v2TXXXWXXXField *TWMATagIterator::FindTXXXFrame(const QString &ADescription) const {
  for (const auto &T : FTXXXList)
    if (T->Description().compare(ADescription, Qt::CaseInsensitive) == 0)
      return T.get();
  return nullptr;
}

void TWMATagIterator::UpdateFieldLinks() {
  // Only the indexed view is rebuilt; pictures added with AddAPICFrame stay owned in FOwnedAPIC
  // but drop out of the view.
  FAPICList.clear();
  for (const auto &F : *FSourceList)
    if (auto *P = dynamic_cast<TPMKID3v2AttachedPictureField *>(F.get()))
      FAPICList.push_back(P);
}
