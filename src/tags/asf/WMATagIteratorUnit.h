#pragma once

#include "PMKAudioFileAbstractTagTypesUnit.h"

#include <memory>
#include <vector>

class TPMKID3v2AttachedPictureField;
class TPMKID3v2TXXXWXXXField;

// The fields of an ASF tag, and beside them the pictures ("WM/Picture") and user texts
// ("WM/Text") as ID3v2 field objects, which are not in the field list.
class TWMATagIterator : public TAbstractTagIterator {
public:
  explicit TWMATagIterator(TPMKTagFieldList *AList);
  ~TWMATagIterator() override;

  void ClearAll();
  void AddAPICFrame(std::unique_ptr<TPMKID3v2AttachedPictureField> AField);
  int APICCount() const { return int(FAPICList.size()); }
  TPMKID3v2AttachedPictureField *APIC(int AIndex) const;
  // The first picture of that picture type, -1 when none.
  int FindAPICIndexForType(int AType) const;
  void AddTXXXFrame(std::unique_ptr<TPMKID3v2TXXXWXXXField> AField);
  int TXXXCount() const { return int(FTXXXList.size()); }
  TPMKID3v2TXXXWXXXField *TXXX(int AIndex) const;
  // The first user text with that description (ignoring case), or nullptr.
  TPMKID3v2TXXXWXXXField *FindTXXXFrame(const QString &ADescription) const;
  // The picture list starts again with the pictures that stand directly in the field list.
  void UpdateFieldLinks();

private:
  std::vector<std::unique_ptr<TPMKID3v2AttachedPictureField>> FOwnedAPIC;
  std::vector<TPMKID3v2AttachedPictureField *> FAPICList;
  std::vector<std::unique_ptr<TPMKID3v2TXXXWXXXField>> FTXXXList;
};
