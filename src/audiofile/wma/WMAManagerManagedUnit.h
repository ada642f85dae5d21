#pragma once

#include "ASFHeaderUnit.h"

#include <QString>

#include <memory>
#include <vector>

class QIODevice;
class TASFAttributeEditor;
class TPMKID3v2AttachedPictureField;
class TPMKID3v2TXXXWXXXField;

// Attribute data types as the attribute list numbers them.
struct TWMADataType {
  TWMADataType() = delete;
  static constexpr quint32 DWord = 0;
  static constexpr quint32 String = 1;
  static constexpr quint32 Binary = 2;
  static constexpr quint32 Boolean = 3;
  static constexpr quint32 QWord = 4;
  static constexpr quint32 Word = 5;
  static constexpr quint32 GUID = 6; // content as GUID text
};

// One attribute of the list. Its values change only through the manager; the picture and user
// text fields hold data only for "WM/Picture" and "WM/Text" (the others share one empty field,
// so that reading a file makes no field objects it does not need).
class TWMAAttributeInternal {
public:
  TWMAAttributeInternal();
  ~TWMAAttributeInternal();
  TWMAAttributeInternal(const TWMAAttributeInternal &) = delete;
  TWMAAttributeInternal &operator=(const TWMAAttributeInternal &) = delete;

  quint32 DataType() const { return FDataType; }
  const QString &Name() const { return FName; }
  const QString &StringContent() const { return FStringContent; }
  bool BooleanContent() const { return FBooleanContent; }
  qint32 IntegerContent() const { return FIntegerContent; }
  // The low 32 bits of a QWORD.
  quint32 QWordContent() const { return FQWordContent; }
  // Never null: an attribute without a picture or user text gives an empty field.
  const TPMKID3v2AttachedPictureField *APIC() const;
  const TPMKID3v2TXXXWXXXField *TXXX() const;
  // The stream the attribute belongs to; 0 for the whole file.
  quint16 Stream() const { return FStream; }
  // The index of the record it was read from in the manager's last read, -1 when added since.
  int Origin() const { return FOrigin; }

  // The attribute a stored record gives; nullptr when its value is damaged (a number with too
  // few bytes).
  static std::unique_ptr<TWMAAttributeInternal> FromRecord(const TASFAttributeRecord &ARecord, int AOrigin);
  // Same name, type and values (picture and user text included).
  bool SameContent(const TWMAAttributeInternal &AOther) const;

private:
  friend class TWMAManagerManaged;

  quint32 FDataType = TWMADataType::String;
  QString FName;
  QString FStringContent;
  bool FBooleanContent = false;
  qint32 FIntegerContent = 0;
  quint32 FQWordContent = 0;
  quint16 FStream = 0;
  int FOrigin = -1;
  std::unique_ptr<TPMKID3v2AttachedPictureField> FAPIC; // null when empty
  std::unique_ptr<TPMKID3v2TXXXWXXXField> FTXXX;        // null when empty
};

// The metadata attributes of a WMA file as a list, read from and written to the file's ASF
// header objects. The list keeps the file's order; a write changes only the attributes the list
// changed, keeps every other attribute as it was, and rewrites the file through a temporary
// file and a rename, or leaves it untouched.
class TWMAManagerManaged {
public:
  TWMAManagerManaged();
  ~TWMAManagerManaged();
  TWMAManagerManaged(const TWMAManagerManaged &) = delete;
  TWMAManagerManaged &operator=(const TWMAManagerManaged &) = delete;

  // Appends the file's attributes to the list (the list is not emptied first). False, with
  // ErrorDuringLoad, when the file cannot be read or is not an ASF file. ALog has no effect.
  bool ReadFile(const QString &AFilename, bool ALog = false);
  bool ReadStream(QIODevice &AStream);
  // The same from a header already read.
  bool ReadHeader(const TASFHeader &AHeader);

  bool AnyTags() const { return !FAttributeList.empty(); }
  int AttributeCount() const { return int(FAttributeList.size()); }
  // Attributes whose picture field holds a picture.
  int PictureCount() const;
  bool ErrorDuringLoad() const { return FErrorDuringLoad; }
  TWMAAttributeInternal *Attribute(int AIndex) const;

  // Names compare ignoring case; the first match.
  bool AttributeExists(const QString &AName) const { return GetAttributeByName(AName) != nullptr; }
  TWMAAttributeInternal *GetAttributeByName(const QString &AName) const;
  // Sets the string content of the first attribute of that name (which becomes a string
  // attribute), or appends a new string attribute.
  void AddStringAttribute(const QString &AName, const QString &AContent);
  // Without an attribute of that name: AddStringAttribute. Otherwise sets the string content of
  // every attribute of that name, except that with APreserve an empty AContent changes nothing.
  void UpdateItem(const QString &AName, const QString &AContent, bool APreserve);
  void RemoveAttribute(const QString &AName);
  // Removes every picture.
  void ClearAPIC();
  // Appends a picture attribute holding a copy of AAPIC; its name stays empty.
  void AddPictureFromAPIC(const TPMKID3v2AttachedPictureField &AAPIC);
  int GetFirstPictureIndex() const { return GetNextPictureIndex(-1); }
  int GetNextPictureIndex(int AIndex) const;
  int GetFirstTXXXIndex() const { return GetNextTXXXIndex(-1); }
  int GetNextTXXXIndex(int AIndex) const;

  // Writes the list into the file: pictures, and string attributes by name (an emptied value
  // removes the attribute); "WM/Track" and the names the list no longer holds among
  // "M2/Rating", "M2/Obscure", "M2/Quality" and "M2/ReleaseType" are removed; attributes of
  // other types and names the list does not mention stay as the file has them. Throws
  // EPMKAudioFile when the file cannot be rewritten; it is then unchanged.
  void ApplyChanges(const QString &AFilename);
  // Removes every attribute of the file that belongs to the whole file; attributes of one
  // stream (level and conformance values the decoder uses) stay. Throws like ApplyChanges.
  static void ClearAllTags(const QString &AFilename);

private:
  void PlanChanges(TASFAttributeEditor &AEditor) const;

  std::vector<std::unique_ptr<TWMAAttributeInternal>> FAttributeList;
  // The records read, for telling untouched attributes from changed ones.
  std::vector<TASFAttributeRecord> FRecords;
  bool FErrorDuringLoad = false;
};
