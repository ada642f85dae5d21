/*
 * Answers the common tag properties from a Vorbis comment list through one static table that pairs
 * each property name with its keys in priority order. Text finds a table entry by exact name,
 * First walks that entry's keys, and Key scans the iterator's items for a comment whose key
 * matches ignoring case. Numbers and dates are parsed from the text that lookup returns. Track and
 * disc counts read a split value first and fall back to separate keys, and the rating comes from
 * the iterator's rating list rather than from the table. ContentListsXML renders the same table,
 * so the key order in the XML matches the lookup order.
 */
#include "PMKAudioFileVorbisCommentPropertyGetterUnit.h"

#include "PMKAudioFileHelperUnit.h"
#include "PMKAudioFileID3v2PropertyGetterUnit.h"
#include "PMKTagTextUnit.h"
#include "PMKXMLHelperUnit.h"

#include <cstring>

// The vector's order is the order of the XML list, and each Keys list is tried front to back, so
// moving a key changes which comment wins when several are present.
const std::vector<TPMKAudioFileVorbisCommentPropertyGetter::TEntry> &TPMKAudioFileVorbisCommentPropertyGetter::Entries() {
  // A function-local static, which the language initialises only once, on the first call, even
  // across threads.
  static const std::vector<TEntry> List = {
      {"Artist", {"ARTIST"}},
      {"Title", {"TITLE"}},
      {"ISRC", {"ISRC"}},
      {"Album", {"ALBUM"}},
      {"Comment", {"COMMENT"}},
      {"Genre", {"GENRE"}},
      {"Lyrics", {"LYRICS"}},
      {"Subtitle", {"PART", "SUBTITLE"}},
      {"Album Artist", {"ALBUM ARTIST", "ALBUMARTIST", "M2_ALBUM_ARTIST", "WM/ALBUMARTIST"}},
      {"Remix", {"VERSION", "INTERPRETED, REMIXED, OR OTHERWISE MODIFIED BY"}},
      {"Album Sort Order", {"ALBUMSORTORDER", "M2_ASO"}},
      {"Artist Sort Order", {"ARTISTSORT", "ARTISTSORTORDER", "M2_ARSO"}},
      {"Title Sort Order", {"TITLESORTORDER", "M2_TSO"}},
      {"Band/orchestra", {"ENSEMBLE"}},
      {"Biography", {"BIOGRAPHY", "M2_BIO"}},
      {"BPM", {"BPM"}},
      {"Composer", {"COMPOSER"}},
      {"Conductor", {"CONDUCTOR"}},
      {"Copyright", {"COPYRIGHT"}},
      {"Encoded By", {"ENCODED-BY", "ENCODED BY"}},
      {"Lyricist", {"LYRICIST"}},
      {"Mood", {"MOOD"}},
      {"Original Filename", {"ORIGINALFILENAME", "M2_ORIGINAL_FILENAME"}},
      {"Preference", {"PREFERENCE", "M2_PREFERENCE"}},
      {"Publisher", {"PUBLISHER", "ORGANIZATION"}},
      {"Situation", {"SITUATION", "M2_SITUATION"}},
      {"Studio", {"LOCATION"}},
      {"Tempo", {"TEMPO", "M2_TEMPO"}},
      {"Original Title", {"ORIGINALTITLE", "M2_ORIGINAL_TITLE"}},
      {"Original Artist", {"ORIGINALARTIST", "M2_ORIGINAL_ARTIST"}},
      {"Artist URL", {"AUTHORURL"}},
      {"Audio File URL", {"AUDIOFILEURL"}},
      {"Original Lyricist", {"ORIGINALLYRICIST", "M2_ORIGINAL_LYRICIST"}},
      {"Language", {"LANGUAGE", "M2_LANGUAGE"}},
      {"Part Of Series", {"PART_OF_SERIES", "M2_PART_OF_SERIES"}},
      {"Subtracks", {"M2_SUBTRACKS"}},
      {"Album Subtitle", {"ALBUMSUBTITLE", "M2_ALBUM_SUBTITLE"}},
      {"Album ID", {"M2_ALBUM_GUID"}},
      {"Media", {"SOURCEMEDIA", "SOURCE"}},
      {"Software Settings", {"ENCODING"}},
      {"Album Artist Sort Order", {"ALBUMARTISTSORT", "ALBUMARTISTSORTORDER", "M2_ALBUM_ARTIST_SORT_ORDER"}},
      {"Custom 1", {"CUSTOM_1", "M2_CUSTOM_1"}},
      {"Custom 2", {"CUSTOM_2", "M2_CUSTOM_2"}},
      {"Custom 3", {"CUSTOM_3", "M2_CUSTOM_3"}},
      {"Custom 4", {"CUSTOM_4", "M2_CUSTOM_4"}},
      {"Custom 5", {"CUSTOM_5", "M2_CUSTOM_5"}},
      {"Initial Key", {"INITIALKEY"}},
      {"PUID", {"musicip_puid"}},
      {"Content Group Description", {"CONTENTGROUPDESCRIPTION", "CONTENCTGROUPDESCRIPTION", "M2_CONTENTGROUPDESCRIPTION"}},
      {"Commercial URL", {"M2_COMMERCIAL_URL", "COMMERCIALURL"}},
      {"Radio Station URL", {"RADIOSTATIONURL"}},
      {"Publisher URL", {"PUBLISHERURL", "M2_PUBLISHERURL"}},
      {"Involved People", {"INVOLVEDPEOPLES", "M2_TIPL"}},
      {"Musician Credits", {"MUSICIANCREDITS", "M2_TMCL"}},
      {"Owner", {"FILEOWNER", "M2_FILEOWNER"}},
      {"Produced Notice", {"PRODUCEDNOTICE", "M2_PRODUCEDNOTICE"}},
      {"Catalog Number", {"LABELNO", "CATALOG NUMBER"}},
      {"Multiple Artists", {"M2_MULTIPLE_ARTISTS"}},
      {"Track Number", {"TRACKNUMBER", "TRACKTOTAL"}},
      {"CD", {"DISCNUMBER", "DISC", "CDNUMBER", "DISCTOTAL", "CDCOUNT", "TOTALDISCS"}},
      {"Rating", {"M2_RATING"}},
      {"Popularity", {"OBSCURE", "M2_OBSCURE"}},
      {"Release Type", {"RELEASE_TYPE", "M2_RELEASE_TYPE"}},
      {"Release Year", {"RELEASEYEAR", "M2_RELEASE_YEAR"}},
      {"Tagging Time", {"TAGGING_TIME", "M2_TAGGING_TIME"}},
      {"Recording Year", {"DATE"}},
      {"Original Recording Year", {"ORIGYEAR", "M2_ORIGINAL_DATE"}},
      {"Quality", {"QUALITY", "M2_QUALITY"}},
      {"MusicBrainz Artists", {"MUSICBRAINZ_ARTISTID"}},
      {"MusicBrainz Albums", {"MUSICBRAINZ_ALBUMID"}},
      {"AcoustID ID", {"ACOUSTID_ID"}},
      {"AcoustID Fingerprint", {"ACOUSTID_FINGERPRINT"}},
      {"MusicBrainz Recording", {"MUSICBRAINZ_TRACKID"}},
      {"AccurateRip Id", {"ACCURATERIPDISCID"}},
  };
  return List;
}

QString TPMKAudioFileVorbisCommentPropertyGetter::ContentListsXML() {
  QString Xml = QStringLiteral(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><xmldata id=\"Morvat Vorbis Definitions\"><entries>");
  for (const TEntry &E : Entries()) {
    // Names and keys are escaped through PrepareXMLString; the Subtitle entry yields one entry
    // element holding two field elements, PART then SUBTITLE.
    Xml += QStringLiteral("<entry name=\"%1\">").arg(TPMKXMLHelper::PrepareXMLString(QLatin1String(E.Name)));
    for (const char *K : E.Keys)
      Xml += QStringLiteral("<field name=\"%1\"/>").arg(TPMKXMLHelper::PrepareXMLString(QLatin1String(K)));
    Xml += QStringLiteral("</entry>");
  }
  return Xml + QStringLiteral("</entries></xmldata>");
}

// Linear scan over every item of the iterator, with the dynamic_cast skipping items that are not
// comments, such as pictures. The first match is returned even when its content is empty, so a
// later comment with the same key is not reached; an empty result therefore also covers no match.
QString TPMKAudioFileVorbisCommentPropertyGetter::Key(const char *AKey) const {
  const QLatin1String Wanted(AKey);
  for (int I = 0; I < FVorbisIterator->Count(); ++I)
    if (const auto *C = dynamic_cast<const TPMKVorbisCommentField *>(FVorbisIterator->Item(I));
        C && QLatin1String(C->Key()).compare(Wanted, Qt::CaseInsensitive) == 0)
      return C->Content();
  return {};
}

// Unlike Key, an empty value counts as absent here: for Subtitle, an empty PART comment falls
// through to SUBTITLE.
QString TPMKAudioFileVorbisCommentPropertyGetter::First(const std::vector<const char *> &AKeys) const {
  for (const char *K : AKeys)
    if (QString V = Key(K); !V.isEmpty())
      return V;
  return {};
}

// The name match is exact and case-sensitive through strcmp; a name not in Entries gives an empty
// string rather than an error, so a misspelt name in a getter yields no value.
QString TPMKAudioFileVorbisCommentPropertyGetter::Text(const char *AEntry) const {
  for (const TEntry &E : Entries())
    if (std::strcmp(E.Name, AEntry) == 0)
      return First(E.Keys);
  return {};
}

qint32 TPMKAudioFileVorbisCommentPropertyGetter::Number(const char *AEntry, qint32 AAbsent) const {
  // AAbsent is passed to StrToIntDef as its default.
  return TPMKTagText::StrToIntDef(Text(AEntry), AAbsent);
}

TPMKAudioFileDateRecord TPMKAudioFileVorbisCommentPropertyGetter::Date(const char *AEntry) const {
  return TPMKAudioFileHelper::GetDateItem(Text(AEntry));
}

// The split value wins when positive; otherwise the whole TRACKNUMBER text is parsed as a plain
// number, and qMax turns a negative result into 0.
qint32 TPMKAudioFileVorbisCommentPropertyGetter::GetCurrentTrack() {
  const QString Track = Key("TRACKNUMBER");
  const qint32 V = TPMKAudioFileHelper::SplitTrackIntoParts(Track).Current;
  return V > 0 ? V : qMax(0, TPMKTagText::StrToIntDef(Track, 0));
}

qint32 TPMKAudioFileVorbisCommentPropertyGetter::GetTotalTrack() {
  // The total from the TRACKNUMBER value is preferred; TRACKTOTAL is read only when that split
  // gives nothing positive.
  const qint32 V = TPMKAudioFileHelper::SplitTrackIntoParts(Key("TRACKNUMBER")).Total;
  return V > 0 ? V : qMax(0, TPMKTagText::StrToIntDef(Key("TRACKTOTAL"), 0));
}

qint32 TPMKAudioFileVorbisCommentPropertyGetter::GetCurrentCD() {
  // Only DISCNUMBER or DISC is split; CDNUMBER is the fallback and, as with the track getters, a
  // negative result becomes 0.
  const qint32 V = TPMKAudioFileHelper::SplitTrackIntoParts(First({"DISCNUMBER", "DISC"})).Current;
  return V > 0 ? V : qMax(0, TPMKTagText::StrToIntDef(Key("CDNUMBER"), 0));
}

qint32 TPMKAudioFileVorbisCommentPropertyGetter::GetTotalCD() {
  const qint32 V = TPMKAudioFileHelper::SplitTrackIntoParts(First({"DISCNUMBER", "DISC"})).Total;
  if (V > 0)
    return V;
  // Each fallback key must parse to a positive number to win, so a DISCTOTAL stored as 0 lets
  // CDCOUNT decide, unlike First, which stops at any non-empty text.
  for (const char *K : {"DISCTOTAL", "CDCOUNT", "TOTALDISCS"})
    if (const qint32 T = TPMKTagText::StrToIntDef(Key(K), 0); T > 0)
      return T;
  return 0;
}

qint32 TPMKAudioFileVorbisCommentPropertyGetter::GetRating() {
  // Reads the first entry of the iterator's rating list, not the M2_RATING entry of the table; 0
  // when the list is empty.
  return FVorbisIterator->RatingCount() > 0 ? FVorbisIterator->Rating(0).Rating : 0;
}

// With -1 as the default, an absent Popularity differs from one stored as 0.
qint32 TPMKAudioFileVorbisCommentPropertyGetter::GetObscure() { return Number("Popularity", -1); }

QString TPMKAudioFileVorbisCommentPropertyGetter::GetTIPL() {
  // The text is brought into line form by the ID3v2 getter's LineList, so both tag kinds share one
  // format; GetTMCL does the same for musician credits.
  return TPMKAudioFileID3v2PropertyGetter::LineList(Text("Involved People"));
}

QString TPMKAudioFileVorbisCommentPropertyGetter::GetTMCL() {
  return TPMKAudioFileID3v2PropertyGetter::LineList(Text("Musician Credits"));
}
