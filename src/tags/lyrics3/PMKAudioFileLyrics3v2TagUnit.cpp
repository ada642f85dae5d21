/*
 * Reads and writes Lyrics3v2 tags: "LYRICSBEGIN", fields of a three-letter identifier plus a
 * five-digit length plus the value, then a six-digit size and "LYRICS200". LoadFromStream finds
 * the trailer at a given end, checks that the stored size leads back to the start marker, and
 * hands the bytes to ParseTag. It records where a start marker lies when the tag cannot be read.
 * SaveToBytes rebuilds the whole tag from the field list. ReplaceFields edits an existing block
 * field by field and leaves the other fields as they are.
 */
#include "PMKAudioFileLyrics3v2TagUnit.h"

#include "PMKTagTextUnit.h"

#include <QIODevice>

#include <algorithm>

namespace {

constexpr int TrailerSize = 15; // six digits of size and "LYRICS200"
constexpr int BeginSize = 11;   // "LYRICSBEGIN"

// A decimal number made of digits only; -1 otherwise.
qint64 Digits(QByteArrayView AText) {
  // Empty text or any non-digit gives -1. For example, "00123" gives 123 and "12a" gives -1.
  if (AText.isEmpty())
    return -1;
  qint64 V = 0;
  for (const char C : AText) {
    if (C < '0' || C > '9')
      return -1;
    V = V * 10 + (C - '0');
  }
  return V;
}

// Cuts UTF-8 at a character boundary at or before AMax bytes.
QByteArray CutUtf8(QByteArray AValue, qsizetype AMax) {
  if (AValue.size() <= AMax)
    return AValue;
  qsizetype N = AMax;
  // When the byte at AMax continues a multi-byte character, the cut moves back to that character's
  // first byte. The character is then dropped whole.
  while (N > 0 && (quint8(AValue.at(N)) & 0xC0) == 0x80)
    --N;
  AValue.truncate(N);
  return AValue;
}

} // namespace

TPMKLyrics3v2Tag::TPMKLyrics3v2Tag() {
  FName = QStringLiteral("Lyrics3v2");
  FTagIterator = std::make_unique<TAbstractTagIterator>(&FTagList);
}

TPMKLyrics3v2Tag::~TPMKLyrics3v2Tag() = default;

// An exact, case-sensitive match against the eight field identifiers.
bool TPMKLyrics3v2Tag::IsFieldID(QByteArrayView AKey) {
  for (const char *K : {"IND", "LYR", "INF", "AUT", "EAL", "EAR", "ETT", "IMG"})
    if (AKey == K)
      return true;
  return false;
}

void TPMKLyrics3v2Tag::AppendField(QByteArray &AOut, const QByteArray &AKey, QByteArray AValue) {
  AValue = CutUtf8(std::move(AValue), MaxFieldSize);
  // For example, key "LYR" with "hello" gives "LYR00005hello".
  AOut += AKey + QByteArray::number(AValue.size()).rightJustified(5, '0') + AValue;
}

std::optional<QByteArray> TPMKLyrics3v2Tag::ReplaceFields(const QByteArray &ABlock,
                                                          const std::vector<std::pair<QByteArray, QString>> &AValues) {
  // The block must carry both markers, and its size field must equal the block size minus the 15
  // trailer bytes.
  if (ABlock.size() < BeginSize + TrailerSize || !ABlock.startsWith("LYRICSBEGIN") || !ABlock.endsWith("LYRICS200") ||
      Digits(QByteArrayView(ABlock).last(TrailerSize).first(6)) != ABlock.size() - TrailerSize)
    return std::nullopt;
  const qsizetype Stop = ABlock.size() - TrailerSize;
  QByteArray Tag("LYRICSBEGIN");
  qsizetype Pos = BeginSize;
  while (Pos < Stop) {
    // Fewer than 8 bytes cannot hold an identifier and a length.
    if (Stop - Pos < 8)
      return std::nullopt;
    const QByteArray Id = ABlock.mid(Pos, 3);
    const qint64 Len = Digits(QByteArrayView(ABlock).sliced(Pos + 3, 5));
    if (Len < 0 || Len > Stop - Pos - 8)
      return std::nullopt;
    // A named field gets its new value, or is dropped when that value is empty. Unnamed fields are
    // copied byte for byte. A name not present in the block adds nothing.
    const auto Named = std::find_if(AValues.begin(), AValues.end(), [&](const auto &V) { return V.first == Id; });
    if (Named == AValues.end())
      Tag += ABlock.mid(Pos, 8 + Len);
    else if (!Named->second.isEmpty())
      AppendField(Tag, Id, Named->second.toUtf8());
    Pos += 8 + Len;
  }
  // A result too large for the six-digit size fails as a whole.
  if (Tag.size() > MaxTagSize)
    return std::nullopt;
  return Tag + QByteArray::number(Tag.size()).rightJustified(6, '0') + "LYRICS200";
}

void TPMKLyrics3v2Tag::Clear() {
  FTagList.clear();
  FExists = false;
  // FBadTag and FOffsetInStream are not reset here.
  FTagSize = 0;
}

bool TPMKLyrics3v2Tag::LoadFromStream(QIODevice &AStream, const QString &, qint64 AOffset, TSeekOrigin ASeekOrigin) {
  Clear();
  FBadTag = false;
  FBadTagStart = -1;
  const qint64 Size = AStream.size();
  // With soEnd the offset counts back from the end. For example, size 1000 and offset 128 give End
  // 872. The trailer is the 15 bytes ending at End.
  qint64 End = AOffset;
  if (ASeekOrigin == TSeekOrigin::soEnd)
    End = Size - AOffset;
  else if (ASeekOrigin == TSeekOrigin::soCurrent)
    End = AStream.pos() + AOffset;
  if (End < TrailerSize || End > Size || !AStream.seek(End - TrailerSize))
    return false;
  const QByteArray Trailer = AStream.read(TrailerSize);
  // The marker may sit anywhere in the 15 bytes.
  if (!Trailer.contains("LYRICS200"))
    return false;
  // A size field with non-digits gives -1, which is clamped to 0.
  const qint64 Stored = qMax<qint64>(0, Digits(QByteArrayView(Trailer).first(6)));
  // A tag that ends here but cannot be read: where its start marker lies, for a repair.
  auto Bad = [&] {
    Clear();
    FBadTag = true;
    const qint64 From = qMax<qint64>(0, End - TrailerSize - MaxTagSize);
    if (AStream.seek(From)) {
      const QByteArray Before = AStream.read(End - TrailerSize - From);
      const qsizetype At = Before.lastIndexOf("LYRICSBEGIN");
      if (At >= 0)
        FBadTagStart = From + At;
    }
    return false;
  };
  // The stored size is a claim: the tag must fit in front of its end.
  if (Stored + TrailerSize > End)
    return Bad();
  // A stored size of 100 gives FTagSize 115 and Start End - 115. A stored size of 0 gives an empty
  // tag that still exists, with Start equal to End.
  FTagSize = Stored == 0 ? 0 : quint32(Stored + TrailerSize);
  const qint64 Start = End - FTagSize;
  QByteArray Tag;
  if (FTagSize > 0) {
    if (!AStream.seek(Start))
      return false;
    Tag = AStream.read(FTagSize);
    // The size must lead to the start marker: a trailer whose size takes in other bytes (the
    // audio) would have them dropped as a tag when the tags are written again.
    if (!Tag.startsWith("LYRICSBEGIN"))
      return Bad();
  }
  FOffsetInStream = qint32(Start);
  FExists = true;
  if (FTagSize > 0)
    ParseTag(Tag);
  return true;
}

// The same checks for a block that ends with the trailer, but without the search for a start
// marker.
bool TPMKLyrics3v2Tag::LoadFromBytes(const QByteArray &ABlock) {
  Clear();
  if (ABlock.size() < TrailerSize || !ABlock.right(TrailerSize).contains("LYRICS200"))
    return false;
  const qint64 Stored = qMax<qint64>(0, Digits(QByteArrayView(ABlock).last(TrailerSize).first(6)));
  if (Stored + TrailerSize > ABlock.size())
    return false;
  FTagSize = Stored == 0 ? 0 : quint32(Stored + TrailerSize);
  if (FTagSize > 0 && !QByteArrayView(ABlock).last(FTagSize).startsWith("LYRICSBEGIN")) {
    Clear();
    return false;
  }
  FOffsetInStream = qint32(ABlock.size() - FTagSize);
  FExists = true;
  if (FTagSize > 0)
    ParseTag(QByteArrayView(ABlock).last(FTagSize));
  return true;
}

bool TPMKLyrics3v2Tag::ParseTag(QByteArrayView ATag) {
  // The fields lie between the start marker and the size field; nothing outside the tag is read.
  const qsizetype Stop = ATag.size() - TrailerSize;
  qsizetype Pos = BeginSize;
  // An unknown identifier moves on by only 3 bytes, so scanning can meet a field again. A bad
  // length moves on by 8. Lengths are clipped at the size field.
  while (Pos + 3 <= Stop) {
    const QByteArrayView Id = ATag.sliced(Pos, 3);
    Pos += 3;
    if (!IsFieldID(Id))
      continue;
    if (Pos + 5 > Stop)
      break;
    const qint64 Len = Digits(ATag.sliced(Pos, 5));
    Pos += 5;
    if (Len < 0)
      continue;
    const qsizetype N = qsizetype(qMin<qint64>(Len, Stop - Pos));
    const QString Text = QString::fromUtf8(ATag.sliced(Pos, N));
    Pos += N;
    if (Id == "IMG") {
      // An image field with only blanks is left out.
      if (!TPMKTagText::Trim(Text).isEmpty()) {
        auto Image = std::make_unique<TPMKLyrics3v2ImageField>();
        Image->SetContent(Text);
        FTagList.push_back(std::move(Image));
      }
    } else {
      FTagList.push_back(std::make_unique<TPMKLyrics3v2TextField>(Id.toByteArray(), Text));
    }
  }
  // Always true, whatever was skipped.
  return true;
}

QByteArray TPMKLyrics3v2Tag::SaveToBytes() const {
  const QString Lyrics = GetContentByKey(QStringLiteral("LYR"));
  bool Stamps = false;
  for (const QString &Line : Lyrics.split(QLatin1Char('\n')))
    if (Line.contains(QLatin1Char('[')) && Line.contains(QLatin1Char(']')))
      Stamps = true;
  QByteArray Tag("LYRICSBEGIN");
  // IND always comes first with three flags: lyrics present, a line holding both '[' and ']', and
  // a constant '0'. Any stored IND field is skipped below.
  Tag += QByteArray("IND00003") + (Lyrics.isEmpty() ? '0' : '1') + (Stamps ? '1' : '0') + '0';
  for (const auto &F : FTagList) {
    if (F->Key().compare("IND", Qt::CaseInsensitive) == 0)
      continue;
    QByteArray Field;
    F->SaveToStream(Field);
    // Six digits count the whole tag: fields that would overflow them are left out.
    if (Tag.size() + Field.size() > MaxTagSize)
      continue;
    Tag += Field;
  }
  // The size counts from the start marker through the last field, so a read of it plus 15 finds
  // the start again.
  return Tag + QByteArray::number(Tag.size()).rightJustified(6, '0') + "LYRICS200";
}

void TPMKLyrics3v2Tag::SaveToStream(QIODevice &AStream) { AStream.write(SaveToBytes()); }

QString TPMKLyrics3v2Tag::GetContentByKey(const QString &AKey) const {
  // Gives empty text when the field is missing or is not a text field, as with IMG.
  if (const auto *T = dynamic_cast<const TPMKLyrics3v2TextField *>(FieldByKey(AKey)))
    return T->Content();
  return {};
}

void TPMKLyrics3v2Tag::SetContentByKey(const QString &AKey, const QString &AValue) {
  // The first match, ignoring case, is changed. A matching field that is not a text field (IMG)
  // stays unchanged, and no field is added.
  for (auto &F : FTagList)
    if (QString::fromLatin1(F->Key()).compare(AKey, Qt::CaseInsensitive) == 0) {
      if (auto *T = dynamic_cast<TPMKLyrics3v2TextField *>(F.get()))
        T->SetValue(AValue);
      return;
    }
  FTagList.push_back(std::make_unique<TPMKLyrics3v2TextField>(AKey.toLatin1(), AValue));
}
