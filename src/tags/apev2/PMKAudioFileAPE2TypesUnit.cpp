/*
 * Holds APEv2 items in memory and writes them back out. Text items keep the exact bytes and flags
 * they were read with until they get a new value. Picture items split their value into a
 * description and image data, and the tag iterator collects the picture items and ratings found in
 * a tag. Items are written as a 4-byte little-endian value length, 4-byte little-endian flags, the
 * key, a NUL and the value. Picture items are keyed by picture name, whose index in PictureNames
 * is the picture type, so reading, writing and conversion from APIC frames all go through that
 * list.
 */
#include "PMKAudioFileAPE2TypesUnit.h"

#include "PMKAudioFileID3v2AttachedPictureFrameUnit.h"
#include "PMKClassHelperUnit.h"
#include "PMKTagTextUnit.h"

#include <QFile>
#include <QtEndian>

namespace {

// Keys the common model has a place for. IsKnownKey compares them byte for byte, so case matters
// and "title" is not known.
const char *const KnownKeys[] = {
    "Title", "Subtitle", "Artist", "Album", "Debut Album", "Publisher", "Conductor", "Track", "Composer",
    "Comment", "Copyright", "Publicationright", "EAN/UPC", "ISBN", "Catalog", "Year", "Record Date",
    "Record Location", "Genre", "ISRC", "Language", "Bibliography", "MP3GAIN_ALBUM_MINMAX",
    "REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_TRACK_PEAK", "REPLAYGAIN_ALBUM_GAIN", "REPLAYGAIN_ALBUM_PEAK", "Remix",
    "M2_Rating", "ReleaseType", "ReleaseYear", "M2_FeaturedArtist", "M2_BPM", "Mood", "Preference", "Situation",
    "Tempo", "CD", "SetSubtitle", "M2_AlbumGUID", "ArtistSortOrder", "AlbumSortOrder", "TitleSortOrder",
    "BandOrchestra", "AlbumArtist", "M2_Subtracks", "Lyrics", "EncodedBy", "Lyricist", "OriginalFilename",
    "OriginalTitle", "OriginalArtist", "ArtistURL", "AudioFileURL", "OriginalLyricist", "PartOfSeries",
    "M2_TaggingTime", "Quality", "OriginalRecordingDate", "Media", "SoftwareSettings", "CommercialURL",
    "ContentGroupDescription", "FileOwner", "ProducedNotice", "PublisherURL", "RadioStationURL", "M2_TIPL",
    "M2_TMCL", "CatalogNumber", "M2_ISRC"};

// Appends AValue as four little-endian bytes, the byte order of APEv2 item lengths and flags.
void AppendU32LE(QByteArray &AOut, quint32 AValue) {
  char B[4];
  qToLittleEndian(AValue, B);
  AOut.append(B, 4);
}

} // namespace

// Keys are taken as Latin-1, one character per byte.
QString APEKeyText(const QByteArray &AKey) { return QString::fromLatin1(AKey); }

bool TPMKAPE2TextField::IsKnownKey(const QByteArray &AKey) {
  for (const char *K : KnownKeys)
    if (AKey == K)
      return true;
  return false;
}

bool TPMKAPE2TextField::GetExists() const {
  // A zero Obscure is no value either: every rebuilt tag would otherwise carry one.
  if (FKey == "ReleaseType" || FKey == "Quality" || FKey == "Obscure" || FKey == "M2_Rating")
    return !FContent.isEmpty() && FContent != QLatin1String("0");
  // Any other key exists once its text is non-empty, so "0" counts as a value there.
  return !FContent.isEmpty();
}

bool TPMKAPE2TextField::IsCopyNeeded() const {
  // These prefix tests are case-sensitive substring checks, so an item such as
  // "REPLAYGAIN_TRACK_GAIN" is always carried over.
  if (FKey.contains("MP3GAIN_") || FKey.contains("REPLAYGAIN_"))
    return true;
  const QString K = APEKeyText(FKey);
  // These keys are in KnownKeys, yet the model has no field for them, so they are named here to be
  // carried over anyway. This comparison ignores case.
  for (const char *Special : {"Debut Album", "Publicationright", "EAN/UPC", "ISBN", "M2_Subtracks"})
    if (K.compare(QLatin1String(Special), Qt::CaseInsensitive) == 0)
      return true;
  return !IsKnownKey(FKey);
}

// Records the item exactly as read. The key IMAGE keeps an empty FContent because its value is
// binary. FChanged is reset, so KeptAsRead stays true until SetValue or Clear is called.
void TPMKAPE2TextField::SetItemAsRead(const QByteArray &AValue, quint32 AFlags) {
  FRawValue = AValue;
  FFlags = AFlags;
  // The byte count of the value alone, without the header or the key.
  FTagLength = quint32(AValue.size());
  if (FKey != "IMAGE")
    FContent = QString::fromUtf8(AValue);
  FAsRead = true;
  FChanged = false;
}

void TPMKAPE2TextField::SaveToStream(QByteArray &AStream) {
  // An unchanged item is written with its original bytes and flags, so binary or non-UTF-8 values
  // survive a save.
  if (KeptAsRead()) {
    AppendU32LE(AStream, quint32(FRawValue.size()));
    AppendU32LE(AStream, FFlags);
    AStream.append(FKey);
    AStream.append('\0');
    AStream.append(FRawValue);
    return;
  }
  // The length field counts UTF-8 bytes, not characters: "Café" has 4 characters but takes 5
  // bytes.
  const QByteArray Value = FContent.toUtf8();
  AppendU32LE(AStream, quint32(Value.size()));
  // A new text keeps the item's read-only flag; its type becomes text.
  AppendU32LE(AStream, FFlags & ~quint32(0x6));
  AStream.append(FKey);
  AStream.append('\0');
  AStream.append(Value);
}

// Twenty-one names, indexed by picture type from 0 ("Other") to 20, built once on the first call.
const QStringList &TPMKAPE2ImageField::PictureNames() {
  static const QStringList Names = {QStringLiteral("Other"),
                                    QStringLiteral("32x32 pixels 'file icon'"),
                                    QStringLiteral("Other file icon"),
                                    QStringLiteral("Cover Art (Front)"),
                                    QStringLiteral("Cover Art (Back)"),
                                    QStringLiteral("Leaflet page"),
                                    QStringLiteral("Media (e.g. lable side of CD)"),
                                    QStringLiteral("Lead artist/lead performer/soloist"),
                                    QStringLiteral("Artist/performer"),
                                    QStringLiteral("Conductor"),
                                    QStringLiteral("Band/Orchestra"),
                                    QStringLiteral("Composer"),
                                    QStringLiteral("Lyricist/text writer"),
                                    QStringLiteral("Recording Location"),
                                    QStringLiteral("During recording"),
                                    QStringLiteral("During performance"),
                                    QStringLiteral("Movie/video screen capture"),
                                    QStringLiteral("A bright coloured fish"),
                                    QStringLiteral("Illustration"),
                                    QStringLiteral("Band/artist logotype"),
                                    QStringLiteral("Publisher/Studio logotype")};
  return Names;
}

// The comparison ignores case, so the key "cover art (front)" gives 3.
int TPMKAPE2ImageField::PictureTypeOfKey(const QByteArray &AKey) {
  const QString K = APEKeyText(AKey);
  const QStringList &N = PictureNames();
  for (int I = 0; I < N.size(); ++I)
    if (N.at(I).compare(K, Qt::CaseInsensitive) == 0)
      return I;
  return -1;
}

// Only the first four bytes decide. Anything other than the two signatures gives "Unknown", and
// SavePictureToFilename then writes nothing.
QString TPMKAPE2ImageField::MIME() const {
  if (FPictureData.startsWith(QByteArrayView("\xFF\xD8\xFF\xE0", 4)))
    return QStringLiteral("Image/jpg");
  if (FPictureData.startsWith(QByteArrayView("\x89\x50\x4E\x47", 4)))
    return QStringLiteral("Image/png");
  return QStringLiteral("Unknown");
}

bool TPMKAPE2ImageField::ReadItem(QByteArrayView AData, qsizetype &APos) {
  // APos must point at an item header; eight bytes are needed for the length and the flags.
  if (AData.size() - APos < 8)
    return false;
  FTagLength = qFromLittleEndian<quint32>(AData.data() + APos);
  FFlags = qFromLittleEndian<quint32>(AData.data() + APos + 4);
  APos += 8;
  // The key runs up to the first NUL after the header. On any false return, APos may already have
  // moved past the header or the key.
  const qsizetype KeyEnd = AData.indexOf('\0', APos);
  if (KeyEnd < 0)
    return false;
  FKey = AData.sliced(APos, KeyEnd - APos).toByteArray();
  APos = KeyEnd + 1;
  // The value must lie within the block, whatever its length field claims.
  if (FTagLength > quint64(AData.size() - APos))
    return false;
  const QByteArrayView Value = AData.sliced(APos, FTagLength);
  APos += FTagLength;
  // The first NUL in the value separates a UTF-8 description from the image bytes. "Front", a NUL
  // and 1000 bytes give the description "Front" and 1000 picture bytes. With no NUL, the whole
  // value is image data.
  const qsizetype DescEnd = Value.indexOf('\0');
  if (DescEnd < 0) {
    FImageDescription.clear();
    SetPictureData(Value.toByteArray());
  } else {
    FImageDescription = QString::fromUtf8(Value.first(DescEnd));
    SetPictureData(Value.sliced(DescEnd + 1).toByteArray());
  }
  // A key that is not a picture name leaves the type at -1.
  FPictureType = PictureTypeOfKey(FKey);
  return true;
}

void TPMKAPE2ImageField::SaveToStream(QByteArray &AStream) {
  const QByteArray Desc = FImageDescription.toUtf8();
  // The length counts the description, its NUL and the data: "Front" with 1000 image bytes gives 5
  // + 1 + 1000 = 1006.
  AppendU32LE(AStream, quint32(Desc.size() + 1 + FPictureData.size()));
  // The flags are always written as 2, whatever FFlags holds.
  AppendU32LE(AStream, 2);
  AStream.append(FKey);
  AStream.append('\0');
  AStream.append(Desc);
  AStream.append('\0');
  AStream.append(FPictureData);
}

void TPMKAPE2ImageField::AssignFromAPIC(const TPMKID3v2AttachedPictureField &AAPIC) {
  FPictureType = AAPIC.PictureType();
  FImageDescription = AAPIC.Description();
  const QStringList &N = PictureNames();
  // A type outside 0 to 20 keys the item as "Other", but FPictureType keeps the APIC value.
  FKey = (FPictureType >= 0 && FPictureType < N.size() ? N.at(FPictureType) : N.at(0)).toLatin1();
  SetPictureData(AAPIC.Data());
}

QString TPMKAPE2ImageField::SavePictureToFilename(const QString &APath, int AIndex, bool, bool AGUIDName,
                                                  const QString &APrefix) const {
  const QString Mime = MIME();
  if (Mime == QLatin1String("Unknown"))
    return {};
  // Mime is "Image/jpg" or "Image/png" here, so mid(6) drops "Image/" and DotExt is ".jpg" or
  // ".png".
  const QString DotExt = QLatin1Char('.') + Mime.mid(6);
  QString Name = FImageDescription;
  // Path separators become underscores first. Control characters and the characters *<>|?": are
  // then dropped before trimming.
  Name.replace(QLatin1Char('\\'), QLatin1Char('_'));
  Name.replace(QLatin1Char('/'), QLatin1Char('_'));
  QString Clean;
  for (const QChar C : Name)
    if (C.unicode() >= 0x20 && !QStringLiteral("*<>|?\":").contains(C))
      Clean.append(C);
  Clean = TPMKTagText::Trim(Clean);
  // An empty name falls back to a new GUID or to a 1-based index: AIndex 0 gives "No Description.
  // (Index 1)".
  if (Clean.isEmpty())
    Clean = AGUIDName ? TPMKClassHelper::GetNewGUID() : QStringLiteral("No Description. (Index %1)").arg(AIndex + 1);
  const QString Target = TPMKClassHelper::GetUniqueFilename(APath, Clean + DotExt, DotExt, APrefix);
  QFile F(Target);
  // A failed open or a short write returns an empty string, the same result as an unknown format.
  if (!F.open(QIODevice::WriteOnly) || F.write(FPictureData) != FPictureData.size())
    return {};
  return Target;
}

// Searches in list order, so when several ratings share one e-mail only the first is found.
const TAPERating *TAPEv2TagIterator::FindRating(const QString &AName) const {
  for (const TAPERating &R : FRatings)
    if (R.EMail.compare(AName, Qt::CaseInsensitive) == 0)
      return &R;
  return nullptr;
}
