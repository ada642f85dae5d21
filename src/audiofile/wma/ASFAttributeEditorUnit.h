#pragma once

#include "ASFHeaderUnit.h"

#include <functional>
#include <map>
#include <optional>

// Changes the attributes of one ASF header and builds the new header. Objects and attributes
// that are not changed keep their bytes; a changed attribute keeps its place when it stays in
// the same object.
class TASFAttributeEditor {
public:
  explicit TASFAttributeEditor(const TASFHeader &AHeader);

  const TASFHeader &Header() const { return FHeader; }
  // Every attribute in reading order: content description, extended content description,
  // metadata, metadata library.
  std::vector<TASFAttributeRecord> Records() const;
  // The attributes of that name (ignoring case) in reading order.
  std::vector<TASFAttributeRecord> RecordsNamed(const QString &AName) const;
  // Removes every attribute of that name (ignoring case); the count removed.
  int Remove(const QString &AName);
  int RemoveWhere(const std::function<bool(const TASFAttributeRecord &)> &APredicate);
  // Puts ARecord into an object that can hold it: APrefer when it can, otherwise the content
  // description for its five fields, the extended content description for one value of a
  // name, the metadata object for a value of one stream, and the metadata library for the
  // rest (values over 64 KB, languages, GUIDs, further values of a name). A record of the name
  // removed last goes where the first removed one stood.
  void Add(TASFAttributeRecord ARecord, std::optional<TASFObjectKind> APrefer = std::nullopt);
  bool Changed() const { return FChanged; }

  // The new header object: changed attribute objects rebuilt, the others copied, the header's
  // size and object count updated, and the file size in the file properties set for the file
  // the new header makes. Empty, with the reason in AError, when the header cannot be rewritten
  // safely (damage, objects this program does not know, a digital signature).
  QByteArray BuildHeader(QString *AError) const;

  // Rewrites AFilename through a temporary file with the changes AEdit makes; the data and index
  // objects are copied unchanged. Nothing is written when AEdit changes nothing. Throws
  // EPMKAudioFile with the reason when the file cannot be rewritten; the file is then unchanged.
  // True when the file was rewritten.
  static bool RewriteFile(const QString &AFilename, const std::function<void(TASFAttributeEditor &)> &AEdit);

private:
  struct TObject : TASFAttributeObject {
    bool Changed = false;
  };
  bool CanHold(const TObject &AObject, const TASFAttributeRecord &ARecord, bool APreferred) const;
  TObject &ObjectOfKind(TASFObjectKind AKind);
  QByteArray BuildExtension(const TASFObjectEntry &AExtension, bool AExists) const;
  QString CheckRewritable() const;

  const TASFHeader &FHeader;
  std::vector<TObject> FObjects;
  QString FLastRemoved;
  std::map<size_t, size_t> FInsertAt; // object → position for the name removed last
  bool FChanged = false;
};
