/*
 * Writes a tag into an MPEG-4 file by copying the file to a replacement with the "meta" atom's
 * bytes replaced. Rewrite loads the source with its chunk offset tables, refuses fragmented or
 * damaged files and builds the new atom. It then copies the bytes before and after the replaced
 * range, patches the size of every enclosing atom and rewrites each chunk offset table shifted by
 * the size change. Verify reads the result back before ReplaceFile commits it, and any failure
 * discards the replacement. ClearTag instead overwrites the atom with a "free" atom of the same
 * size, so no offset moves.
 */
#include "PMKM4ATagWriterUnit.h"

#include "PMKM4AFileUnit.h"
#include "PMKM4ATagUnit.h"
#include "SWSafeFileUnit.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>

namespace {

constexpr quint64 CopyBlock = 1 << 20;

bool Fail(QString *AError, const QString &AText) {
  if (AError)
    *AError = AText;
  return false;
}

// Copies [AFrom, ATo) of ASource to ADest's current position in 1 MiB blocks; any short read or
// short write fails the copy.
bool CopyRange(QIODevice &ASource, QIODevice &ADest, quint64 AFrom, quint64 ATo) {
  if (!ASource.seek(qint64(AFrom)))
    return false;
  for (quint64 Pos = AFrom; Pos < ATo;) {
    const qint64 N = qint64(std::min(ATo - Pos, CopyBlock));
    const QByteArray Buffer = ASource.read(N);
    if (Buffer.size() != N || ADest.write(Buffer) != N)
      return false;
    Pos += quint64(N);
  }
  return true;
}

bool WriteAt(QIODevice &ADest, quint64 APos, const QByteArray &ABytes) {
  return ADest.seek(qint64(APos)) && ADest.write(ABytes) == ABytes.size();
}

// BigEndian(0x1234, 4) gives 00 00 12 34; bits beyond AWidth bytes are dropped.
QByteArray BigEndian(quint64 AValue, int AWidth) {
  QByteArray B(AWidth, '\0');
  for (int I = AWidth - 1; I >= 0; --I, AValue >>= 8)
    B[I] = char(AValue & 0xFF);
  return B;
}

// One chunk offset table as it is to be written: where its entries go and what they become.
struct TTablePlan {
  // Where the entries go in the new file.
  quint64 EntriesAt = 0;
  int Width = 4;
  // The offsets as they must read after the shift.
  std::vector<quint64> Entries;
};

// Every chunk offset that points at or behind AEnd moves by ADelta; nothing may point into the
// replaced bytes [AStart, AEnd).
bool PlanTables(const TM4AFile &AFile, quint64 AStart, quint64 AEnd, qint64 ADelta, std::vector<TTablePlan> &APlans,
                QString *AError) {
  for (const auto &T : AFile.ChunkOffsetTables()) {
    TTablePlan P;
    P.Width = T->EntrySize();
    // The table's body starts at T->Offset(); its entries follow version, flags and count.
    const quint64 Body = T->Offset();
    // Example: a body at 5000 with End 1200 and Delta +300 puts the entries at 5308; a table
    // before the replaced range keeps Body + 8.
    P.EntriesAt = (Body >= AEnd ? quint64(qint64(Body) + ADelta) : Body) + 8;
    P.Entries = T->ChunkList();
    for (quint64 &E : P.Entries)
      if (!TM4ATagWriter::MoveChunkOffset(E, AStart, AEnd, ADelta, P.Width, AError))
        return false;
    APlans.push_back(std::move(P));
  }
  return true;
}

} // namespace

// Example with Start 1000, End 1200 and Delta +300: 500 stays, 1100 fails, 1200 becomes 1500 and
// 5000 becomes 5300.
bool TM4ATagWriter::MoveChunkOffset(quint64 &AOffset, quint64 AStart, quint64 AEnd, qint64 ADelta, int AWidth,
                                    QString *AError) {
  if (AOffset >= AStart && AOffset < AEnd)
    return Fail(AError, QStringLiteral("A chunk offset points into the replaced atom"));
  if (AOffset < AEnd)
    return true;
  AOffset = quint64(qint64(AOffset) + ADelta);
  // A 32-bit "stco" cannot take an offset above 0xFFFFFFFF, so the file is refused.
  if (AWidth == 4 && AOffset > 0xFFFFFFFFu)
    return Fail(AError, QStringLiteral("A chunk offset would no longer fit its 32-bit table"));
  return true;
}

// Needs the movie atom, which Rewrite has checked for. Each track directly in the movie must have
// a loaded table among its descendants, and any "saio" refuses the file because its offsets are
// not shifted.
bool TM4ATagWriter::OffsetsAccountedFor(const TM4AFile &AFile, QString *AError) {
  const TM4AAtom *Movie = AFile.MovieAtom();
  for (int I = 0; I < AFile.AtomCount(); ++I) {
    const TM4AAtom *A = AFile.Atom(I);
    if (A->Name() == "saio")
      return Fail(AError, QStringLiteral("The file holds auxiliary sample offsets, which are not adjusted"));
    if (A->Name() != "trak" || A->ParentID() != Movie->ID())
      continue;
    const bool HasTable = std::any_of(AFile.ChunkOffsetTables().begin(), AFile.ChunkOffsetTables().end(), [&](const auto &T) {
      for (const TM4AAtom *P = AFile.ParentAtom(AFile.Atom(T->ID())); P; P = AFile.ParentAtom(P))
        if (P == A)
          return true;
      return false;
    });
    if (!HasTable)
      return Fail(AError, QStringLiteral("A track has no chunk offset table"));
  }
  return true;
}

namespace {

// Reads ADest back as a whole and checks that it says what was meant to be written.
bool Verify(QIODevice &ADest, quint64 AMetaAt, const QByteArray &AMeta, const std::vector<TTablePlan> &APlans,
            QString *AError) {
  TM4AFile Check;
  // A fresh TM4AFile with tables loaded reads ADest the way Rewrite read the source.
  Check.SetLoadSTCO(true);
  Check.LoadFromStream(ADest, QString(), 0);
  const TM4AAtom *Meta = Check.MetaAtom();
  bool Ok = Check.Exists() && !Check.Damaged() && Meta && Meta->Offset() == AMetaAt &&
            Meta->Size() == quint64(AMeta.size()) && Check.ChunkOffsetTables().size() == APlans.size();
  if (Ok && ADest.seek(qint64(AMetaAt)))
    Ok = ADest.read(AMeta.size()) == AMeta;
  for (size_t I = 0; Ok && I < APlans.size(); ++I)
    Ok = Check.ChunkOffsetTables()[I]->ChunkList() == APlans[I].Entries &&
         Check.ChunkOffsetTables()[I]->Offset() + 8 == APlans[I].EntriesAt;
  return Ok || Fail(AError, QStringLiteral("The rewritten file did not read back as written"));
}

// WriteTag and UpdateTag both end up here; AMakeMeta gets the file's current tag and returns the
// whole new "meta" atom, header included.
bool RewriteFile(const QString &AFilename, const std::function<QByteArray(TM4ATag &)> &AMakeMeta, QString *AError) {
  return TM4ATagWriter::ReplaceFile(
      AFilename,
      [&](QIODevice &ASource, QIODevice &ADest, QString *ARewriteError) {
        return TM4ATagWriter::Rewrite(ASource, ADest, AMakeMeta, ARewriteError);
      },
      AError);
}

} // namespace

// Source reads the target while ARewrite writes the replacement. Discard follows any failure,
// Commit only a success, and Source is closed before the commit.
bool TM4ATagWriter::ReplaceFile(const QString &AFilename, const TRewrite &ARewrite, QString *AError) {
  QString Error;
  TSWSafeReplace Replace(AFilename);
  if (!Replace.Open(&Error))
    return Fail(AError, Error);
  QFile Source(Replace.Target());
  if (!Source.open(QIODevice::ReadOnly)) {
    Replace.Discard();
    return Fail(AError, QStringLiteral("Cannot open %1: %2").arg(AFilename, Source.errorString()));
  }
  if (!ARewrite(Source, Replace.File(), &Error)) {
    Replace.Discard();
    return Fail(AError, QStringLiteral("%1 (%2)").arg(Error, AFilename));
  }
  Source.close();
  return Replace.Commit(AError);
}

bool TM4ATagWriter::Rewrite(QIODevice &ASource, QIODevice &ADest, const std::function<QByteArray(TM4ATag &)> &AMakeMeta,
                            QString *AError) {
  TM4AFile File;
  File.SetLoadSTCO(true);
  File.LoadFromStream(ASource, QString(), 0);
  if (!File.Exists())
    return Fail(AError, QStringLiteral("Not an MPEG-4 file"));
  if (File.Fragmented())
    return Fail(AError, QStringLiteral("The file is fragmented; the offsets of its fragments are not adjusted"));
  if (File.Damaged())
    return Fail(AError, QStringLiteral("The file's atom structure is damaged"));
  const TM4AAtom *Movie = File.MovieAtom();
  if (!Movie)
    return Fail(AError, QStringLiteral("The file has no movie atom"));

  TM4ATag Tag;
  // The current tag is loaded even for WriteTag, whose callback ignores it.
  File.LoadTag(ASource, Tag);
  QByteArray Meta = AMakeMeta(Tag);
  // A leading "free" in "udta" becomes the tag's place, its bytes replaced like an old "meta".
  // When that atom has a 64-bit size, Meta gets a 16-byte header: 1000 bytes become 1008, and the
  // size field says 1008.
  TM4AAtom *Old = File.MetaAtom();
  if (!Old)
    Old = File.CreateMETAAtom();
  // A "meta" atom with a 64-bit size is written back with one.
  if (Old && Old->SizeForm() == TM4ASizeForm::sfLarge)
    Meta = BigEndian(1, 4) + "meta" + BigEndian(quint64(Meta.size()) + 8, 8) + Meta.mid(8);

  // The bytes [Start, End) are replaced by New; Enclosing and its ancestors grow or shrink.
  quint64 Start = 0;
  quint64 End = 0;
  QByteArray New = Meta;
  quint64 MetaAt = 0;
  const TM4AAtom *Enclosing = nullptr;
  // There are three cases: replace the old or renamed atom; append to the existing "udta" at its
  // ChildrenEnd, before any trailing zeros; or wrap Meta in a new "udta" at the end of the movie's
  // atoms.
  if (Old) {
    Start = Old->Offset();
    End = Old->End();
    Enclosing = File.ParentAtom(Old);
  } else if (const TM4AAtom *UserData = File.UserDataAtom()) {
    Start = End = UserData->ChildrenEnd();
    Enclosing = UserData;
  } else {
    Start = End = Movie->ChildrenEnd();
    New.clear();
    TM4AHelper::WriteAtomHeader(New, "udta", quint32(8 + Meta.size()));
    New.append(Meta);
    Enclosing = Movie;
  }
  // MetaAt skips the new "udta" header when one was added: 8 bytes then, 0 otherwise.
  MetaAt = Start + quint64(New.size() - Meta.size());
  // Example: an old 2000-byte "meta" replaced by 1500 bytes gives Delta -500; an insertion's Delta
  // is New's size.
  const qint64 Delta = qint64(New.size()) - qint64(End - Start);

  struct TSizePatch {
    quint64 At;
    QByteArray Bytes;
  };
  std::vector<TSizePatch> Sizes;
  // Every ancestor starts before Start, so its size field sits at the same place in the new file
  // and can be patched after the copy.
  for (const TM4AAtom *P = Enclosing; P; P = File.ParentAtom(P)) {
    const quint64 NewSize = quint64(qint64(P->Size()) + Delta);
    switch (P->SizeForm()) {
    case TM4ASizeForm::sfNormal:
      if (NewSize > 0xFFFFFFFFu)
        return Fail(AError, QStringLiteral("The \"%1\" atom would outgrow its 32-bit size").arg(QString::fromLatin1(P->Name())));
      Sizes.push_back({P->Offset(), BigEndian(NewSize, 4)});
      break;
    case TM4ASizeForm::sfLarge:
      Sizes.push_back({P->Offset() + 8, BigEndian(NewSize, 8)});
      break;
    case TM4ASizeForm::sfToEnd:
      break; // still reaches to the end
    }
  }
  std::vector<TTablePlan> Tables;
  // Tables are planned before anything is written, so an offset into the replaced range stops the
  // rewrite with nothing written.
  if (!PlanTables(File, Start, End, Delta, Tables, AError))
    return false;
  // With Delta 0 no offset moves, so tracks without tables and "saio" atoms do not matter.
  if (Delta != 0 && !OffsetsAccountedFor(File, AError))
    return false;

  const quint64 SourceSize = quint64(ASource.size());
  // ADest gets [0, Start), then New, then [End, end of source); the patches below go into this
  // copy.
  if (!ADest.seek(0) || !CopyRange(ASource, ADest, 0, Start) || ADest.write(New) != New.size() ||
      !CopyRange(ASource, ADest, End, SourceSize))
    return Fail(AError, QStringLiteral("Error writing the new file: %1").arg(ADest.errorString()));
  for (const TSizePatch &S : Sizes)
    if (!WriteAt(ADest, S.At, S.Bytes))
      return Fail(AError, QStringLiteral("Error writing the new file: %1").arg(ADest.errorString()));
  for (const TTablePlan &T : Tables) {
    QByteArray Entries;
    Entries.reserve(qsizetype(T.Entries.size()) * T.Width);
    for (const quint64 E : T.Entries)
      Entries.append(BigEndian(E, T.Width));
    if (!WriteAt(ADest, T.EntriesAt, Entries))
      return Fail(AError, QStringLiteral("Error writing the new file: %1").arg(ADest.errorString()));
  }
  // The result is checked as a whole before ReplaceFile may commit it.
  return Verify(ADest, MetaAt, Meta, Tables, AError);
}

bool TM4ATagWriter::WriteTag(const QString &AFilename, const TM4ATag &ATag, QString *AError) {
  // ATag is written whatever tag the file held.
  return RewriteFile(AFilename, [&](TM4ATag &) { return ATag.SaveToBytes(); }, AError);
}

// AEdit changes the tag read from the file, so any field it leaves alone is kept.
bool TM4ATagWriter::UpdateTag(const QString &AFilename, const std::function<void(TM4ATag &)> &AEdit, QString *AError) {
  return RewriteFile(
      AFilename,
      [&](TM4ATag &ATag) {
        AEdit(ATag);
        return ATag.SaveToBytes();
      },
      AError);
}

// Nothing moves here: the copy keeps every size and offset, and only the "meta" atom's name and
// body are overwritten.
bool TM4ATagWriter::ClearTag(const QString &AFilename, QString *AError) {
  QString Error;
  TSWSafeReplace Replace(AFilename);
  if (!Replace.Open(&Error))
    return Fail(AError, Error);
  QFile Source(Replace.Target());
  if (!Source.open(QIODevice::ReadOnly)) {
    Replace.Discard();
    return Fail(AError, QStringLiteral("Cannot open %1: %2").arg(AFilename, Source.errorString()));
  }
  TM4AFile File;
  File.LoadFromStream(Source, QString(), 0);
  const TM4AAtom *Meta = File.MetaAtom();
  QString Problem;
  if (!File.Exists())
    Problem = QStringLiteral("Not an MPEG-4 file");
  else if (Meta && Meta->Truncated())
    Problem = QStringLiteral("The file's atom structure is damaged");
  // A file with no tag is a success and stays untouched; a non-MPEG-4 file or a truncated "meta"
  // is an error.
  if (!Problem.isEmpty() || !Meta) {
    Replace.Discard();
    return Problem.isEmpty() || Fail(AError, QStringLiteral("%1 (%2)").arg(Problem, AFilename));
  }
  // The whole file is copied first, then the atom is overwritten in the copy at the same offsets.
  if (!CopyRange(Source, Replace.File(), 0, quint64(Source.size())) || !TM4AFile::ConvertAtomToFree(*Meta, Replace.File())) {
    const QString Text = QStringLiteral("Error writing the new file: %1 (%2)").arg(Replace.File().errorString(), AFilename);
    Replace.Discard();
    return Fail(AError, Text);
  }
  Source.close();
  return Replace.Commit(AError);
}
