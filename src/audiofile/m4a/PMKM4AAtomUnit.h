#pragma once

#include "M4AHelperUnit.h"

#include <QByteArray>
#include <QString>

class QIODevice;

// One atom header of an MPEG-4 file as the atom walk found it.
class TM4AAtom {
public:
  explicit TM4AAtom(const QByteArray &AKey = {}, bool AExists = false) : FKey(AKey), FExist(AExists) {}
  virtual ~TM4AAtom() = default;
  TM4AAtom(const TM4AAtom &) = delete;
  TM4AAtom &operator=(const TM4AAtom &) = delete;

  const QByteArray &Key() const { return FKey; }
  qint32 ID() const { return FID; }
  void SetID(qint32 AValue) { FID = AValue; }
  qint32 ParentID() const { return FParentID; }
  void SetParentID(qint32 AValue) { FParentID = AValue; }
  const QByteArray &Name() const { return FName; }
  void SetName(const QByteArray &AValue) { FName = AValue; }
  quint64 AtomSize() const { return GetAtomSize(); }
  quint64 Size() const { return FSize; }
  void SetSize(quint64 AValue) { FSize = AValue; }
  quint64 Offset() const { return FOffset; }
  quint64 End() const { return FOffset + FSize; }
  int HeaderSize() const { return FHeaderSize; }
  quint64 BodyOffset() const { return FOffset + quint64(FHeaderSize); }
  TM4ASizeForm SizeForm() const { return FSizeForm; }
  // The header claimed more room than the enclosing atom (or the file) has; Size() is cut to it.
  bool Truncated() const { return FTruncated; }
  // For containers: where the walk over the children stopped.
  quint64 ChildrenEnd() const { return FChildrenEnd; }
  void SetChildrenEnd(quint64 AValue) { FChildrenEnd = AValue; }

  virtual quint64 GetAtomSize() const { return FSize; }
  virtual QString ToString() const;
  // Reads the header at the stream's position; AAvailable is the room up to the end of what
  // encloses the atom. False when no valid header is there.
  virtual bool LoadFromStream(QIODevice &AStream, quint64 AAvailable);

protected:
  QByteArray FKey;
  bool FExist = false;
  QByteArray FName;
  quint64 FSize = 0;
  quint64 FOffset = 0;
  qint32 FID = -1;
  qint32 FParentID = -1;
  int FHeaderSize = 8;
  TM4ASizeForm FSizeForm = TM4ASizeForm::sfNormal;
  bool FTruncated = false;
  quint64 FChildrenEnd = 0;
};
