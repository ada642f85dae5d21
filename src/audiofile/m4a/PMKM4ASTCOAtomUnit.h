#pragma once

#include "PMKM4AAtomUnit.h"

#include <vector>

// A chunk offset table: "stco" with 32-bit or "co64" with 64-bit file positions of the chunks
// of one track.
class TM4ASTCOAtom : public TM4AAtom {
public:
  TM4ASTCOAtom() : TM4AAtom("stco", true) { FName = "stco"; }

  quint8 Version() const { return FVersion; }
  quint32 Flags() const { return FFlags; }
  quint32 NumberOfEntries() const { return FNumberOfEntries; }
  const std::vector<quint64> &ChunkList() const { return FChunkList; }
  bool Is64Bit() const { return FName == "co64"; }
  int EntrySize() const { return Is64Bit() ? 8 : 4; }
  // The atom this table was read from (its header, in the file's atom list).
  quint64 AtomOffset() const { return FAtomOffset; }
  void SetAtom(const TM4AAtom &AAtom) {
    FName = AAtom.Name();
    FAtomOffset = AAtom.Offset();
  }

  // Reads the body at the stream's position (AAvailable bytes of it at most). A count larger
  // than the body holds keeps the entries that are there and marks the table truncated.
  bool LoadFromStream(QIODevice &AStream, quint64 AAvailable) override;

private:
  quint8 FVersion = 0;
  quint32 FFlags = 0;
  quint32 FNumberOfEntries = 0;
  std::vector<quint64> FChunkList;
  quint64 FAtomOffset = 0;
};
