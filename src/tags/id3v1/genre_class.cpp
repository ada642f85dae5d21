/*
 * Holds the ID3v1 genre names and the media type codes as two lookup objects, each built once from
 * a constant table the first time Instance is called. A genre's position in GenreNames is the byte
 * stored in the tag, and lookup by name goes back from text to that position. Media entries keep
 * short codes and long descriptions in two parallel lists at the same index, so GetShortMedia and
 * GetFullMedia translate between them. The static_asserts tie the table sizes to the counts in the
 * classes, so lists and bounds checks agree.
 */
#include "genre_class.h"

namespace {

// Array order is index order, so moving or inserting an entry would change what every stored byte
// after it means.
const char *const GenreNames[] = {
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz", "Metal",
    "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock", "Techno", "Industrial",
    "Alternative", "Ska", "Death Metal", "Pranks", "Soundtrack", "Euro-Techno", "Ambient", "Trip-Hop",
    "Vocal", "Jazz+Funk", "Fusion", "Trance", "Classical", "Instrumental", "Acid", "House", "Game",
    "Sound Clip", "Gospel", "Noise", "Alt. Rock", "Bass", "Soul", "Punk", "Space", "Meditative",
    "Instrumental Pop", "Instrumental Rock", "Ethnic", "Gothic", "Darkwave", "Techno-Industrial",
    "Electronic", "Pop-Folk", "Eurodance", "Dream", "Southern Rock", "Comedy", "Cult", "Gangsta",
    "Top 40", "Christian Rap", "Pop/Funk", "Jungle", "Native American", "Cabaret", "New Wave",
    "Psychedelic", "Rave", "Showtunes", "Trailer", "Lo-Fi", "Tribal", "Acid Punk", "Acid Jazz", "Polka",
    "Retro", "Musical", "Rock & Roll", "Hard Rock", "Folk", "Folk/Rock", "National Folk", "Swing",
    "Fast-Fusion", "Bebop", "Latin", "Revival", "Celtic", "Bluegrass", "Avantgarde", "Gothic Rock",
    "Progressive Rock", "Psychedelic Rock", "Symphonic Rock", "Slow Rock", "Big Band", "Chorus",
    "Easy Listening", "Acoustic", "Humour", "Speech", "Chanson", "Opera", "Chamber Music", "Sonata",
    "Symphony", "Booty Bass", "Primus", "Porn Groove", "Satire", "Slow Jam", "Club", "Tango", "Samba",
    "Folklore", "Ballad", "Power Ballad", "Rythmic Soul", "Freestyle", "Duet", "Punk Rock", "Drum Solo",
    "Acapella", "Euro-House", "Dance Hall", "Goa", "Drum & Bass", "Club-House", "Hardcore", "Terror",
    "Indie", "Brit Pop", "General punk", "Polsk punk", "Beat", "Christian Gangsta Rap", "Heavy Metal",
    "Black Metal", "Crossover", "Contemporary Christian", "Christian Rock", "Merengue", "Salsa",
    "Thrash Metal", "Anime", "JPop", "Synthpop"};
// mGenres is the highest valid index, which is why the table holds one more entry than it.
static_assert(std::size(GenreNames) == TGenreObject::mGenres + 1);

// Each pair is a short code and its description; the two lists built from it share indices.
const char *const MediaPairs[][2] = {
    {"DIG", "Other digital media"},
    {"DIG/A", "Other digital media (Analogue transfer from media)"},
    {"ANA", "Other analogue media"},
    {"ANA/WAC", "Other analogue media (Wax cylinder)"},
    {"ANA/8CA", "Other analogue media (8-track tape cassette)"},
    {"CD", "CD"},
    {"CD/A", "CD (Analogue transfer from media)"},
    {"CD/DD", "CD (DDD)"},
    {"CD/AD", "CD (ADD)"},
    {"CD/AA", "CD (AAD)"},
    {"LD", "Laserdisc"},
    {"TT", "Turntable records"},
    {"TT/33", "Turntable records (33.33 rpm)"},
    {"TT/45", "Turntable records (45 rpm)"},
    {"TT/71", "Turntable records (71.29 rpm)"},
    {"TT/76", "Turntable records (76.59 rpm)"},
    {"TT/78", "Turntable records (78.26 rpm)"},
    {"TT/80", "Turntable records (80 rpm)"},
    {"MD", "MiniDisc"},
    {"MD/A", "MiniDisc (Analogue transfer from media)"},
    {"DAT", "DAT"},
    {"DAT/A", "DAT (Analogue transfer from media)"},
    {"DAT/1", "DAT (standard, 48 kHz/16 bits, linear)"},
    {"DAT/2", "DAT (mode 2, 32 kHz/16 bits, linear)"},
    {"DAT/3", "DAT (mode 3, 32 kHz/12 bits, non-linear, low speed)"},
    {"DAT/4", "DAT (mode 4, 32 kHz/12 bits, 4 channels)"},
    {"DAT/5", "DAT (mode 5, 44.1 kHz/16 bits, linear)"},
    {"DAT/6", "DAT (mode 6, 44.1 kHz/16 bits, 'wide track' play)"},
    {"DCC", "DCC"},
    {"DCC/A", "DCC (Analogue transfer from media)"},
    {"DVD", "DVD"},
    {"DVD/A", "DVD (Analogue transfer from media)"},
    {"TV", "Television"},
    {"TV/PAL", "Television (PAL)"},
    {"TV/NTSC", "Television (NTSC)"},
    {"TV/SECAM", "Television (SECAM)"},
    {"VID", "Video"},
    {"VID/PAL", "Video (PAL)"},
    {"VID/NTSC", "Video (NTSC)"},
    {"VID/SECAM", "Video (SECAM)"},
    {"VID/VHS", "Video (VHS)"},
    {"VID/SVHS", "Video (S-VHS)"},
    {"VID/BETA", "Video (BETAMAX)"},
    {"RAD", "Radio"},
    {"RAD/FM", "Radio (FM)"},
    {"RAD/AM", "Radio (AM)"},
    {"RAD/LW", "Radio (LW)"},
    {"RAD/MW", "Radio (MW)"},
    {"TEL", "Telephone"},
    {"TEL/I", "Telephone (ISDN)"},
    {"MC", "MC (normal cassette)"},
    {"MC/4", "MC (4.75 cm/s (normal speed for a two sided cassette))"},
    {"MC/9", "MC (9.5 cm/s)"},
    {"MC/I", "MC (Type I cassette (ferric/normal))"},
    {"MC/II", "MC (Type II cassette (chrome))"},
    {"MC/III", "MC (Type III cassette (ferric chrome))"},
    {"MC/IV", "MC (Type IV cassette (metal))"},
    {"REE", "Reel"},
    {"REE/9", "Reel (9.5 cm/s)"},
    {"REE/19", "Reel (19 cm/s)"},
    {"REE/38", "Reel (38 cm/s)"},
    {"REE/76", "Reel (76 cm/s)"},
    {"REE/I", "Reel (Type I cassette (ferric/normal))"},
    {"REE/II", "Reel (Type II cassette (chrome))"},
    {"REE/III", "Reel (Type III cassette (ferric chrome))"},
    {"REE/IV", "Reel (Type IV cassette (metal))"}};
static_assert(std::size(MediaPairs) == TMediaObject::mMedia);

} // namespace

TGenreObject::TGenreObject() {
  for (const char *Name : GenreNames)
    FGenreList.append(QString::fromLatin1(Name));
}

const TGenreObject &TGenreObject::Instance() {
  // A function-local static is built on the first call only, and C++ runs that initialisation once
  // even with several threads.
  static const TGenreObject Genres;
  return Genres;
}

QString TGenreObject::GetGenre(quint8 AIndex) const {
  // The check is inclusive because mGenres is the last index; a quint8 cannot be negative, so no
  // lower bound is needed.
  return AIndex <= mGenres ? FGenreList.at(AIndex) : QString();
}

QString TGenreObject::GetGenreiTunes(int AIndex) const {
  // The index here is one-based: 1 gives "Blues" and 2 gives "Classic Rock", zero or below also
  // gives "Blues", and anything past the end is clamped to the last name.
  const int I = qBound(0, AIndex <= 0 ? 0 : AIndex - 1, int(mGenres));
  return FGenreList.at(I);
}

int TGenreObject::GetIndex(const QString &AName) const {
  // Empty text maps to 255, the same as an unknown name, which the genre field treats as no genre.
  if (AName.isEmpty())
    return 255;
  for (int I = 0; I < FGenreList.size(); ++I)
    if (FGenreList.at(I).compare(AName, Qt::CaseInsensitive) == 0)
      return I;
  return 255;
}

TMediaObject::TMediaObject() {
  for (const auto &Pair : MediaPairs) {
    FMediaList.append(QString::fromLatin1(Pair[0]));
    FMListLong.append(QString::fromLatin1(Pair[1]));
  }
}

const TMediaObject &TMediaObject::Instance() {
  static const TMediaObject Media;
  return Media;
}

QString TMediaObject::GetMedia(int AIndex) const {
  // An index out of range gives an empty string instead of reading outside the list.
  return AIndex >= 0 && AIndex < mMedia ? FMediaList.at(AIndex) : QString();
}

int TMediaObject::GetIndex(const QString &ACode) const {
  // Codes match ignoring case, and -1 means not found.
  for (int I = 0; I < FMediaList.size(); ++I)
    if (FMediaList.at(I).compare(ACode, Qt::CaseInsensitive) == 0)
      return I;
  return -1;
}

QString TMediaObject::GetShortMedia(const QString &ALongName) const {
  // Long names must match exactly, case included: "CD (DDD)" gives "CD/DD".
  const int I = FMListLong.indexOf(ALongName);
  return I < 0 ? QString() : FMediaList.at(I);
}

QString TMediaObject::GetFullMedia(const QString &AText) const {
  // Non-empty text that does not start with '(' gives an empty result at once.
  if (!AText.isEmpty() && !AText.startsWith(QLatin1Char('(')))
    return {};
  // The position is taken as a byte: -1 becomes 255, past the list.
  const quint8 I = quint8(GetIndex(AText));
  // Any index not below the list size gives an empty string; empty text matches no code, so it
  // also ends here empty.
  return I < FMListLong.size() ? FMListLong.at(I) : QString();
}
