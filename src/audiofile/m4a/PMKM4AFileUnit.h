#pragma once

#include "PMKAudioFileAbstractTypesUnit.h"
#include "PMKM4AAtomUnit.h"
#include "PMKM4ASTCOAtomUnit.h"

#include <memory>
#include <vector>

class TM4ATag;

// MPEG-4 audio files (M4A, M4B, MP4, M4P): the atom tree as a flat list in file order (a
// container before its children) and the stream properties taken from it.
class TM4AFile : public TPMKAbstractFile {
public:
  TM4AFile();
  ~TM4AFile() override;

  void LoadFromStream(QIODevice &AStream, const QString &AFilename, qint64 AOffset) override;
  bool GetIsVBR() const override;
  QString GetFileType() const override { return QStringLiteral("M4A"); }

  // Read every chunk offset table when loading; off after creation.
  bool LoadSTCO() const { return FLoadSTCO; }
  void SetLoadSTCO(bool AValue) { FLoadSTCO = AValue; }
  // The first chunk offset table; null when none was read.
  TM4ASTCOAtom *STCOAtom() const { return FChunkOffsetTables.empty() ? nullptr : FChunkOffsetTables.front().get(); }
  // Every "stco" and "co64" table of every track, in file order.
  const std::vector<std::unique_ptr<TM4ASTCOAtom>> &ChunkOffsetTables() const { return FChunkOffsetTables; }
  int AtomCount() const { return int(FAtomList.size()); }
  TM4AAtom *Atom(int AIndex) const { return FAtomList.at(size_t(AIndex)).get(); }
  bool IsValid() const { return FIsValid; }
  // Something in the tree is not what its sizes say: an atom runs past what encloses it, bytes
  // that are no atom sit among atoms, a chunk offset table is cut short, or there are two movie
  // atoms. Such a file is read as far as it goes but never rewritten.
  bool Damaged() const { return FDamaged; }
  // Movie fragments ("moof", "mvex"): offsets outside the movie atom this class does not adjust.
  bool Fragmented() const { return FFragmented; }

  TM4AAtom *FindAtomByName(QByteArrayView AName) const;
  TM4AAtom *ParentAtom(const TM4AAtom *AAtom) const;
  TM4AAtom *FirstChildAtom(const TM4AAtom *AAtom) const;
  // The first child of AParent named AName; null when none.
  TM4AAtom *ChildAtom(const TM4AAtom *AParent, QByteArrayView AName) const;
  // The first top-level "moov"; its "udta"; the tag's "meta" in that "udta".
  TM4AAtom *MovieAtom() const;
  TM4AAtom *UserDataAtom() const;
  TM4AAtom *MetaAtom() const;
  // When the movie's "udta" starts with a "free" atom, that atom is renamed "meta" in the list
  // and returned: the tag may take its place. Null otherwise.
  TM4AAtom *CreateMETAAtom();
  // Overwrites the atom in AStream with a "free" atom of the same size: the name, then zeros
  // behind the header.
  static bool ConvertAtomToFree(const TM4AAtom &AAtom, QIODevice &AStream);
  bool MOOVAtomAppearsAfterMDATAtom() const;
  // Reads the tag of MetaAtom() into ATag; false (ATag empty) when there is none.
  bool LoadTag(QIODevice &AStream, TM4ATag &ATag) const;

  // From the first bytes of a stream (16 are enough): it starts with an atom that MPEG-4 files
  // start with.
  static bool IsM4AStream(QByteArrayView AFirstBytes);

private:
  void Reset();
  void Walk(QIODevice &AStream, quint64 AStart, quint64 AEnd, TM4AAtom *AParent, int ADepth);
  void ReadProperties(QIODevice &AStream);
  void ReadChunkOffsetTables(QIODevice &AStream);
  // The "stsd" of the first sound track, or the first "stsd" of the file; whether it is sound.
  TM4AAtom *SampleDescription(QIODevice &AStream, bool &ASound) const;
  bool IsAncestor(const TM4AAtom *AAncestor, const TM4AAtom *AAtom) const;

  std::vector<std::unique_ptr<TM4ASTCOAtom>> FChunkOffsetTables;
  std::vector<std::unique_ptr<TM4AAtom>> FAtomList;
  bool FIsValid = false;
  bool FLoadSTCO = false;
  bool FDamaged = false;
  bool FFragmented = false;
};
