/*
 * Reads, writes and exports attached picture frames. ReadBody parses a v2.3 or v2.4 body, and
 * LoadFromStreamV22 a v2.2 body, into encoding, MIME type, picture type, description and image
 * data. Along the way it repairs several malformed layouts, then corrects the MIME type from the
 * data's signature. BuildBody writes the same fields back in frame order. SavePictureToFilename
 * turns the description into a file name and writes the data there, and ToXML uses it to link the
 * picture from a folder that all instances share through PictureFolder.
 */
#include "PMKAudioFileID3v2AttachedPictureFrameUnit.h"

#include "PMKAudioFileID3v2TagHelperUnit.h"
#include "PMKByteStreamUnit.h"
#include "PMKClassHelperUnit.h"
#include "PMKTagTextUnit.h"
#include "PMKXMLHelperUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

namespace {

// A function-local static, so every field shares one folder. SetPictureFolder sets it and ToXML
// reads it, using the system temporary folder while it is empty.
QString &PictureFolder() {
  static QString Folder;
  return Folder;
}

// Data that starts with an image signature, so no description stands before it.
bool StartsWithImage(QByteArrayView AData) {
  // Checks for the JPEG, PNG and GIF signatures; ReadBody uses it to tell whether the next bytes
  // are image data or a description.
  return AData.startsWith("\xFF\xD8\xFF") || AData.startsWith("\x89PNG") || AData.startsWith("GIF8");
}

// Case-insensitive, so a MIME field such as "png" or "Jpeg" is accepted as it stands and ReadBody
// does not reread it from the stray-byte offset.
bool IsBareFormatName(const QByteArray &AMIME) {
  const QByteArray M = AMIME.toUpper();
  return M == "JPG" || M == "JPEG" || M == "PNG" || M == "GIF" || M == "BMP";
}

// Names for picture type bytes 0 to 20, indexed by the byte; ReadBody and LoadFromStreamV22 map
// anything above 20 to 0.
const char *const PictureTypes[21] = {"Other",
                                      "32x32 pixels 'file icon'",
                                      "Other file icon",
                                      "Cover (front)",
                                      "Cover (back)",
                                      "Leaflet page",
                                      "Media (e.g. lable side of CD)",
                                      "Lead artist/lead performer/soloist",
                                      "Artist/performer",
                                      "Conductor",
                                      "Band/Orchestra",
                                      "Composer",
                                      "Lyricist/text writer",
                                      "Recording Location",
                                      "During recording",
                                      "During performance",
                                      "Movie/video screen capture",
                                      "A bright coloured fish",
                                      "Illustration",
                                      "Band/artist logotype",
                                      "Publisher/Studio logotype"};

} // namespace

// Each field gets a fresh GUID as its ID, which AssignFromAPIC does not copy.
TPMKID3v2AttachedPictureField::TPMKID3v2AttachedPictureField(const QByteArray &AKey)
    : TPMKID3v2BaseTagField(AKey), FID(TPMKClassHelper::GetNewGUID()) {}

void TPMKID3v2AttachedPictureField::SetPictureFolder(const QString &AFolder) { PictureFolder() = AFolder; }

QString TPMKID3v2AttachedPictureField::GetPictureTypeDisplay(int AValue) {
  // Out-of-range values show the entry for 0: 3 gives "Cover (front)", while 21 or -1 give
  // "Other".
  return QString::fromLatin1(AValue >= 0 && AValue <= 20 ? PictureTypes[AValue] : PictureTypes[0]);
}

// Case-insensitive, and not the inverse of MIMEFromExtension: "jpeg" becomes "image/jpeg", which
// maps back to "jpg", so both JPEG spellings save with a .jpg extension.
QString TPMKID3v2AttachedPictureField::ExtensionFromMIME(const QByteArray &AMIMEType) {
  const QByteArray M = AMIMEType.toLower();
  if (M == "image/jpeg" || M == "jpg" || M == "image/jpg")
    return QStringLiteral("jpg");
  if (M == "image/bitmap" || M == "image/bmp")
    return QStringLiteral("bmp");
  if (M == "image/png")
    return QStringLiteral("png");
  if (M == "image/gif")
    return QStringLiteral("gif");
  if (M == "image/ico")
    return QStringLiteral("ico");
  return {};
}

// "jpg" and "jpeg" give different MIME strings, and "bmp" gives "image/bitmap"; ExtensionFromMIME
// accepts all of these back.
QByteArray TPMKID3v2AttachedPictureField::MIMEFromExtension(const QString &AExtension) {
  const QString E = AExtension.toLower();
  if (E == QLatin1String("jpeg"))
    return "image/jpeg";
  if (E == QLatin1String("jpg"))
    return "image/jpg";
  if (E == QLatin1String("bmp"))
    return "image/bitmap";
  if (E == QLatin1String("png"))
    return "image/png";
  if (E == QLatin1String("gif"))
    return "image/gif";
  if (E == QLatin1String("ico"))
    return "image/ico";
  return {};
}

void TPMKID3v2AttachedPictureField::FixMIMEFromData() {
  // Needs more than two bytes. With fewer than ten bytes the JFIF slice is shorter than four and
  // cannot match.
  if (FData.size() <= 2)
    return;
  // Only a MIME type naming BMP or JPEG is corrected, and only when the data's own marker
  // disagrees: JFIF at byte 6, or a leading "BM" or "GIF".
  const QString Ext = ExtensionFromMIME(FMIMEType);
  if (Ext == QLatin1String("bmp") && FData.mid(6, 4) == "JFIF")
    FMIMEType = "image/jpg";
  else if (Ext == QLatin1String("jpg") && FData.startsWith("BM"))
    FMIMEType = "image/bitmap";
  else if (Ext == QLatin1String("jpg") && FData.startsWith("GIF"))
    FMIMEType = "image/gif";
}

void TPMKID3v2AttachedPictureField::ReadBody(TPMKByteStream &AStream) {
  FDescription.clear();
  FData.clear();
  // Encoding 2 and every value other than 0, 1 and 3 become 255, and the body is then skipped
  // below.
  const int Enc = AStream.ReadByte();
  // UTF-8 descriptions (v2.4) are read too, so that such pictures are not lost.
  FTextEncoding = (Enc == 0 || Enc == 1 || Enc == 3) ? quint8(Enc) : 255;
  FMIMEType = TPMKTagText::ToAnsi(ReadNullTermAnsi(AStream));
  // An unusable encoding consumes the body and leaves the data empty, so GetExists, which needs
  // more than 64 bytes of data, is false.
  if (FTextEncoding == 255) {
    AStream.Skip(AStream.Remaining());
    return;
  }
  bool Resync = false;
  // A MIME field that neither contains "image" nor is a bare format name is taken as misplaced,
  // and the field is reread from body offset 5.
  if (!FMIMEType.isEmpty() && !FMIMEType.toLower().contains("image") && !IsBareFormatName(FMIMEType)) {
    if (FMIMEType == "-->") { // a linked picture: nothing to keep
      AStream.Skip(AStream.Remaining());
      Clear();
      return;
    }
    // Four stray bytes stand between the encoding byte and the MIME type.
    AStream.Seek(1 + 4);
    FMIMEType = TPMKTagText::ToAnsi(ReadNullTermAnsi(AStream));
    // Both repaired layouts pass the image data through UnsynchronizeData once it has been read.
    Resync = true;
  }
  // With 8-bit encoding, an empty MIME field means one extra string stands before the MIME type.
  // That string is dropped and the next one becomes the MIME type.
  if (FTextEncoding == 0 && FMIMEType.isEmpty()) {
    ReadNullTermAnsi(AStream);
    FMIMEType = TPMKTagText::ToAnsi(ReadNullTermAnsi(AStream));
    Resync = true;
  }
  const int Type = AStream.ReadByte();
  // Bytes above 20 become 0, which keeps the value a valid index into PictureTypes.
  FPictureType = (Type < 0 || Type > 20) ? 0 : quint8(Type);
  if (FTextEncoding == 1) {
    FDescription = ReadNullTermUTF16(AStream);
    // A UTF-16 picture with no MIME type is assumed to be JPEG.
    if (FMIMEType.isEmpty())
      FMIMEType = "image/jpg";
  } else if (FTextEncoding == 3) {
    FDescription = ReadNullTermUTF8(AStream);
  } else if (StartsWithImage(AStream.Peek(4))) {
    // The description is missing altogether; the data follows the picture type.
  } else if (!AStream.AtEnd() && quint8(AStream.Peek(1)[0]) == 0xFF) {
    // An 8-bit frame whose description starts with 0xFF is read as UTF-16 with a byte order mark,
    // the form EncodeText writes for encoding 1.
    FDescription = ReadNullTermUTF16(AStream);
  } else {
    FDescription = ReadNullTermAnsi(AStream);
    // A description with a zero byte inside: join the second part only when image data
    // follows it, so the data of a picture is never cut.
    if (!StartsWithImage(AStream.Peek(4))) {
      const qint64 Mark = AStream.Position();
      const QString More = ReadNullTermAnsi(AStream);
      // Example: "Front\0Cover\0" followed by JPEG bytes gives the description "FrontCover". If no
      // image signature follows "Cover", the stream returns to Mark and those bytes stay in the
      // data.
      if (!More.isEmpty() && StartsWithImage(AStream.Peek(4)))
        FDescription += More;
      else
        AStream.Seek(Mark);
    }
  }
  // Everything left in the body becomes the image, including any bytes the checks above could not
  // place.
  FData = AStream.Read(AStream.Remaining());
  if (Resync)
    FData = TID3v2TagHelper::UnsynchronizeData(FData);
  FixMIMEFromData();
}

void TPMKID3v2AttachedPictureField::LoadFromStreamV22(TPMKByteStream &AStream) {
  // The v2.2 reader takes the whole remaining stream as the body and records its start and size
  // itself.
  SetOffsetInStream(qint32(AStream.Position()));
  FFrameSize = qint32(AStream.Remaining());
  FDescription.clear();
  const int Enc = AStream.ReadByte();
  // Only encodings 0 and 1 exist here. Any other value gives 255, and the description is then read
  // as 8-bit.
  FTextEncoding = (Enc == 0 || Enc == 1) ? quint8(Enc) : 255;
  const QByteArray Format = AStream.Read(3);
  const QByteArray Mime = MIMEFromExtension(QString::fromLatin1(Format));
  // Example: "PNG" gives "image/png" and "JPG" gives "image/jpg", while an unknown format such as
  // "XYZ" is kept as the MIME type itself.
  FMIMEType = Mime.isEmpty() ? Format : Mime;
  const int Type = AStream.ReadByte();
  FPictureType = (Type < 0 || Type > 20) ? 0 : quint8(Type);
  FDescription = FTextEncoding == 1 ? ReadNullTermUTF16(AStream) : ReadNullTermAnsi(AStream);
  FData = AStream.Read(AStream.Remaining());
  // Only a JPEG format is checked against the data, so a .jpg body that is really BMP or GIF gets
  // a matching MIME type.
  if (ExtensionFromMIME(FMIMEType) == QLatin1String("jpg"))
    FixMIMEFromData();
}

void TPMKID3v2AttachedPictureField::Clear() {
  // Encoding and picture type are set to 255, and with no data GetExists is false.
  FTextEncoding = 255;
  FMIMEType.clear();
  FPictureType = 255;
  FDescription.clear();
  FData.clear();
}

QByteArray TPMKID3v2AttachedPictureField::BuildBody(TID3v2TagModes) {
  // Descriptions stay 8-bit unless the code page cannot hold them.
  const quint8 Enc = ChooseEncoding({}, {FDescription});
  QByteArray Body;
  // Layout: encoding byte, MIME type and its zero, picture type byte, terminated description, then
  // the raw data. The frame header carries the size.
  Body.append(char(Enc));
  Body.append(FMIMEType);
  Body.append('\0');
  Body.append(char(FPictureType));
  Body.append(EncodeText(FDescription, Enc, true));
  Body.append(FData);
  return Body;
}

void TPMKID3v2AttachedPictureField::LoadPictureFromFile(const QString &AFilename) {
  QFile F(AFilename);
  // On failure the data is cleared and the MIME type is left as it was.
  if (!F.open(QIODevice::ReadOnly)) {
    FData.clear();
    return;
  }
  // The MIME type comes from the file suffix, so an unknown suffix leaves it empty and GetExists
  // false.
  FMIMEType = MIMEFromExtension(QFileInfo(AFilename).suffix().toLower());
  FData = F.readAll();
}

// Only the data changes; the MIME type has to be set separately for GetExists to hold.
void TPMKID3v2AttachedPictureField::LoadPictureFromStream(QIODevice &AStream) { FData = AStream.readAll(); }

void TPMKID3v2AttachedPictureField::SavePictureToStream(QIODevice &AStream) const { AStream.write(FData); }

// Copies the picture content only. ID, key and text encoding stay this field's own, and BuildBody
// chooses the encoding again in any case.
void TPMKID3v2AttachedPictureField::AssignFromAPIC(const TPMKID3v2AttachedPictureField &ASource) {
  FData = ASource.FData;
  FMIMEType = ASource.FMIMEType;
  FPictureType = ASource.FPictureType;
  FDescription = ASource.FDescription;
}

QString TPMKID3v2AttachedPictureField::SavePictureToFilename(const QString &APath, int AIndex, bool,
                                                             bool AGUIDName, const QString &APrefix) const {
  // The name is the first line of the description, and "n/a" counts as no description.
  QString Name = FDescription;
  const qsizetype Crlf = Name.indexOf(QLatin1String("\r\n"));
  if (Crlf >= 0)
    Name.truncate(Crlf);
  if (Name.compare(QLatin1String("n/a"), Qt::CaseInsensitive) == 0)
    Name.clear();
  // Without a description the name is a new GUID or, for AIndex 0, "No Description. (Index 1)".
  if (Name.isEmpty())
    Name = AGUIDName ? TPMKClassHelper::GetNewGUID() : QStringLiteral("No Description. (Index %1)").arg(AIndex + 1);
  QString Clean;
  for (const QChar C : Name)
    if (C.unicode() >= 0x20 && !QStringLiteral("*<>|").contains(C))
      Clean.append(C);
  Clean = TPMKTagText::Trim(Clean);
  for (const QChar C : {QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char('?'), QLatin1Char('"'), QLatin1Char(':')})
    Clean.replace(C, QLatin1Char('_'));
  // An unknown MIME type gives no extension at all.
  const QString Ext = FileExtension();
  const QString DotExt = Ext.isEmpty() ? QString() : QLatin1Char('.') + Ext;
  QString Target = TPMKClassHelper::GetUniqueFilename(APath, Clean + DotExt, DotExt, APrefix);
  QFile F(Target);
  // If the name made from the description cannot be created, a second name built from
  // "attachedpicture" is tried.
  if (!F.open(QIODevice::WriteOnly)) {
    Target = TPMKClassHelper::GetUniqueFilename(APath, QStringLiteral("attachedpicture") + DotExt, DotExt, APrefix);
    F.setFileName(Target);
    if (!F.open(QIODevice::WriteOnly))
      return Target;
  }
  F.write(FData);
  return Target;
}

QString TPMKID3v2AttachedPictureField::ToString() const {
  // The picture type is shown by name and the data only by its size.
  return QStringLiteral("Key: %1, PicType: %2, DataSize: %3, MIME: %4, Description: %5, Class: %6, Exists: %7")
      .arg(QString::fromLatin1(FKey), PictureTypeDisplay())
      .arg(FData.size())
      .arg(QString::fromLatin1(FMIMEType), FDescription, ClassName(), BoolText(GetExists()));
}

QString TPMKID3v2AttachedPictureField::ToXML() const {
  if (!GetExists())
    return {};
  // Each call writes the picture again under a new GUID name, into the shared folder or the system
  // temporary folder. The saved path appears both as the filename attribute and as the element
  // text.
  const QString Folder = PictureFolder().isEmpty() ? QDir::tempPath() : PictureFolder();
  const QString Saved = SavePictureToFilename(Folder, 0, false, true, QString());
  const QString Shown = TPMKXMLHelper::PrepareXMLString(Saved, true);
  return QStringLiteral("  <TagField name=\"%1\" picture_type=\"%2\" mime_type=\"%3\" picture_type_byte=\"%4\" "
                        "description=\"%5\" filename=\"%6\">%7</TagField>")
      .arg(QString::fromLatin1(FKey), TPMKXMLHelper::PrepareXMLString(PictureTypeDisplay()),
           TPMKXMLHelper::PrepareXMLString(QString::fromLatin1(FMIMEType)))
      .arg(FPictureType)
      .arg(TPMKXMLHelper::PrepareXMLString(FDescription), TPMKXMLHelper::PrepareXMLString(Saved), Shown);
}
