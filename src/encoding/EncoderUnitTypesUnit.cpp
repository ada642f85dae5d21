/*
 * Turns encoder settings into file extensions, display names, estimated bitrates, readable
 * summaries, encoder command lines and replay-gain tool commands. Preset and quality indexes are
 * looked up in fixed tables through Pick and PickText, which return a fallback for any index
 * outside the table. Summary text takes its words from the shared EncoderSettingsWords array,
 * which may have been translated or reset beforehand. FillJoinParams assembles a TEncodeParams
 * from stored settings and a tool folder, and BuildEncoderString and the gain-command builders
 * read that record. ListModes fixes the main window's format order, with index conversions both
 * ways.
 */
#include "EncoderUnitTypesUnit.h"

#include "PMKClassHelperUnit.h"

#include <QFileInfo>

namespace {

// Order matches TEncoderSettingsWord, so Word(eswFast) gives "Fast mode" until a translation
// replaces it.
const std::array<QString, eswCount> DefaultWords = {QStringLiteral("Variable bitrate"),
                                                    QStringLiteral("Constant bitrate"),
                                                    QStringLiteral("normalize volume (track)"),
                                                    QStringLiteral("normalize volume (album)"),
                                                    QStringLiteral("Fast mode"),
                                                    QStringLiteral("High quality"),
                                                    QStringLiteral("channels"),
                                                    QStringLiteral("quality"),
                                                    QStringLiteral("Compression"),
                                                    QStringLiteral("normalize volume")};

// Picks the entry for an index, or AElse for any index outside the table.
template <typename T, size_t N> T Pick(const T (&ATable)[N], int AIndex, T AElse) {
  // The size_t cast happens only after the sign check, so a negative index such as the store's -1
  // default gets AElse; Pick(CBR, 6, 0) gives 0 because CBR has six entries.
  return (AIndex >= 0 && size_t(AIndex) < N) ? ATable[AIndex] : AElse;
}

// Text counterpart of Pick with an empty string as the fallback, which shows as a gap in
// summaries; for example, VBRPreset -1 gives "Variable bitrate, ~ kbps".
QString PickText(std::initializer_list<const char *> ATable, int AIndex) {
  if (AIndex < 0 || size_t(AIndex) >= ATable.size())
    return {};
  return QString::fromLatin1(*(ATable.begin() + AIndex));
}

// Reads the live array, so a summary reflects whatever words are loaded when it is built.
QString Word(TEncoderSettingsWord AWord) { return EncoderSettingsWords[AWord]; }

// Empty when gain is off; otherwise, with the default words, track gain gives ", normalize volume
// (track)".
QString GainSuffix(bool AUseGain, bool ATrackGain) {
  if (!AUseGain)
    return {};
  return QStringLiteral(", ") + Word(ATrackGain ? eswNormalizeTrack : eswNormalizeAlbum);
}

QString Custom(const QString &ASwitches) { return QStringLiteral("Custom: ") + ASwitches; }

QString Quoted(const QString &AText) { return QLatin1Char('"') + AText + QLatin1Char('"'); }

QString ShortPath(const QString &APath) { return TPMKClassHelper::GetShortFilename(APath); }

// "%s %s \"%s\"" and friends: program, switches, quoted destination, optional tail.
QString Line(const QString &AProgram, const QString &ASwitches, const QString &ATail) {
  // Parts are joined by single spaces with no quoting added, so the tail must carry its own quotes
  // and empty switches leave two spaces in a row.
  return ShortPath(AProgram) + QLatin1Char(' ') + ASwitches + QLatin1Char(' ') + ATail;
}

} // namespace

// Shared mutable word table that starts as a copy of the defaults; the loader writes it and the
// summary builders read it.
std::array<QString, eswCount> EncoderSettingsWords = DefaultWords;

void TEncodingHelpers::ResetEncoderSettingsWords() { EncoderSettingsWords = DefaultWords; }

// AResult is left untouched for emUnknown; each copy mode shares the extension of its encoded
// counterpart.
void TEncodingHelpers::GetFileExtByType(TEncoderMode AType, QString &AResult) {
  switch (AType) {
  case TEncoderMode::emUnknown:
    return;
  case TEncoderMode::emToWAVE:
    AResult = QStringLiteral(".wav");
    return;
  case TEncoderMode::emToMP3:
    AResult = QStringLiteral(".mp3");
    return;
  case TEncoderMode::emToFLAC:
    AResult = QStringLiteral(".flac");
    return;
  case TEncoderMode::emToOgg:
    AResult = QStringLiteral(".ogg");
    return;
  case TEncoderMode::emToMPC:
    AResult = QStringLiteral(".mpc");
    return;
  case TEncoderMode::emToWAVPack:
    AResult = QStringLiteral(".wv");
    return;
  case TEncoderMode::emToWMA:
    AResult = QStringLiteral(".wma");
    return;
  case TEncoderMode::emToAAC:
    AResult = QStringLiteral(".aac");
    return;
  case TEncoderMode::emToMP4:
    AResult = QStringLiteral(".mp4");
    return;
  case TEncoderMode::emToM4A:
    AResult = QStringLiteral(".m4a");
    return;
  case TEncoderMode::emToMP3Copy:
    AResult = QStringLiteral(".mp3");
    return;
  case TEncoderMode::emToM4ACopy:
    AResult = QStringLiteral(".m4a");
    return;
  }
}

// The table follows the enum ordinals, so emUnknown (0) gives an empty name and a new enum value
// needs an entry at the same position; emToOgg (4) gives "Ogg Vorbis".
QString TEncodingHelpers::DisplayName(TEncoderMode AType) {
  return PickText({"", "Wave", "MP3", "Flac", "Ogg Vorbis", "MPC", "WAVPack", "WMA", "AAC", "MP4", "M4A",
                   "MP3 (no re-encoding)", "M4A/M4B (no re-encoding)"},
                  int(AType));
}

QString TEncodingHelpers::CommandName(TEncoderMode AType) {
  switch (AType) {
  case TEncoderMode::emToMP3Copy:
    return QStringLiteral("mp3-copy");
  case TEncoderMode::emToM4ACopy:
    return QStringLiteral("m4a-copy");
  default:
    return {};
  }
}

// The Ogg settings are taken but not consulted, because Ogg always reports VBR.
TEncoderBitrateMode
TEncodingHelpers::GetActiveBitrateMode(TEncoderMode AEncoderMode, const TMP3EncodeParams &AMP3Settings,
                                       const TOggEncodeParams &, const TMPCEncodeParams &AMPCSettings,
                                       const TWMAEncodeParams &AWMASettings, const TAACEncodeParams &AAACSettings,
                                       const TAACEncodeParams &AMP4Settings, const TAACEncodeParams &AM4ASettings) {
  const auto CustomOrVBR = [](const QString &ACustom) {
    return ACustom.isEmpty() ? TEncoderBitrateMode::tbmVBR : TEncoderBitrateMode::tbmCustom;
  };
  switch (AEncoderMode) {
  case TEncoderMode::emToMP3:
    // For MP3, non-empty custom switches take priority over the CBR flag.
    if (!AMP3Settings.CustomLameParams.isEmpty())
      return TEncoderBitrateMode::tbmCustom;
    return AMP3Settings.EncodeInCBR ? TEncoderBitrateMode::tbmCBR : TEncoderBitrateMode::tbmVBR;
  case TEncoderMode::emToOgg:
    return TEncoderBitrateMode::tbmVBR;
  case TEncoderMode::emToMPC:
    return CustomOrVBR(AMPCSettings.CustomString);
  case TEncoderMode::emToAAC:
    return CustomOrVBR(AAACSettings.CustomString);
  case TEncoderMode::emToMP4:
    return CustomOrVBR(AMP4Settings.CustomString);
  case TEncoderMode::emToM4A:
    return CustomOrVBR(AM4ASettings.CustomString);
  case TEncoderMode::emToWMA:
    return AWMASettings.IsCBR ? TEncoderBitrateMode::tbmCBR : TEncoderBitrateMode::tbmVBR;
  case TEncoderMode::emToMP3Copy:
  case TEncoderMode::emToM4ACopy:
    return TEncoderBitrateMode::tbmUndefined;
  case TEncoderMode::emUnknown:
  case TEncoderMode::emToWAVE:
  case TEncoderMode::emToFLAC:
  case TEncoderMode::emToWAVPack:
    // WAVE, FLAC, WAVPack and emUnknown leave the switch and are reported as CBR.
    break;
  }
  return TEncoderBitrateMode::tbmCBR;
}

int TEncodingHelpers::GetActiveEncodingBitrate(
    TEncoderMode AEncoderMode, const TMP3EncodeParams &AMP3Settings, const TOggEncodeParams &AOggSettings,
    const TMPCEncodeParams &AMPCSettings, const TWMAEncodeParams &AWMASettings, const TAACEncodeParams &AAACSettings,
    const TAACEncodeParams &AMP4Settings, const TAACEncodeParams &AM4ASettings) {
  switch (AEncoderMode) {
  case TEncoderMode::emToWAVE:
    // Lossless modes return fixed figures without reading any settings.
    return 1411;
  case TEncoderMode::emToFLAC:
    return 900;
  case TEncoderMode::emToWAVPack:
    return 700;
  case TEncoderMode::emToMP3:
    return GetMP3Bitrate(AMP3Settings);
  case TEncoderMode::emToOgg:
    return GetOggBitrate(AOggSettings);
  case TEncoderMode::emToMPC:
    return GetMPCBitrate(AMPCSettings);
  case TEncoderMode::emToWMA:
    return GetWMABitrate(AWMASettings);
  case TEncoderMode::emToAAC:
    return GetAACBitrate(AAACSettings);
  case TEncoderMode::emToMP4:
    return GetAACBitrate(AMP4Settings);
  case TEncoderMode::emToM4A:
    return GetAACBitrate(AM4ASettings);
  case TEncoderMode::emToMP3Copy:
  case TEncoderMode::emToM4ACopy:
    return 0; // the sources'
  case TEncoderMode::emUnknown:
    break;
  }
  // Only emUnknown gets here, giving 128.
  return 128;
}

int TEncodingHelpers::GetMP3Bitrate(const TMP3EncodeParams &ASettings) {
  // An out-of-range preset gives 0 in either mode; CBRPreset 3 gives 192 and VBRPreset 2 gives
  // 176.
  static const int CBR[] = {96, 128, 160, 192, 256, 320};
  // The middle of each variable range.
  static const int VBR[] = {112, 144, 176, 224, 288};
  return ASettings.EncodeInCBR ? Pick(CBR, ASettings.CBRPreset, 0) : Pick(VBR, ASettings.VBRPreset, 0);
}

int TEncodingHelpers::GetMPCBitrate(const TMPCEncodeParams &ASettings) {
  static const int Rates[] = {90, 130, 180, 210, 240};
  return Pick(Rates, ASettings.Quality, 0);
}

int TEncodingHelpers::GetOggBitrate(const TOggEncodeParams &ASettings) {
  static const int Rates[] = {72, 88, 104, 120, 144, 176, 204, 240, 288, 410, 750};
  // Unlike MP3 and MPC, an out-of-range quality gives 144 rather than 0; OggQuality 0 gives 72 and
  // 10 gives 750.
  return Pick(Rates, ASettings.OggQuality, 144);
}

int TEncodingHelpers::GetAACBitrate(const TAACEncodeParams &ASettings) {
  static const int Rates[] = {30, 70, 130, 180, 215, 235, 255, 270, 280, 290, 305};
  // An out-of-range VBRQuality gives 192, a value not in the table; quality 4 gives 215.
  return Pick(Rates, ASettings.VBRQuality, 192);
}

int TEncodingHelpers::GetWMABitrate(const TWMAEncodeParams &ASettings) {
  // In VBR mode the number returned is the stored VBR quality value, not a kbps figure.
  return ASettings.IsCBR ? ASettings.CBRBitrate : ASettings.VBRBitrate;
}

QString TEncodingHelpers::MP3SettingsToText(const TMP3EncodeParams &ASettings) {
  // Custom switches replace the whole summary, gain suffix included.
  if (!ASettings.CustomLameParams.isEmpty())
    return Custom(ASettings.CustomLameParams);
  QString Result;
  // CBR shows the table rate, so CBRPreset 1 gives "Constant bitrate, 128 kbps"; VBR shows the
  // preset's range text rather than GetMP3Bitrate's midpoint.
  if (ASettings.EncodeInCBR)
    Result = QStringLiteral("%1, %2 kbps").arg(Word(eswConstant), QString::number(GetMP3Bitrate(ASettings)));
  else
    Result = QStringLiteral("%1, ~%2 kbps")
                 .arg(Word(eswVariable),
                      PickText({"96-128", "128-160", "160-192", "192-256", "256-320"}, ASettings.VBRPreset));
  return Result + GainSuffix(ASettings.UseMP3Gain, ASettings.UseMP3TrackGain);
}

QString TEncodingHelpers::MPCSettingsToText(const TMPCEncodeParams &ASettings) {
  if (!ASettings.CustomString.isEmpty())
    return Custom(ASettings.CustomString);
  // MPC gets no gain suffix; Quality 2 gives "Variable bitrate, ~180 kbps".
  return QStringLiteral("%1, %2 kbps")
      .arg(Word(eswVariable), PickText({"~90", "~130", "~180", "~210", "~240"}, ASettings.Quality));
}

QString TEncodingHelpers::OggSettingsToText(const TOggEncodeParams &ASettings) {
  if (!ASettings.CustomString.isEmpty())
    return Custom(ASettings.CustomString);
  // These eleven ranges run parallel to the GetOggBitrate table, so both must change together.
  const QString Range = PickText({"64-80", "80-96", "96-112", "112-128", "128-160", "160-192", "192-224", "224-256",
                                  "256-320", "320-500", "500-1000"},
                                 ASettings.OggQuality);
  return QStringLiteral("%1, %2 kbps").arg(Word(eswVariable), Range) +
         GainSuffix(ASettings.UseVorbisGain, ASettings.UseVorbisTrackGain);
}

QString TEncodingHelpers::FLACSettingsToText(const TFLACEncodeParams &ASettings) {
  // FLAC and WAVPack show a fixed "Custom settings", while MP3, MPC, Ogg and AAC show the custom
  // switch text itself.
  if (!ASettings.CustomString.isEmpty())
    return QStringLiteral("Custom settings");
  QString Result = QStringLiteral("%1 %2").arg(Word(eswCompression), QString::number(ASettings.FLACCompression));
  // FLAC uses the plain normalize word because it has no track or album choice here.
  if (ASettings.UseFLACGain)
    Result += QStringLiteral(", ") + Word(eswNormalize);
  return Result;
}

QString TEncodingHelpers::WAVPackSettingsToText(const TWAVPackEncodeParams &ASettings) {
  if (!ASettings.CustomString.isEmpty())
    return QStringLiteral("Custom settings");
  QString Result;
  // A Quality other than 0 or 1 leaves the text empty, so the result may be just the gain suffix
  // starting with ", ".
  if (ASettings.Quality == 0)
    Result = Word(eswFast);
  else if (ASettings.Quality == 1)
    Result = Word(eswHighQuality);
  return Result + GainSuffix(ASettings.UseWVPackGain, ASettings.UseWVPackTrackGain);
}

QString TEncodingHelpers::AACSettingsToText(const TAACEncodeParams &ASettings) {
  if (!ASettings.CustomString.isEmpty())
    return Custom(ASettings.CustomString);
  // No mode word comes before the AAC range; VBRQuality 0 gives "~25-35 kbps".
  return QStringLiteral("%1 kbps").arg(PickText({"~25-35", "~65-75", "~120-145", "~175-205", "~200-230", "~220-250",
                                                 "~235-270", "~250-285", "~260-300", "~275-310", "~285-320"},
                                                ASettings.VBRQuality));
}

QString TEncodingHelpers::WMASettingsToText(const TWMAEncodeParams &ASettings) {
  const QString Bitrate = QString::number(GetWMABitrate(ASettings));
  const QString Frequency = QString::number(ASettings.Frequency);
  const QString Channels = WMAChannelsToText(ASettings.Channels);
  // With CBR at 128, 44100 and 2 channels, this gives "Constant bitrate, 128 kbps, 44100 Hz, 2
  // channels"; VBR lists the stored value after the quality word, with no unit.
  if (ASettings.IsCBR)
    return QStringLiteral("%1, %2 kbps, %3 Hz, %4").arg(Word(eswConstant), Bitrate, Frequency, Channels);
  return QStringLiteral("%1, %2: %3, %4 Hz, %5").arg(Word(eswVariable), Word(eswQuality), Bitrate, Frequency, Channels);
}

QString TEncodingHelpers::WMAChannelsToText(int AChannels) {
  // Any count other than 6 or 8, 0 and 1 included, shows as 2 channels.
  QString Count = QStringLiteral("2");
  if (AChannels == 6)
    Count = QStringLiteral("5.1");
  else if (AChannels == 8)
    Count = QStringLiteral("7.1");
  return Count + QLatin1Char(' ') + Word(eswChannels);
}

QString TEncodingHelpers::SettingsToText(TEncoderMode AMode, const TEncoderSettings &ASettings) {
  // MP4 and M4A reuse the AAC summary with their own records; emUnknown falls out of the switch
  // and gives an empty string.
  switch (AMode) {
  case TEncoderMode::emToWAVE:
    return QStringLiteral("Wave");
  case TEncoderMode::emToMP3:
    return MP3SettingsToText(ASettings.MP3);
  case TEncoderMode::emToFLAC:
    return FLACSettingsToText(ASettings.FLAC);
  case TEncoderMode::emToOgg:
    return OggSettingsToText(ASettings.Ogg);
  case TEncoderMode::emToMPC:
    return MPCSettingsToText(ASettings.MPC);
  case TEncoderMode::emToWAVPack:
    return WAVPackSettingsToText(ASettings.WAVPack);
  case TEncoderMode::emToWMA:
    return WMASettingsToText(ASettings.WMA);
  case TEncoderMode::emToAAC:
    return AACSettingsToText(ASettings.AAC);
  case TEncoderMode::emToMP4:
    return AACSettingsToText(ASettings.MP4);
  case TEncoderMode::emToM4A:
    return AACSettingsToText(ASettings.M4A);
  case TEncoderMode::emToMP3Copy:
    return QStringLiteral("the sources' frames copied");
  case TEncoderMode::emToM4ACopy:
    return QStringLiteral("the sources' packets copied");
  case TEncoderMode::emUnknown:
    break;
  }
  return {};
}

// VBRPreset 2 gives "-h --vbr-new -b 160 -B 192", which is also what any out-of-range preset gives
// through the fallbacks.
QString TEncodingHelpers::GetLAMESwitches(const TMP3EncodeParams &ASettings) {
  if (!ASettings.CustomLameParams.isEmpty())
    return ASettings.CustomLameParams;
  if (ASettings.EncodeInCBR) {
    // Same rates as GetMP3Bitrate's CBR table, but an unknown preset gives 160 here rather than 0.
    static const int CBR[] = {96, 128, 160, 192, 256, 320};
    return QStringLiteral("-h -b %1").arg(Pick(CBR, ASettings.CBRPreset, 160));
  }
  static const int Low[] = {96, 128, 160, 192, 256};
  static const int High[] = {128, 160, 192, 256, 320};
  return QStringLiteral("-h --vbr-new -b %1 -B %2")
      .arg(Pick(Low, ASettings.VBRPreset, 160))
      .arg(Pick(High, ASettings.VBRPreset, 192));
}

QString TEncodingHelpers::GetMPCSwitches(const TMPCEncodeParams &ASettings) {
  // An out-of-range Quality leaves just " - " as the switches.
  return PickText({"--thumb", "--radio", "--standard", "--extreme", "--insane"}, ASettings.Quality) +
         QStringLiteral(" - ");
}

QString TEncodingHelpers::GetWAVPackSwitches(const TWAVPackEncodeParams &ASettings) {
  // Quality 0 gives "-i -f - " and 1 gives "-i -h - "; any other value leaves " - ".
  return PickText({"-i -f", "-i -h"}, ASettings.Quality) + QStringLiteral(" - ");
}

QString TEncodingHelpers::GetFAACSwitches(const TAACEncodeParams &ASettings) {
  return QStringLiteral("-q %1").arg(GetFAACQuality(ASettings));
}

int TEncodingHelpers::GetFAACQuality(const TAACEncodeParams &ASettings) {
  // VBRQuality 2 gives "-q 100", and so does any out-of-range value.
  static const int Qualities[] = {10, 50, 100, 150, 200, 250, 300, 350, 400, 450, 500};
  return Pick(Qualities, ASettings.VBRQuality, 100);
}

// D is the quoted destination; MP3, MPC and WAVPack use it directly in the tail, while FLAC, Ogg
// and the AAC family put it after an output switch, followed by " -".
QString TEncodingHelpers::BuildEncoderString(const TEncodeParams &AParams, const QString &ADestination) {
  const QString D = Quoted(ADestination);
  const auto AAC = [&](const TAACEncodeParams &ARecord, const QString &AOutputSwitch) {
    // A custom AAC string drops the output switch as well as the quality switch, leaving only the
    // quoted destination and " -".
    if (!ARecord.CustomString.isEmpty())
      return Line(ARecord.FAACLocation, ARecord.CustomString, D + QStringLiteral(" -"));
    return Line(ARecord.FAACLocation, GetFAACSwitches(ARecord), AOutputSwitch + D + QStringLiteral(" -"));
  };
  switch (AParams.EncoderMode) {
  case TEncoderMode::emUnknown:
  case TEncoderMode::emToMP3Copy:
  case TEncoderMode::emToM4ACopy:
    // Copy modes and emUnknown produce no command.
    return {};
  case TEncoderMode::emToWAVE:
  case TEncoderMode::emToWMA:
    // WAVE and WMA return the destination itself, unquoted.
    return ADestination;
  case TEncoderMode::emToMP3: {
    const TMP3EncodeParams &P = AParams.MP3EncodeParams;
    // MP3 uses LamePreset, which FillJoinParams fills from GetLAMESwitches; with an empty preset
    // and no custom switches, the command carries no switches.
    return Line(P.LameLocation, P.CustomLameParams.isEmpty() ? P.LamePreset : P.CustomLameParams,
                QStringLiteral("- ") + D);
  }
  case TEncoderMode::emToFLAC: {
    const TFLACEncodeParams &P = AParams.FLACEncodeParams;
    const QString Output = QStringLiteral("-f -o ") + D + QStringLiteral(" -");
    if (!P.CustomString.isEmpty())
      return Line(P.FLACLocation, P.CustomString, Output);
    // FLACCompression 5 gives the switch "-5".
    return Line(P.FLACLocation, QStringLiteral("-%1").arg(P.FLACCompression), Output);
  }
  case TEncoderMode::emToOgg: {
    const TOggEncodeParams &P = AParams.OggEncodeParams;
    const QString Output = QStringLiteral("-o ") + D + QStringLiteral(" -");
    if (!P.CustomString.isEmpty())
      return Line(P.OggLocation, P.CustomString, Output);
    // The stored quality goes in as is, so OggQuality 4 gives "-q 4".
    return Line(P.OggLocation, QStringLiteral("-q %1").arg(P.OggQuality), Output);
  }
  case TEncoderMode::emToMPC: {
    const TMPCEncodeParams &P = AParams.MPCEncodeParams;
    return Line(P.MPCEncLocation, P.CustomString.isEmpty() ? GetMPCSwitches(P) : P.CustomString, D);
  }
  case TEncoderMode::emToWAVPack: {
    const TWAVPackEncodeParams &P = AParams.WAVPackEncodeParams;
    return Line(P.WAVPackLocation, P.CustomString.isEmpty() ? GetWAVPackSwitches(P) : P.CustomString, D);
  }
  case TEncoderMode::emToAAC:
    return AAC(AParams.AACEncodeParams, QStringLiteral("-o "));
  case TEncoderMode::emToMP4:
    // MP4 and M4A add "-w" ahead of the output switch that plain AAC uses.
    return AAC(AParams.MP4EncodeParams, QStringLiteral("-w -o "));
  case TEncoderMode::emToM4A:
    return AAC(AParams.M4AEncodeParams, QStringLiteral("-w -o "));
  }
  // Reached only for a value outside the enum.
  return {};
}

QString TEncodingHelpers::TrackGainCommand(const TEncodeParams &AParams, const QString &AFile) {
  QString Q = AFile;
  // Trailing whitespace is trimmed so it does not end up inside the quotes; leading whitespace
  // stays.
  while (!Q.isEmpty() && Q.back().isSpace())
    Q.chop(1);
  Q = Quoted(Q);
  switch (AParams.EncoderMode) {
  case TEncoderMode::emToMP3:
    // Tool paths are placed in front as given, without quoting.
    return AParams.MP3EncodeParams.MP3GainPath + QStringLiteral(" /r /c ") + Q;
  case TEncoderMode::emToFLAC:
    // FLAC gets a per-file gain command but none from AlbumGainCommand.
    return AParams.FLACEncodeParams.MetaFlacPath + QStringLiteral(" --add-replay-gain ") + Q;
  case TEncoderMode::emToOgg:
    return AParams.OggEncodeParams.VorbisGainPath + QLatin1Char(' ') + Q;
  case TEncoderMode::emToWAVPack:
    return AParams.WAVPackEncodeParams.WVPackGainPath + QLatin1Char(' ') + Q;
  default:
    break;
  }
  return {};
}

QString TEncodingHelpers::AlbumGainCommand(const TEncodeParams &AParams, const QString &AFolder) {
  switch (AParams.EncoderMode) {
  case TEncoderMode::emToMP3:
    return AParams.MP3EncodeParams.MP3GainPath + QStringLiteral(" /a /c ") + AFolder + QStringLiteral("*.mp3");
  case TEncoderMode::emToOgg:
    return AParams.OggEncodeParams.VorbisGainPath + QStringLiteral(" -a ") + AFolder + QStringLiteral("*.ogg");
  case TEncoderMode::emToWAVPack:
    return AParams.WAVPackEncodeParams.WVPackGainPath + QStringLiteral(" -a ") + AFolder + QStringLiteral("*.wv");
  default:
    break;
  }
  return {};
}

TEncodeParams TEncodingHelpers::FillJoinParams(const TEncoderSettings &ASettings, TEncoderMode AMode,
                                               const QString &AJoinedFilename, int ASilenceSeconds,
                                               const QString &AEncoderFolder, const TToolFileList *AFileList) {
  TEncodeParams P;
  // Join runs always overwrite and append numbers, whatever the caller has set elsewhere.
  P.JoinMode = true;
  P.JoinedFilename = AJoinedFilename;
  P.EncoderMode = AMode;
  P.FileList = AFileList;
  P.OverwriteExistingFiles = true;
  P.AppendNumberOnExistingFiles = true;
  P.InsertSilenceBetweenTracks = ASilenceSeconds;

  const QString &F = AEncoderFolder;
  P.MP3EncodeParams = ASettings.MP3;
  // GetLAMESwitches folds any custom switches into LamePreset, and clearing them afterwards makes
  // BuildEncoderString use the preset; the other formats keep their custom strings.
  P.MP3EncodeParams.LamePreset = GetLAMESwitches(P.MP3EncodeParams);
  P.MP3EncodeParams.CustomLameParams.clear();
  // Tool names are appended directly to AEncoderFolder, so it must end with a delimiter.
  P.MP3EncodeParams.LameLocation = F + QStringLiteral("lame.exe");
  P.MP3EncodeParams.MP3GainPath = F + QStringLiteral("mp3gain.exe");

  P.MPCEncodeParams = ASettings.MPC;
  P.MPCEncodeParams.MPCEncLocation = F + QStringLiteral("mpcenc.exe");

  P.WAVPackEncodeParams = ASettings.WAVPack;
  P.WAVPackEncodeParams.WAVPackLocation = F + QStringLiteral("wavpack.exe");
  P.WAVPackEncodeParams.WVPackGainPath = F + QStringLiteral("wvgain.exe");

  P.OggEncodeParams = ASettings.Ogg;
  P.OggEncodeParams.OggLocation = F + QStringLiteral("oggenc2.exe");
  P.OggEncodeParams.VorbisGainPath = F + QStringLiteral("VorbisGain.exe");
  // Vorbis gain verbosity is forced off for joins; the other formats keep their verbose flags.
  P.OggEncodeParams.VerboseVorbisGain = false;

  P.FLACEncodeParams = ASettings.FLAC;
  P.FLACEncodeParams.FLACLocation = F + QStringLiteral("flac.exe");
  P.FLACEncodeParams.MetaFlacPath = F + QStringLiteral("metaflac.exe");

  // WMA gets no tool paths.
  P.WMAEncodeParams = ASettings.WMA;

  P.AACEncodeParams = ASettings.AAC;
  P.MP4EncodeParams = ASettings.MP4;
  P.M4AEncodeParams = ASettings.M4A;
  // All three AAC-family records point at the same encoder executable.
  for (TAACEncodeParams *R : {&P.AACEncodeParams, &P.MP4EncodeParams, &P.M4AEncodeParams})
    R->FAACLocation = F + QStringLiteral("faac.exe");
  return P;
}

namespace {
// The main window's format list is alphabetical.
const TEncoderMode ListModes[] = {TEncoderMode::emToAAC, TEncoderMode::emToFLAC,    TEncoderMode::emToM4A,
                                  TEncoderMode::emToMP3, TEncoderMode::emToMP4,     TEncoderMode::emToMPC,
                                  TEncoderMode::emToOgg, TEncoderMode::emToWAVE,    TEncoderMode::emToWAVPack,
                                  TEncoderMode::emToWMA, TEncoderMode::emToMP3Copy, TEncoderMode::emToM4ACopy};
} // namespace

int TEncodingHelpers::ListCount() { return int(std::size(ListModes)); }

TEncoderMode TEncodingHelpers::EncoderModeFromListIndex(int AIndex) {
  // Out-of-range indexes, -1 included, give emUnknown; index 3 gives emToMP3.
  return Pick(ListModes, AIndex, TEncoderMode::emUnknown);
}

int TEncodingHelpers::ListIndexFromEncoderMode(TEncoderMode AMode) {
  for (int I = 0; I < int(std::size(ListModes)); ++I)
    if (ListModes[I] == AMode)
      return I;
  // Every mode except emUnknown is in the list, so only emUnknown gets -1.
  return -1;
}
