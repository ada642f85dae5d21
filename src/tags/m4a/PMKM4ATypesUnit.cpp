/*
 * Implements the item field types that TM4ATag builds from "ilst" children: text, 16-bit integer,
 * track pair, Boolean, a picture container with its "data" atoms, free-form "----" items, and an
 * unknown type that keeps raw bytes. Each LoadFromStream gets one item with an 8-byte header and
 * skips it. Most then read the first "data" child through the shared helpers below, while the
 * picture and free-form types walk all children. SaveToStream rebuilds the item from the field's
 * values, and the GetFrameSize overrides here compute the same byte count, since the tag sizes its
 * "meta" atom from them. Picture ToXML writes image files into one folder shared by all picture
 * atoms.
 */
#include "PMKM4ATypesUnit.h"

#include "M4AHelperUnit.h"
#include "PMKAudioFileID3v2AttachedPictureFrameUnit.h"
#include "PMKByteStreamUnit.h"
#include "PMKClassHelperUnit.h"
#include "PMKXMLHelperUnit.h"

#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QStringDecoder>

namespace {

// A function-local static shared by every TPictureDataAtom and set through SetPictureFolder. Empty
// means the system temp folder.
QString &PictureFolder() {
  static QString Folder;
  return Folder;
}

// The first "data" atom among the atoms of an item body; null when there is none.
const TM4AChildAtom *FirstData(const std::vector<TM4AChildAtom> &AChildren) {
  // The first "data" child by position, and any later ones are ignored.
  for (const TM4AChildAtom &C : AChildren)
    if (C.Name == QByteArrayView("data"))
      return &C;
  return nullptr;
}

// A data atom's payload: behind its header, the type code and the locale.
QByteArrayView Payload(const TM4AChildAtom &AData) {
  const QByteArrayView Body = AData.Body();
  // A body of 8 bytes or fewer, only type code and locale, gives an empty payload.
  return Body.size() > 8 ? Body.sliced(8) : QByteArrayView();
}

quint32 TypeCode(const TM4AChildAtom &AData) { return quint32(TM4AHelper::GetBytes(AData.Body(), 0, 4)); }

QString DecodeText(QByteArrayView APayload, quint32 AType) {
  // Only the UTF16 type code is decoded as UTF-16 big-endian; every other code, binary included,
  // is read as UTF-8.
  if (AType == M4ADataType::UTF16) {
    QStringDecoder D(QStringDecoder::Utf16BE);
    return D(APayload);
  }
  return QString::fromUtf8(APayload);
}

// Item header, then one data atom around APayload.
void WriteDataItem(QByteArray &AStream, const QByteArray &AKey, quint32 AType, QByteArrayView APayload,
                   QByteArrayView ATrailing = {}) {
  // 24 is the 8-byte item header, the 8-byte data header, the type code and the locale. ATrailing
  // sits inside the item after the data atom. For example, a 5-byte payload gives a 21-byte data
  // atom in a 29-byte item.
  TM4AHelper::WriteAtomHeader(AStream, AKey, quint32(24 + APayload.size() + ATrailing.size()));
  TM4AHelper::WriteAtomHeader(AStream, "data", quint32(16 + APayload.size()));
  TM4AHelper::WriteBigEndian(AStream, AType);
  TM4AHelper::WriteBigEndian(AStream, 0);
  AStream.append(APayload);
  AStream.append(ATrailing);
}

QString UpperKey(const QByteArray &AKey) { return QString::fromLatin1(AKey).toUpper(); }

} // namespace

// --- text ---

TPMKM4ATextField::TPMKM4ATextField(const QByteArray &AKey, const QString &AValue) : TPMKAbstractTextField(AKey, false) {
  FContent = AValue;
}

void TPMKM4ATextField::LoadFromStream(TPMKByteStream &AStream, bool) {
  const QByteArray &Item = AStream.Data();
  // Skips the 8-byte item header that ItemStream guarantees; the min guards an item shorter than
  // that.
  const auto Children = TM4AHelper::ChildAtoms(QByteArrayView(Item).sliced(std::min<qsizetype>(8, Item.size())));
  FContent.clear();
  FTrailing.clear();
  if (const TM4AChildAtom *D = FirstData(Children)) {
    FContent = DecodeText(Payload(*D), TypeCode(*D));
    // D->Bytes is a view into Item, so the pointer difference gives its offset. Everything after
    // the first data atom is kept in FTrailing and written back unchanged.
    const qsizetype End = (D->Bytes.data() - Item.constData()) + D->Bytes.size();
    FTrailing = Item.mid(End);
  }
}

void TPMKM4ATextField::SaveToStream(QByteArray &AStream) {
  // Always written as UTF-8 with the key's flags, so an item read as UTF-16 is saved as UTF-8.
  WriteDataItem(AStream, FKey, TM4AHelper::GetFlagsForTextAtom(FKey), FContent.toUtf8(), FTrailing);
}

// Matches WriteDataItem: 24 + payload + trailing.
int TPMKM4ATextField::GetFrameSize() const { return int(24 + FContent.toUtf8().size() + FTrailing.size()); }

QString TPMKM4ATextField::ToString() const {
  return QStringLiteral("Key: %1, Content: %2, Exists: %3, Size: %4")
      .arg(QString::fromLatin1(FKey), FContent)
      .arg(GetExists() ? 1 : 0)
      .arg(GetFrameSize());
}

QString TPMKM4ATextField::ToXML() const {
  const QString Key = QString::fromLatin1(FKey);
  if (Key.compare(QLatin1String("sutr"), Qt::CaseInsensitive) == 0) {
    QString Content = FContent;
    const QString Declaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
    // Only the first declaration is removed, and the rest of the content goes into the element
    // unescaped.
    const qsizetype At = Content.indexOf(Declaration);
    if (At >= 0)
      Content.remove(At, Declaration.size());
    return QStringLiteral("  <TagField name=\"%1\" description=\"%2\">%3</TagField>").arg(UpperKey(FKey), QString(), Content);
  }
  if (Key.compare(QStringLiteral(u"\u00A9lyr"), Qt::CaseInsensitive) == 0) {
    // A lyrics item that does not exist yields no line; all other keys defer to the base class.
    if (!GetExists())
      return {};
    return QStringLiteral("  <TagField name=\"%1\" language=\"%2\" description=\"%3\" content=\"%4\"/>")
        .arg(UpperKey(FKey), QString(), QString(), TPMKXMLHelper::PrepareXMLStringWithBR(FContent));
  }
  return TPMKAbstractTextField::ToXML();
}

// --- 16-bit integer ---

TPMKM4AInt16Field::TPMKM4AInt16Field(const QByteArray &AKey, qint32 AValue) : TPMKAbstractValueField(AKey, false) {
  FContent = AValue;
}

void TPMKM4AInt16Field::LoadFromStream(TPMKByteStream &AStream, bool) {
  const QByteArray &Item = AStream.Data();
  const auto Children = TM4AHelper::ChildAtoms(QByteArrayView(Item).sliced(std::min<qsizetype>(8, Item.size())));
  FContent = 0;
  if (const TM4AChildAtom *D = FirstData(Children)) {
    // Taggers store these numbers in 1, 2, 4 or 8 bytes; the value is the whole number.
    const QByteArrayView P = Payload(*D);
    // A payload longer than 8 bytes is read only through its first 8.
    const int Width = int(std::min<qsizetype>(P.size(), 8));
    // Clamped to 16 bits; for example, a stored 70000 becomes 65535.
    FContent = qint32(std::min<quint64>(TM4AHelper::GetBytes(P, 0, Width), 0xFFFF));
    // Ratings 1 to 5 are scaled by 51, so 3 becomes 153 and 5 becomes 255. Values of 0 or above 5
    // are kept as they are.
    if (FKey == "rati" && FContent >= 1 && FContent <= 5)
      FContent *= 51;
  }
}

void TPMKM4AInt16Field::SaveToStream(QByteArray &AStream) {
  QByteArray Payload;
  // Always written as 2 bytes, whatever width was read.
  TM4AHelper::WriteBigEndian16Bit(Payload, quint16(FContent));
  WriteDataItem(AStream, FKey, TM4AHelper::GetFlagsForInt16Atom(FKey), Payload);
}

// --- unknown ---

TPMKM4AUnkownField::TPMKM4AUnkownField(const QByteArray &AKey) : TPMKAbstractTagField(AKey, false) {}

// Keeps everything behind the 8-byte header, child atoms included.
void TPMKM4AUnkownField::LoadFromStream(TPMKByteStream &AStream, bool) { FData = AStream.Data().mid(8); }

void TPMKM4AUnkownField::SaveToStream(QByteArray &AStream) {
  TM4AHelper::WriteAtomHeader(AStream, FKey, quint32(8 + FData.size()));
  AStream.append(FData);
}

QString TPMKM4AUnkownField::ToString() const { return QStringLiteral("PMKM4AUnknownAtom. Size: %1").arg(FSize); }

// --- track and disc pair ---

TPMKM4ATrackNumberField::TPMKM4ATrackNumberField(const QByteArray &AKey, qint16 ACurrent, qint16 ATotal)
    : TPMKAbstractTagField(AKey, false), FCurrent(ACurrent), FTotal(ATotal) {}

void TPMKM4ATrackNumberField::LoadFromStream(TPMKByteStream &AStream, bool) {
  const QByteArray &Item = AStream.Data();
  const auto Children = TM4AHelper::ChildAtoms(QByteArrayView(Item).sliced(std::min<qsizetype>(8, Item.size())));
  FCurrent = FTotal = 0;
  if (const TM4AChildAtom *D = FirstData(Children)) {
    const QByteArrayView P = Payload(*D);
    // Payload bytes 0 and 1 are skipped; current is read at offset 2 and total at 4. Without a
    // data atom both stay 0.
    FCurrent = qint16(quint16(TM4AHelper::GetBytes(P, 2, 2)));
    FTotal = qint16(quint16(TM4AHelper::GetBytes(P, 4, 2)));
  }
}

void TPMKM4ATrackNumberField::SaveToStream(QByteArray &AStream) {
  QByteArray Payload;
  TM4AHelper::WriteBigEndian16Bit(Payload, 0);
  // Negative values are written as 0.
  TM4AHelper::WriteBigEndian16Bit(Payload, quint16(std::max<qint16>(FCurrent, 0)));
  TM4AHelper::WriteBigEndian16Bit(Payload, quint16(std::max<qint16>(FTotal, 0)));
  // "trkn" gets an 8-byte payload ending in two zero bytes; any other key gets 6 bytes.
  if (FKey == "trkn")
    TM4AHelper::WriteBigEndian16Bit(Payload, 0);
  WriteDataItem(AStream, FKey, M4ADataType::Binary, Payload);
}

QString TPMKM4ATrackNumberField::ToString() const {
  return QStringLiteral("PMKM4ATrackNumber, Size: %1, c: %2, t: %3").arg(FSize).arg(FCurrent).arg(FTotal);
}

QString TPMKM4ATrackNumberField::ToXML() const {
  return QStringLiteral("  <TagField name=\"%1\" content=\"%2/%3\"/>").arg(UpperKey(FKey)).arg(FCurrent).arg(FTotal);
}

// --- Boolean ---

TPMKM4ABooleanField::TPMKM4ABooleanField(const QByteArray &AKey, bool AValue)
    : TPMKAbstractTagField(AKey, false), FValue(AValue) {}

void TPMKM4ABooleanField::LoadFromStream(TPMKByteStream &AStream, bool) {
  const QByteArray &Item = AStream.Data();
  const auto Children = TM4AHelper::ChildAtoms(QByteArrayView(Item).sliced(std::min<qsizetype>(8, Item.size())));
  const TM4AChildAtom *D = FirstData(Children);
  // True only when the first payload byte is exactly 1. A 2, or a missing data atom, gives false.
  FValue = D && TM4AHelper::GetBytes(Payload(*D), 0, 1) == 1;
}

void TPMKM4ABooleanField::SaveToStream(QByteArray &AStream) {
  const char Byte = FValue ? 1 : 0;
  WriteDataItem(AStream, FKey, M4ADataType::Integer, QByteArrayView(&Byte, 1));
}

QString TPMKM4ABooleanField::ToXML() const {
  return QStringLiteral("  <TagField name=\"%1\" content=\"%2\"/>").arg(UpperKey(FKey)).arg(FValue ? 1 : 0);
}

// --- pictures ---

TPictureDataAtom::TPictureDataAtom() : TPMKAbstractTagField("data", false) {}

void TPictureDataAtom::LoadFromStream(TPMKByteStream &AStream, bool) {
  const QByteArray &Atom = AStream.Data();
  // Requires the name at bytes 4..8 and at least the 16 bytes of header, type code and locale.
  FValid = Atom.mid(4, 4) == "data" && Atom.size() >= 16;
  FData.clear();
  FPictureType = 0;
  if (!FValid)
    return;
  // Only the low byte of the 32-bit type code is kept.
  FPictureType = quint8(TM4AHelper::GetBytes(Atom, 8, 4) & 0xFF);
  FData = Atom.mid(16);
  // Some taggers store JPEG pictures with the type code of plain binary data.
  if (FData.startsWith(QByteArrayView("\xFF\xD8\xFF\xE0", 4)) && FData.mid(6, 4) == "JFIF")
    FPictureType = quint8(M4ADataType::JPEG);
}

void TPictureDataAtom::SaveToStream(QByteArray &AStream) {
  TM4AHelper::WriteAtomHeader(AStream, "data", quint32(16 + FData.size()));
  // The 8-bit type is written back as a full 32-bit type code.
  TM4AHelper::WriteBigEndian(AStream, FPictureType);
  TM4AHelper::WriteBigEndian(AStream, 0);
  AStream.append(FData);
}

QString TPictureDataAtom::ToString() const { return QStringLiteral("Picture item. Size: %1").arg(FData.size()); }

QString TPictureDataAtom::GetPictureTypeString() const {
  switch (FPictureType) {
  case M4ADataType::JPEG: return QStringLiteral("JPEG");
  case M4ADataType::PNG: return QStringLiteral("PNG");
  default: return QStringLiteral("Unknown");
  }
}

QString TPictureDataAtom::MIMEType() const {
  switch (FPictureType) {
  case M4ADataType::JPEG: return QStringLiteral("image/jpeg");
  case M4ADataType::PNG: return QStringLiteral("image/png");
  default: return {};
  }
}

void TPictureDataAtom::LoadPictureFromStream(QIODevice &AStream) {
  // Reads from the start of the device; FPictureType stays as it was.
  AStream.seek(0);
  FData = AStream.readAll();
}

QString TPictureDataAtom::SavePictureToFilename(const QString &APath, bool ARename, const QString &APrefix) const {
  // An unknown type gives no extension, so the name ends in a dot.
  const QString Ext = FPictureType == M4ADataType::JPEG ? QStringLiteral("jpg")
                      : FPictureType == M4ADataType::PNG ? QStringLiteral("png")
                                                         : QString();
  // The GUID gives each call a fresh name.
  QString Name = APrefix + TPMKClassHelper::GetNewGUID() + QLatin1Char('.') + Ext;
  if (ARename)
    Name = TPMKClassHelper::ReplaceIllegalChars(Name, QStringLiteral("_"));
  const QString Target = TPMKClassHelper::IncludeTrailingPathDelimiter(APath) + Name;
  QFile F(Target);
  // NewOnly fails when the file already exists. A failed open or a short write returns an empty
  // string, and a short write may leave a partial file behind.
  if (!F.open(QIODevice::WriteOnly | QIODevice::NewOnly) || F.write(FData) != FData.size())
    return {};
  return Target;
}

QString TPictureDataAtom::ToXML() const {
  if (!GetExists())
    return {};
  // Every call writes a new file.
  const QString Folder = PictureFolder().isEmpty() ? QDir::tempPath() : PictureFolder();
  const QString Saved = SavePictureToFilename(Folder, true, QString());
  return QStringLiteral("  <TagField name=\"%1\" picture_type=\"%2\" mime_type=\"%3\" picture_type_byte=\"%4\" "
                        "description=\"%5\" filename=\"%6\">%7</TagField>")
      .arg(QStringLiteral("COVR"), QStringLiteral("Other"), MIMEType())
      .arg(FPictureType)
      .arg(QStringLiteral("iTunes image"), TPMKXMLHelper::PrepareXMLString(Saved),
           TPMKXMLHelper::PrepareXMLString(Saved, true));
}

void TPictureDataAtom::SetPictureFolder(const QString &AFolder) { PictureFolder() = AFolder; }

TPMKM4APictureContainerAtom::TPMKM4APictureContainerAtom(const QByteArray &AKey) : TPMKAbstractTagField(AKey, false) {}

void TPMKM4APictureContainerAtom::AddPictureFromAPIC(const TPMKID3v2AttachedPictureField &AAPIC) {
  auto P = std::make_unique<TPictureDataAtom>();
  const QByteArray MIME = AAPIC.MIMEType().toLower();
  // Lower-cased before matching. Any other MIME type gives type 0, which GetPictureTypeString
  // reports as "Unknown".
  P->SetPictureType(MIME == "image/jpeg" || MIME == "image/jpg" ? quint8(M4ADataType::JPEG)
                    : MIME == "image/png"                       ? quint8(M4ADataType::PNG)
                                                                : 0);
  P->SetData(AAPIC.Data());
  FPictureAtomList.push_back(std::move(P));
}

void TPMKM4APictureContainerAtom::LoadFromStream(TPMKByteStream &AStream, bool) {
  FPictureAtomList.clear();
  const QByteArray &Item = AStream.Data();
  // An atom whose size is below its header ends the walk (ChildAtoms stops there).
  for (const TM4AChildAtom &C : TM4AHelper::ChildAtoms(QByteArrayView(Item).sliced(std::min<qsizetype>(8, Item.size())))) {
    // Only "data" children with 8-byte headers are read; all other children are skipped and not
    // written back.
    if (C.Name != QByteArrayView("data") || C.HeaderSize != 8)
      continue;
    TPMKByteStream S(C.Bytes.toByteArray());
    auto P = std::make_unique<TPictureDataAtom>();
    P->LoadFromStream(S);
    // Atoms that fail the checks in TPictureDataAtom::LoadFromStream are dropped.
    if (P->Valid())
      FPictureAtomList.push_back(std::move(P));
  }
}

void TPMKM4APictureContainerAtom::SaveToStream(QByteArray &AStream) {
  // The header declares 8 plus every picture's frame size.
  TM4AHelper::WriteAtomHeader(AStream, FKey, quint32(GetFrameSize()));
  for (const auto &P : FPictureAtomList)
    P->SaveToStream(AStream);
}

int TPMKM4APictureContainerAtom::GetFrameSize() const {
  qint64 Size = 8;
  for (const auto &P : FPictureAtomList)
    Size += P->GetFrameSize();
  return int(Size);
}

QString TPMKM4APictureContainerAtom::ToXML() const {
  QStringList Lines;
  // Pictures whose ToXML is empty, the non-existing ones, add no line.
  for (const auto &P : FPictureAtomList) {
    const QString L = P->ToXML();
    if (!L.isEmpty())
      Lines.append(L);
  }
  return Lines.join(QStringLiteral("\r\n"));
}

// --- free-form ---

TPMKM4ACustomField::TPMKM4ACustomField(const QString &ANamespace, const QString &ADescription, const QString &AValue)
    : TPMKAbstractTextField("----", false), FNamespace(ANamespace), FDescription(ADescription) {
  FContent = AValue;
}

bool TPMKM4ACustomField::IsPlainText(QByteArrayView AItem) {
  const auto Children = TM4AHelper::ChildAtoms(AItem.sliced(std::min<qsizetype>(8, AItem.size())));
  // Exactly three children, in the order mean, name, data.
  if (Children.size() != 3 || Children[0].Name != QByteArrayView("mean") || Children[1].Name != QByteArrayView("name") ||
      Children[2].Name != QByteArrayView("data"))
    return false;
  for (const TM4AChildAtom &C : Children)
    if (C.HeaderSize != 8 || C.Body().size() < (C.Name == QByteArrayView("data") ? 8 : 4))
      return false;
  // Only text survives a round trip through a QString unchanged.
  return TypeCode(Children[2]) == M4ADataType::UTF8 && QString::fromUtf8(Payload(Children[2])).toUtf8() == Payload(Children[2]) &&
         QString::fromUtf8(Children[0].Body().sliced(4)).toUtf8() == Children[0].Body().sliced(4) &&
         QString::fromUtf8(Children[1].Body().sliced(4)).toUtf8() == Children[1].Body().sliced(4);
}

void TPMKM4ACustomField::LoadFromStream(TPMKByteStream &AStream, bool) {
  const QByteArray &Item = AStream.Data();
  FNamespace.clear();
  FDescription.clear();
  FContent.clear();
  for (const TM4AChildAtom &C : TM4AHelper::ChildAtoms(QByteArrayView(Item).sliced(std::min<qsizetype>(8, Item.size())))) {
    const QByteArrayView Body = C.Body();
    // Only the first "mean", "name" and "data" count. The 4 version/flags bytes are skipped.
    if (C.Name == QByteArrayView("mean") && FNamespace.isEmpty())
      FNamespace = QString::fromUtf8(Body.sliced(std::min<qsizetype>(4, Body.size())));
    else if (C.Name == QByteArrayView("name") && FDescription.isEmpty())
      FDescription = QString::fromUtf8(Body.sliced(std::min<qsizetype>(4, Body.size())));
    else if (C.Name == QByteArrayView("data") && FContent.isEmpty())
      FContent = DecodeText(Payload(C), TypeCode(C));
  }
}

void TPMKM4ACustomField::SaveToStream(QByteArray &AStream) {
  const QByteArray Mean = FNamespace.toUtf8();
  const QByteArray Name = FDescription.toUtf8();
  const QByteArray Value = FContent.toUtf8();
  TM4AHelper::WriteAtomHeader(AStream, "----", quint32(GetFrameSize()));
  // 12 is the 8-byte header plus 4 zero version/flags bytes.
  TM4AHelper::WriteAtomHeader(AStream, "mean", quint32(12 + Mean.size()));
  TM4AHelper::WriteBigEndian(AStream, 0);
  AStream.append(Mean);
  TM4AHelper::WriteAtomHeader(AStream, "name", quint32(12 + Name.size()));
  TM4AHelper::WriteBigEndian(AStream, 0);
  AStream.append(Name);
  TM4AHelper::WriteAtomHeader(AStream, "data", quint32(16 + Value.size()));
  // The value is always written as UTF-8.
  TM4AHelper::WriteBigEndian(AStream, M4ADataType::UTF8);
  TM4AHelper::WriteBigEndian(AStream, 0);
  AStream.append(Value);
}

int TPMKM4ACustomField::GetFrameSize() const {
  // 48 is 8 (item) + 12 (mean) + 12 (name) + 16 (data). For example, a 16-byte namespace, 4-byte
  // description and 3-byte value give 71.
  return int(48 + FNamespace.toUtf8().size() + FDescription.toUtf8().size() + FContent.toUtf8().size());
}

QString TPMKM4ACustomField::ToString() const {
  return QStringLiteral("Key: %1, Namespace: %2, Desc: %3, Content: %4, Exists: %5, Size: %6")
      .arg(QString::fromLatin1(FKey), FNamespace, FDescription, FContent)
      .arg(GetExists() ? 1 : 0)
      .arg(GetFrameSize());
}
