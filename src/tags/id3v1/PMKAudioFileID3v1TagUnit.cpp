/*
 * Reads and writes the fixed 128-byte ID3v1 block and keeps its seven fields in a fixed order. The
 * fields are created once and sit in FFieldStore while no tag is loaded. LoadFromBytes fills them
 * and List moves them into FTagList, while Reset moves them back, so their place follows FExists.
 * LoadFromStream finds the block at the end of the stream and hands it to LoadFromBytes.
 * SaveToBytes builds a fresh block from the field contents, and MergeFields splices chosen fields
 * of one block into another.
 */
#include "PMKAudioFileID3v1TagUnit.h"

#include "PMKTagTextUnit.h"
#include "genre_class.h"

#include <QIODevice>

namespace {

// Texts end at their first zero byte.
QString ReadText(QByteArrayView ABlock, qsizetype AOffset, qsizetype ASize) {
  // Offset and size are fixed positions inside the block; for a title of "Abc" followed by zeros
  // only "Abc" is decoded.
  QByteArrayView V = ABlock.sliced(AOffset, ASize);
  const qsizetype Zero = V.indexOf('\0');
  return TPMKTagText::FromAnsi(Zero < 0 ? V : V.first(Zero));
}

void WriteText(QByteArray &ABlock, qsizetype AOffset, qsizetype ASize, const QString &AText) {
  // The text is cut to the field width and only its own bytes are replaced, so the rest keeps the
  // block's zeros: "Rock" in the 30-byte title writes 4 bytes and leaves 26 zeros.
  const QByteArray B = TPMKTagText::ToAnsi(AText).left(ASize);
  ABlock.replace(AOffset, B.size(), B);
}

} // namespace

void TPMKID3v1GenreField::SetGenreIndex(quint8 AValue) {
  FGenreIndex = AValue;
  // Index and text change together, so GetExists, which checks only the index, agrees with the
  // content.
  FContent = TGenreObject::Instance().GetGenre(AValue);
}

void TPMKID3v1GenreField::SetValue(const QString &AValue) {
  FContent = AValue;
  // The lookup ignores case, so "rock" finds the index of "Rock" while the text keeps the spelling
  // given.
  FGenreIndex = quint8(TGenreObject::Instance().GetIndex(AValue));
}

void TPMKID3v1GenreField::Clear() {
  FContent.clear();
  // 255 is the no-genre value, and GetExists reports false for it.
  FGenreIndex = 255;
}

TPMKID3v1Tag::TPMKID3v1Tag() {
  FName = QStringLiteral("ID3v1");
  // Each field is handed to the store, which owns it, and its raw pointer is kept so it can be
  // reached wherever it moves between store and list.
  auto Add = [this](auto AField) {
    auto *Raw = AField.get();
    FFieldStore.push_back(std::move(AField));
    return Raw;
  };
  FTitleField = Add(std::make_unique<TPMKID3v1TextField>("Title"));
  FArtistField = Add(std::make_unique<TPMKID3v1TextField>("Artist"));
  FAlbumField = Add(std::make_unique<TPMKID3v1TextField>("Album"));
  FYearField = Add(std::make_unique<TPMKID3v1ValueField>("Year"));
  FCommentField = Add(std::make_unique<TPMKID3v1TextField>("Comment"));
  FTrackField = Add(std::make_unique<TPMKID3v1ValueField>("Track"));
  FGenreField = Add(std::make_unique<TPMKID3v1GenreField>("Genre"));
  // -1 marks no year or track; SaveToBytes writes these only when they are above zero.
  FYearField->SetValue(-1);
  FTrackField->SetValue(-1);
  // The iterator walks FTagList, so it sees no fields until a tag has been loaded.
  FTagIterator = std::make_unique<TAbstractTagIterator>(&FTagList);
}

TPMKID3v1Tag::~TPMKID3v1Tag() = default;

void TPMKID3v1Tag::Unlist() {
  // Moves the fields back into the store so that they stay owned while no tag is listed.
  for (auto &F : FTagList)
    FFieldStore.push_back(std::move(F));
  FTagList.clear();
}

void TPMKID3v1Tag::List() {
  Unlist();
  // Always in the tag's own order, whatever order the store holds them in.
  for (TPMKAbstractTagField *Want : std::initializer_list<TPMKAbstractTagField *>{
           FTitleField, FArtistField, FAlbumField, FYearField, FCommentField, FTrackField, FGenreField})
    for (auto &F : FFieldStore)
      if (F.get() == Want) {
        // Moving leaves an empty slot in the store and the break stops at the first match;
        // clearing the store afterwards drops those empty slots.
        FTagList.push_back(std::move(F));
        break;
      }
  FFieldStore.clear();
}

void TPMKID3v1Tag::Reset() {
  Unlist();
  FOffsetInStream = -1;
  FExists = false;
}

bool TPMKID3v1Tag::LoadFromStream(QIODevice &AStream, const QString &, qint64, TSeekOrigin) {
  Reset();
  const qint64 Size = AStream.size();
  // A stream shorter than the block, or a failed seek, means no tag; for a 5000-byte file the
  // block is read from byte 4872.
  if (Size < TagSize || !AStream.seek(Size - TagSize))
    return false;
  if (!LoadFromBytes(AStream.read(TagSize)))
    return false;
  // This is set after LoadFromBytes because that call sets the offset to 0, its position within
  // the block it was given.
  FOffsetInStream = qint32(Size - TagSize);
  return true;
}

bool TPMKID3v1Tag::LoadFromBytes(QByteArrayView ABlock) {
  Reset();
  if (ABlock.size() != TagSize || !ABlock.startsWith("TAG"))
    return false;
  FOffsetInStream = 0;
  FTitleField->SetValue(ReadText(ABlock, 3, 30));
  FArtistField->SetValue(ReadText(ABlock, 33, 30));
  FAlbumField->SetValue(ReadText(ABlock, 63, 30));
  FYearField->SetValueAsString(TPMKTagText::FromAnsi(ABlock.sliced(93, 4)));
  // A zero at byte 125 followed by a track byte marks version 1.1.
  if (ABlock[125] != '\0') {
    FMinVersion = 0;
    FCommentField->SetValue(ReadText(ABlock, 97, 30));
    // In version 1.0 the comment takes all 30 bytes and there is no track.
    FTrackField->SetValue(-1);
  } else {
    FMinVersion = 1;
    FCommentField->SetValue(ReadText(ABlock, 97, 28));
    const quint8 Track = quint8(ABlock[126]);
    // A track byte of 255 is read as no track, while a zero byte gives track 0.
    FTrackField->SetValue(Track == 255 ? -1 : Track);
  }
  // The genre byte is always taken; a byte past the list gives an empty genre text but keeps the
  // index.
  FGenreField->SetGenreIndex(quint8(ABlock[127]));
  List();
  FExists = true;
  return true;
}

QByteArray TPMKID3v1Tag::SaveToBytes() const {
  // The block starts as zeros, so fields that do not exist, or are shorter than their width, stay
  // zero-filled.
  QByteArray B(TagSize, '\0');
  B.replace(0, 3, "TAG");
  if (FTitleField->Exists())
    WriteText(B, 3, 30, FTitleField->Content());
  if (FArtistField->Exists())
    WriteText(B, 33, 30, FArtistField->Content());
  if (FAlbumField->Exists())
    WriteText(B, 63, 30, FAlbumField->Content());
  if (FYearField->Content() > 0)
    WriteText(B, 93, 4, QString::number(FYearField->Content()));
  // With a track the comment is cut to 28 bytes, byte 125 keeps its zero and byte 126 gets the
  // track, so the block reads back as version 1.1; track 7 puts byte 7 there.
  if (FTrackField->Content() > 0) {
    WriteText(B, 97, 28, FCommentField->Content());
    B[126] = char(quint8(FTrackField->Content()));
  } else {
    WriteText(B, 97, 30, FCommentField->Content());
  }
  // The genre byte is written even when no genre is set, as 255.
  B[127] = char(FGenreField->GenreIndex());
  return B;
}

QByteArray TPMKID3v1Tag::MergeFields(const QByteArray &AOld, const QByteArray &ANew, const QStringList &AKeys) {
  // Anything other than two whole blocks gives ANew unchanged.
  if (AOld.size() != TagSize || ANew.size() != TagSize)
    return ANew;
  QByteArray Result = AOld;
  auto Take = [&](qsizetype AOffset, qsizetype ASize) { Result.replace(AOffset, ASize, ANew.mid(AOffset, ASize)); };
  // A track byte (version 1.1) leaves the comment 28 bytes.
  const bool NewHasTrack = ANew[125] == '\0' && ANew[126] != '\0';
  // Keys match exactly, case included, and unknown keys are ignored; Track copies bytes 125 and
  // 126 together, so the version 1.1 zero marker travels with the track byte.
  for (const QString &Key : AKeys) {
    if (Key == QLatin1String("Title"))
      Take(3, 30);
    else if (Key == QLatin1String("Artist"))
      Take(33, 30);
    else if (Key == QLatin1String("Album"))
      Take(63, 30);
    else if (Key == QLatin1String("Year"))
      Take(93, 4);
    else if (Key == QLatin1String("Comment"))
      Take(97, NewHasTrack ? 28 : 30);
    else if (Key == QLatin1String("Track"))
      Take(125, 2);
    else if (Key == QLatin1String("Genre"))
      Take(127, 1);
  }
  return Result;
}

void TPMKID3v1Tag::SaveToStream(QIODevice &AStream) { AStream.write(SaveToBytes()); }

// Gives "1.0" or "1.1", the minor part being set by the last load.
QString TPMKID3v1Tag::GetVersion() const { return QStringLiteral("%1.%2").arg(FMajVersion).arg(FMinVersion); }

bool TPMKID3v1Tag::TagIsEmpty() const {
  // The tag counts as empty only when none of the seven fields exists, whether or not they are
  // listed.
  for (const TPMKAbstractTagField *F : std::initializer_list<const TPMKAbstractTagField *>{
           FTitleField, FArtistField, FAlbumField, FYearField, FCommentField, FTrackField, FGenreField})
    if (F->Exists())
      return false;
  return true;
}

QString TPMKID3v1Tag::GetContentByKey(const QString &AKey) const {
  const TPMKAbstractTagField *F = FieldByKey(AKey);
  // Text fields are tried first; a value field gives its number as text, so a year of -1 reads
  // "-1".
  if (const auto *T = dynamic_cast<const TPMKAbstractTextField *>(F))
    return T->Content();
  if (const auto *V = dynamic_cast<const TPMKAbstractValueField *>(F))
    return QString::number(V->Content());
  return {};
}

qint32 TPMKID3v1Tag::GetContentByKeyAsInteger(const QString &AKey) const {
  // Only value fields, year and track, give a number; other fields and unknown keys give -1.
  if (const auto *V = dynamic_cast<const TPMKAbstractValueField *>(FieldByKey(AKey)))
    return V->Content();
  return -1;
}

TPMKAbstractTagField *TPMKID3v1Tag::FieldForSet(const QString &AKey,
                                                std::initializer_list<const char *> AExactKeys) const {
  // Once fields are listed, the lookup is left to FieldByKey.
  if (!FTagList.empty())
    return FieldByKey(AKey);
  // Before a tag was read the keys must be spelled exactly.
  for (const char *K : AExactKeys)
    if (AKey == QLatin1String(K))
      for (TPMKAbstractTagField *F : {static_cast<TPMKAbstractTagField *>(FTitleField),
                                      static_cast<TPMKAbstractTagField *>(FArtistField),
                                      static_cast<TPMKAbstractTagField *>(FAlbumField),
                                      static_cast<TPMKAbstractTagField *>(FYearField),
                                      static_cast<TPMKAbstractTagField *>(FCommentField),
                                      static_cast<TPMKAbstractTagField *>(FTrackField),
                                      static_cast<TPMKAbstractTagField *>(FGenreField)})
        if (F->Key() == K)
          return F;
  return nullptr;
}

void TPMKID3v1Tag::SetContentByKey(const QString &AKey, const QString &AValue) {
  // Genre is a text field here, so setting it by name also updates its index byte.
  if (auto *T = dynamic_cast<TPMKAbstractTextField *>(
          FieldForSet(AKey, {"Title", "Artist", "Album", "Comment", "Genre"})))
    T->SetValue(AValue);
}

void TPMKID3v1Tag::SetContentByKeyAsInteger(const QString &AKey, qint32 AValue) {
  if (auto *V = dynamic_cast<TPMKAbstractValueField *>(FieldForSet(AKey, {"Year", "Track"})))
    V->SetValue(AValue);
}

void TPMKID3v1Tag::Clear() {
  // Only listed fields are cleared; while no tag is loaded the list is empty and nothing changes.
  for (auto &F : FTagList)
    F->Clear();
}
