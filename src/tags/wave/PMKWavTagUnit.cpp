/*
 * Keeps the INFO items as TPMKWAVCommentField objects in FTagList. The property getter reads them
 * through the iterator over that same list. LoadFromStream walks the sub-chunks from a start
 * offset for at most FLISTSize bytes, decoding each text and skipping pad bytes. SaveToBytes,
 * ListChunk and GetSize work from the same items, keeping only those that report they exist.
 * Access by identifier goes through the inherited FieldByKey.
 */
#include "PMKWavTagUnit.h"

#include "PMKTagTextUnit.h"
#include "PMKWAVPropertyGetterUnit.h"

#include <QIODevice>
#include <QStringDecoder>
#include <QtEndian>

namespace {

// INFO texts are UTF-8 by the format's rule, but many programs wrote them in their 8-bit code
// page; such bytes are not valid UTF-8 and are read as Windows-1252 instead of as U+FFFD.
QString DecodeText(const QByteArray &ABytes) {
  // Stateless makes each call decode its bytes alone. hasError is then set if any byte sequence
  // was invalid UTF-8.
  QStringDecoder Decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString Text = Decoder(ABytes);
  if (Decoder.hasError())
    Text = TPMKTagText::FromAnsi(ABytes);
  // Both the UTF-8 result and the fallback pass through the same trimming.
  return TPMKTagText::Trim(Text);
}

} // namespace

TPMKWavTag::TPMKWavTag() {
  FName = QStringLiteral("WAV");
  // The iterator must exist before the getter, because the getter keeps its raw pointer. Both
  // refer to FTagList, which they must not outlive.
  FTagIterator = std::make_unique<TAbstractTagIterator>(&FTagList);
  FPropertyGetter = std::make_unique<TPMKWavPropertyGetter>(FTagIterator.get());
}

TPMKWavTag::~TPMKWavTag() = default;

bool TPMKWavTag::LoadFromStream(QIODevice &AStream, const QString &, qint64 AOffset, TSeekOrigin ASeekOrigin) {
  // With soEnd the offset counts back from the end: for a 1000-byte stream and an offset of 100,
  // the start is 900.
  qint64 Start = AOffset;
  if (ASeekOrigin == TSeekOrigin::soCurrent)
    Start = AStream.pos() + AOffset;
  else if (ASeekOrigin == TSeekOrigin::soEnd)
    Start = AStream.size() - AOffset;
  FTagList.clear();
  // This is set before any check, so a failed load still leaves the end position at the clamped
  // start.
  FEndPosition = qint32(qBound<qint64>(0, Start, qint64(0x7FFFFFFF)));
  const qint64 StreamSize = AStream.size();
  if (Start < 0 || Start > StreamSize || !AStream.seek(Start))
    return false;
  FOffsetInStream = qint32(qMin<qint64>(Start, 0x7FFFFFFF));
  // For example, Start 36 with FLISTSize 100 in a 1000-byte stream gives End 136; a shorter stream
  // cuts End to its size.
  const qint64 End = qMin(Start + qint64(FLISTSize), StreamSize);
  qint64 Pos = Start;
  qint64 Previous = -1;
  // Pos != Previous stops the loop when an item makes no progress. Fewer than two bytes left
  // before End ends the walk.
  while (Pos < StreamSize && Pos != Previous && Pos < End - 1) {
    Previous = Pos;
    if (!AStream.seek(Pos))
      break;
    const QByteArray Header = AStream.read(8);
    if (Header.size() < 8)
      break;
    const QByteArray Key = Header.left(4);
    const quint32 DataSize = qFromLittleEndian<quint32>(Header.constData() + 4);
    // An item never reaches past the chunk, whatever size it states.
    const qint64 DataEnd = qMin(Pos + 8 + qint64(DataSize), End);
    const QByteArray Data = DataEnd > Pos + 8 ? AStream.read(DataEnd - Pos - 8) : QByteArray();
    if (Key == "cue " || Key == "LIST") {
      // A chunk of the file, not an item: the list ended before the size it claimed.
      break;
    }
    // The advance uses the bytes actually read, not the stated size, so a short read cannot push
    // Pos past what exists.
    Pos = Pos + 8 + Data.size();
    // An identifier containing "smp" in any case ends the list. The end position is then the
    // chunk's end rather than where the item stopped.
    if (Key.toLower().contains("smp")) {
      Pos = End;
      break;
    }
    // An identifier starting with a zero byte is skipped but still consumed, so zero filling
    // inside the chunk adds no items.
    if (Key.at(0) != '\0')
      FTagList.push_back(std::make_unique<TPMKWAVCommentField>(Key, DecodeText(Data)));
    // A zero byte after an item is its pad byte; writers that left it out go on directly.
    char Pad = 1;
    if (Pos < End && AStream.seek(Pos) && AStream.getChar(&Pad) && Pad == '\0')
      ++Pos;
  }
  FEndPosition = qint32(qMin<qint64>(Pos, 0x7FFFFFFF));
  // The load succeeds even when no item was read, as long as the start lay inside the stream.
  FExists = true;
  return true;
}

QByteArray TPMKWavTag::SaveToBytes() const {
  QByteArray Out;
  // Only items that report Exists() are written, in list order, so empty items and numeric items
  // holding "0" are dropped.
  for (const auto &F : FTagList)
    if (F->Exists())
      F->SaveToStream(Out);
  return Out;
}

void TPMKWavTag::SaveToStream(QIODevice &AStream) { AStream.write(SaveToBytes()); }

QByteArray TPMKWavTag::ListChunk() const {
  const QByteArray Items = SaveToBytes();
  char Size[4];
  // The size covers "INFO" plus the items. One item "INAM" holding "Hi" takes 12 bytes, giving a
  // size of 16 and a 24-byte chunk.
  qToLittleEndian(quint32(Items.size() + 4), Size);
  return QByteArray("LIST") + QByteArray(Size, 4) + QByteArray("INFO") + Items;
}

qint32 TPMKWavTag::GetSize() const {
  // The count starts at 4 for the "INFO" type. The cast below relies on every list entry being a
  // TPMKWAVCommentField, as both places in this class that add entries create.
  qint64 Size = 4;
  for (const auto &F : FTagList)
    if (F->Exists())
      Size += static_cast<const TPMKWAVCommentField *>(F.get())->Size();
  return qint32(qMin<qint64>(Size, 0x7FFFFFFF));
}

QString TPMKWavTag::GetContentByKey(const QString &AKey) const {
  if (const auto *F = dynamic_cast<const TPMKWAVCommentField *>(FieldByKey(AKey)))
    return F->Content();
  return {};
}

qint32 TPMKWavTag::GetContentByKeyAsInteger(const QString &AKey) const {
  // A missing item gives -1, and so does text that is not a number, through the default passed to
  // StrToIntDef.
  if (!FieldByKey(AKey))
    return -1;
  return TPMKTagText::StrToIntDef(GetContentByKey(AKey), -1);
}

void TPMKWavTag::SetContentByKey(const QString &AKey, const QString &AValue) {
  if (auto *F = dynamic_cast<TPMKWAVCommentField *>(FieldByKey(AKey))) {
    F->SetValue(AValue);
    return;
  }
  // A new item takes the key as Latin-1 bytes and goes to the end of the list.
  AddField(AKey.toLatin1(), AValue);
}

TPMKWAVCommentField *TPMKWavTag::AddField(const QByteArray &AKey, const QString &AValue) {
  auto Field = std::make_unique<TPMKWAVCommentField>(AKey, AValue);
  auto *Raw = Field.get();
  FTagList.push_back(std::move(Field));
  return Raw;
}

void TPMKWavTag::Clear() { FTagList.clear(); }

void TPMKWavTag::ClearIntegerTags() {
  // Each identifier is looked up afresh after the previous erase, so the indices stay valid; only
  // the first item of each is removed.
  for (const char *Key : {"ICRD", "IRTD", "RELT", "QUAL", "RECY", "TRKN", "DISC", "OBSC"}) {
    const int I = IndexOfKey(QLatin1String(Key));
    if (I >= 0)
      FTagList.erase(FTagList.begin() + I);
  }
}
