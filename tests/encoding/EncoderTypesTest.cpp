/*
 * Unit tests of the encoder helper functions. They cover the file extension of each output mode,
 * nominal bitrates read from each format's quality settings, text summaries of settings, and
 * encoder switch strings. They also cover full encoder command lines and gain-tool commands built
 * from join parameters, and the order of formats in the format list. Most helpers take one
 * format's parameter struct. FillJoinParams turns stored TEncoderSettings into TEncodeParams,
 * which BuildEncoderString and the gain-command helpers then read. Out-of-range indexes and custom
 * strings are checked alongside each table.
 */
#include "EncoderUnitTypesUnit.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

QString S(const char *AText) { return QString::fromUtf8(AText); }

TEST(EncoderTypes, FileExtensions) {
  const struct {
    TEncoderMode Mode;
    const char *Ext;
  } Cases[] = {{TEncoderMode::emToWAVE, ".wav"}, {TEncoderMode::emToMP3, ".mp3"},    {TEncoderMode::emToFLAC, ".flac"},
               {TEncoderMode::emToOgg, ".ogg"},  {TEncoderMode::emToMPC, ".mpc"},    {TEncoderMode::emToWAVPack, ".wv"},
               {TEncoderMode::emToWMA, ".wma"},  {TEncoderMode::emToAAC, ".aac"},    {TEncoderMode::emToMP4, ".mp4"},
               {TEncoderMode::emToM4A, ".m4a"}};
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Ext);
    QString Ext = S("unchanged");
    TEncodingHelpers::GetFileExtByType(C.Mode, Ext);
    EXPECT_EQ(Ext, S(C.Ext));
  }
  QString Ext = S("as passed");
  TEncodingHelpers::GetFileExtByType(TEncoderMode::emUnknown, Ext);
  EXPECT_EQ(Ext, S("as passed"));
}

TEST(EncoderTypes, NominalBitrates) {
  TMP3EncodeParams MP3;
  MP3.EncodeInCBR = true;
  // The last entry is preset 6, one past the CBR table, which gives 0 kbps.
  const int CBR[] = {96, 128, 160, 192, 256, 320, 0};
  for (int I = 0; I < 7; ++I) {
    MP3.CBRPreset = I;
    EXPECT_EQ(TEncodingHelpers::GetMP3Bitrate(MP3), CBR[I]) << I;
  }
  MP3.EncodeInCBR = false;
  // VBR presets 0 to 4 have nominal rates, and index 5 gives 0.
  const int VBR[] = {112, 144, 176, 224, 288, 0};
  for (int I = 0; I < 6; ++I) {
    MP3.VBRPreset = I;
    EXPECT_EQ(TEncodingHelpers::GetMP3Bitrate(MP3), VBR[I]) << I;
  }
  TOggEncodeParams Ogg;
  // Qualities 0 to 10 come from a table. Out-of-range 11 and -1 both fall back to 144, the same
  // rate as quality 4.
  for (const auto &[Q, Kbps] : {std::pair{0, 72}, {4, 144}, {10, 750}, {11, 144}, {-1, 144}}) {
    Ogg.OggQuality = Q;
    EXPECT_EQ(TEncodingHelpers::GetOggBitrate(Ogg), Kbps) << Q;
  }
  TMPCEncodeParams MPC;
  // MPC quality 5 is past the presets and gives 0; AAC quality 11 falls back to 192, which is not
  // the rate of any listed quality.
  for (const auto &[Q, Kbps] : {std::pair{0, 90}, {4, 240}, {5, 0}}) {
    MPC.Quality = Q;
    EXPECT_EQ(TEncodingHelpers::GetMPCBitrate(MPC), Kbps) << Q;
  }
  TAACEncodeParams AAC;
  for (const auto &[Q, Kbps] : {std::pair{0, 30}, {3, 180}, {10, 305}, {11, 192}}) {
    AAC.VBRQuality = Q;
    EXPECT_EQ(TEncodingHelpers::GetAACBitrate(AAC), Kbps) << Q;
  }
  // Fields in order: sample rate, channels, IsCBR, CBR bitrate, VBR quality. In VBR mode the
  // quality value itself is returned as the bitrate.
  TWMAEncodeParams WMA{44100, 2, true, 128, 75};
  EXPECT_EQ(TEncodingHelpers::GetWMABitrate(WMA), 128);
  WMA.IsCBR = false;
  EXPECT_EQ(TEncodingHelpers::GetWMABitrate(WMA), 75);
}

TEST(EncoderTypes, ActiveModeAndBitrate) {
  TMP3EncodeParams MP3;
  MP3.EncodeInCBR = true;
  MP3.CBRPreset = 1;
  TOggEncodeParams Ogg;
  Ogg.OggQuality = 3;
  TMPCEncodeParams MPC;
  MPC.CustomString = S("--insane");
  TWMAEncodeParams WMA{44100, 2, false, 128, 90};
  TAACEncodeParams AAC, MP4, M4A;
  MP4.CustomString = S("-q 100 -w -o");
  M4A.VBRQuality = 0;
  const auto Mode = [&](TEncoderMode AMode) {
    return TEncodingHelpers::GetActiveBitrateMode(AMode, MP3, Ogg, MPC, WMA, AAC, MP4, M4A);
  };
  const auto Rate = [&](TEncoderMode AMode) {
    return TEncodingHelpers::GetActiveEncodingBitrate(AMode, MP3, Ogg, MPC, WMA, AAC, MP4, M4A);
  };
  using M = TEncoderMode;
  using B = TEncoderBitrateMode;
  // A mode counts as custom as soon as its custom string is set, as for MPC and MP4 here, and MP3
  // below. Lossless and unknown modes report CBR.
  EXPECT_EQ(Mode(M::emToMP3), B::tbmCBR);
  EXPECT_EQ(Mode(M::emToOgg), B::tbmVBR);
  EXPECT_EQ(Mode(M::emToMPC), B::tbmCustom);
  EXPECT_EQ(Mode(M::emToWMA), B::tbmVBR);
  EXPECT_EQ(Mode(M::emToAAC), B::tbmVBR);
  EXPECT_EQ(Mode(M::emToMP4), B::tbmCustom);
  for (M L : {M::emToWAVE, M::emToFLAC, M::emToWAVPack, M::emUnknown})
    EXPECT_EQ(Mode(L), B::tbmCBR);
  MP3.CustomLameParams = S("-V 2");
  EXPECT_EQ(Mode(M::emToMP3), B::tbmCustom);

  // Lossless formats report fixed rates; 1411 for WAVE is 44100 × 16 × 2 = 1411200 bit/s,
  // truncated to kbps. MPC still reports its quality's 90 despite the custom string, and an
  // unknown mode gives 128.
  EXPECT_EQ(Rate(M::emToWAVE), 1411);
  EXPECT_EQ(Rate(M::emToFLAC), 900);
  EXPECT_EQ(Rate(M::emToWAVPack), 700);
  EXPECT_EQ(Rate(M::emToMP3), 128);
  EXPECT_EQ(Rate(M::emToOgg), 120);
  EXPECT_EQ(Rate(M::emToMPC), 90);
  EXPECT_EQ(Rate(M::emToWMA), 90);
  EXPECT_EQ(Rate(M::emToAAC), 30);
  EXPECT_EQ(Rate(M::emToM4A), 30);
  EXPECT_EQ(Rate(M::emUnknown), 128);
}

TEST(EncoderTypes, SettingsSummaries) {
  // The summary words live in a shared table, so resetting it first keeps a change made by another
  // test out of these results.
  TEncodingHelpers::ResetEncoderSettingsWords();
  TMP3EncodeParams MP3;
  MP3.EncodeInCBR = true;
  MP3.CBRPreset = 3;
  EXPECT_EQ(TEncodingHelpers::MP3SettingsToText(MP3), S("Constant bitrate, 192 kbps"));
  MP3.EncodeInCBR = false;
  MP3.VBRPreset = 2;
  MP3.UseMP3Gain = true;
  MP3.UseMP3TrackGain = true;
  EXPECT_EQ(TEncodingHelpers::MP3SettingsToText(MP3), S("Variable bitrate, ~160-192 kbps, normalize volume (track)"));
  MP3.UseMP3TrackGain = false;
  MP3.VBRPreset = 7;
  // VBR preset 7 has no range, so the text keeps "~" with nothing before "kbps". Gain without
  // track mode reads "(album)".
  EXPECT_EQ(TEncodingHelpers::MP3SettingsToText(MP3), S("Variable bitrate, ~ kbps, normalize volume (album)"));
  MP3.CustomLameParams = S("-V 0");
  // A custom LAME string replaces the whole summary.
  EXPECT_EQ(TEncodingHelpers::MP3SettingsToText(MP3), S("Custom: -V 0"));

  TMPCEncodeParams MPC;
  MPC.Quality = 0;
  EXPECT_EQ(TEncodingHelpers::MPCSettingsToText(MPC), S("Variable bitrate, ~90 kbps"));
  MPC.Quality = 99;
  MPC.CustomString = S("--braindead");
  EXPECT_EQ(TEncodingHelpers::MPCSettingsToText(MPC), S("Custom: --braindead"));

  TOggEncodeParams Ogg;
  Ogg.OggQuality = 10;
  Ogg.UseVorbisGain = true;
  Ogg.UseVorbisTrackGain = false;
  EXPECT_EQ(TEncodingHelpers::OggSettingsToText(Ogg), S("Variable bitrate, 500-1000 kbps, normalize volume (album)"));

  TFLACEncodeParams FLAC;
  FLAC.FLACCompression = 8;
  EXPECT_EQ(TEncodingHelpers::FLACSettingsToText(FLAC), S("Compression 8"));
  FLAC.UseFLACGain = true;
  EXPECT_EQ(TEncodingHelpers::FLACSettingsToText(FLAC), S("Compression 8, normalize volume"));
  FLAC.CustomString = S("-8 -e");
  EXPECT_EQ(TEncodingHelpers::FLACSettingsToText(FLAC), S("Custom settings"));

  TWAVPackEncodeParams WV;
  WV.Quality = 0;
  EXPECT_EQ(TEncodingHelpers::WAVPackSettingsToText(WV), S("Fast mode"));
  WV.Quality = 1;
  WV.UseWVPackGain = true;
  WV.UseWVPackTrackGain = true;
  EXPECT_EQ(TEncodingHelpers::WAVPackSettingsToText(WV), S("High quality, normalize volume (track)"));
  WV.Quality = 2;
  WV.UseWVPackGain = false;
  // WAVPack quality 2 without gain gives an empty summary.
  EXPECT_EQ(TEncodingHelpers::WAVPackSettingsToText(WV), S(""));
  WV.CustomString = S("-hh");
  EXPECT_EQ(TEncodingHelpers::WAVPackSettingsToText(WV), S("Custom settings"));

  TAACEncodeParams AAC;
  AAC.VBRQuality = 3;
  EXPECT_EQ(TEncodingHelpers::AACSettingsToText(AAC), S("~175-205 kbps"));

  TWMAEncodeParams WMA{48000, 6, true, 192, 90};
  // Six channels read as 5.1 and eight as 7.1; the CBR text gives the bitrate and the VBR text
  // gives the quality.
  EXPECT_EQ(TEncodingHelpers::WMASettingsToText(WMA), S("Constant bitrate, 192 kbps, 48000 Hz, 5.1 channels"));
  WMA = {44100, 1, false, 192, 90};
  EXPECT_EQ(TEncodingHelpers::WMASettingsToText(WMA), S("Variable bitrate, quality: 90, 44100 Hz, 2 channels"));
  EXPECT_EQ(TEncodingHelpers::WMAChannelsToText(8), S("7.1 channels"));

  TEncoderSettings All;
  // A default TEncoderSettings in WAVE mode sums up as just "Wave".
  EXPECT_EQ(TEncodingHelpers::SettingsToText(TEncoderMode::emToWAVE, All), S("Wave"));
}

// Translated words containing format markers must come out literally.
TEST(EncoderTypes, SummaryWordsAreInsertedLiterally) {
  // The word contains %1 and %2. If the text were built with QString::arg, those markers would be
  // replaced by the bitrate, which the expected text rules out.
  EncoderSettingsWords[eswConstant] = S("Konstant %1 %2");
  TMP3EncodeParams MP3;
  MP3.EncodeInCBR = true;
  MP3.CBRPreset = 0;
  EXPECT_EQ(TEncodingHelpers::MP3SettingsToText(MP3), S("Konstant %1 %2, 96 kbps"));
  // Restores the shared table so later tests see the built-in words.
  TEncodingHelpers::ResetEncoderSettingsWords();
}

TEST(EncoderTypes, SwitchBuilders) {
  TMP3EncodeParams MP3;
  MP3.EncodeInCBR = true;
  const struct {
    bool CBR;
    int Index;
    const char *Switches;
  } Lame[] = {{true, 0, "-h -b 96"},
              {true, 5, "-h -b 320"},
              {true, 7, "-h -b 160"},
              {false, 0, "-h --vbr-new -b 96 -B 128"},
              {false, 4, "-h --vbr-new -b 256 -B 320"},
              {false, 9, "-h --vbr-new -b 160 -B 192"}};
  for (const auto &C : Lame) {
    SCOPED_TRACE(C.Switches);
    MP3.EncodeInCBR = C.CBR;
    (C.CBR ? MP3.CBRPreset : MP3.VBRPreset) = C.Index;
    EXPECT_EQ(TEncodingHelpers::GetLAMESwitches(MP3), S(C.Switches));
  }
  MP3.CustomLameParams = S("--preset extreme");
  // A custom LAME string replaces the preset switches, -h included.
  EXPECT_EQ(TEncodingHelpers::GetLAMESwitches(MP3), S("--preset extreme"));

  TMPCEncodeParams MPC;
  // Quality 5 is past the named presets and leaves only the stdin dash. Each string ends with a
  // space before the output name, which is where the double space in the MPC and WAVPack command
  // lines comes from.
  const char *MPCSwitches[] = {"--thumb - ", "--radio - ", "--standard - ", "--extreme - ", "--insane - ", " - "};
  for (int I = 0; I < 6; ++I) {
    MPC.Quality = I;
    EXPECT_EQ(TEncodingHelpers::GetMPCSwitches(MPC), S(MPCSwitches[I]));
  }
  TWAVPackEncodeParams WV;
  const char *WVSwitches[] = {"-i -f - ", "-i -h - ", " - "};
  for (int I = 0; I < 3; ++I) {
    WV.Quality = I;
    EXPECT_EQ(TEncodingHelpers::GetWAVPackSwitches(WV), S(WVSwitches[I]));
  }
  TAACEncodeParams AAC;
  // FAAC quality is 10 at index 0, then 50 × index up to 500 at index 10; index 11 falls back to
  // 100.
  const int Quality[] = {10, 50, 100, 150, 200, 250, 300, 350, 400, 450, 500, 100};
  for (int I = 0; I < 12; ++I) {
    AAC.VBRQuality = I;
    EXPECT_EQ(TEncodingHelpers::GetFAACQuality(AAC), Quality[I]);
  }
  AAC.VBRQuality = 4;
  EXPECT_EQ(TEncodingHelpers::GetFAACSwitches(AAC), S("-q 200"));
}

TEST(EncoderTypes, EncoderCommandLines) {
  TEncoderSettings Settings;
  Settings.MP3.EncodeInCBR = true;
  Settings.MP3.CBRPreset = 1;
  Settings.FLAC.FLACCompression = 5;
  Settings.Ogg.OggQuality = 4;
  Settings.MPC.Quality = 2;
  Settings.WAVPack.Quality = 1;
  Settings.AAC.VBRQuality = 2;
  Settings.MP4.VBRQuality = 3;
  Settings.M4A.VBRQuality = 10;
  // The encoder folder has a space in it and ends with a slash. Executable names are appended
  // straight to it, and the output path is quoted with its placeholder as given.
  const QString Dir = S("/opt/my encoders/");
  const QString D = S("/tmp/work/{GUID}.out");
  const auto Line = [&](TEncoderMode AMode, const TEncoderSettings &ASettings) {
    const TEncodeParams P = TEncodingHelpers::FillJoinParams(ASettings, AMode, S("/x/joined"), 0, Dir, nullptr);
    return TEncodingHelpers::BuildEncoderString(P, D);
  };
  using M = TEncoderMode;
  const struct {
    M Mode;
    const char *Expected;
  } Plain[] = {
      {M::emToWAVE, "/tmp/work/{GUID}.out"},
      {M::emToWMA, "/tmp/work/{GUID}.out"},
      {M::emToMP3, "/opt/my encoders/lame.exe -h -b 128 - \"/tmp/work/{GUID}.out\""},
      {M::emToFLAC, "/opt/my encoders/flac.exe -5 -f -o \"/tmp/work/{GUID}.out\" -"},
      {M::emToOgg, "/opt/my encoders/oggenc2.exe -q 4 -o \"/tmp/work/{GUID}.out\" -"},
      {M::emToMPC, "/opt/my encoders/mpcenc.exe --standard -  \"/tmp/work/{GUID}.out\""},
      {M::emToWAVPack, "/opt/my encoders/wavpack.exe -i -h -  \"/tmp/work/{GUID}.out\""},
      {M::emToAAC, "/opt/my encoders/faac.exe -q 100 -o \"/tmp/work/{GUID}.out\" -"},
      {M::emToMP4, "/opt/my encoders/faac.exe -q 150 -w -o \"/tmp/work/{GUID}.out\" -"},
      {M::emToM4A, "/opt/my encoders/faac.exe -q 500 -w -o \"/tmp/work/{GUID}.out\" -"},
      {M::emUnknown, ""},
  };
  for (const auto &C : Plain) {
    SCOPED_TRACE(C.Expected);
    EXPECT_EQ(Line(C.Mode, Settings), S(C.Expected));
  }

  TEncoderSettings Custom = Settings;
  Custom.MP3.CustomLameParams = S("-V 2");
  Custom.FLAC.CustomString = S("-8 -e");
  Custom.Ogg.CustomString = S("-b 192");
  Custom.MPC.CustomString = S("--quality 6 -");
  Custom.WAVPack.CustomString = S("-hh -");
  Custom.AAC.CustomString = S("-b 128 -o");
  Custom.MP4.CustomString = S("-b 96 -w -o");
  Custom.M4A.CustomString = S("-b 64 -w -o");
  // The MPC and WAVPack custom strings carry their own stdin dash, so no further " - " is added
  // and only one space precedes the output name.
  const struct {
    M Mode;
    const char *Expected;
  } Customs[] = {
      // A join moves the LAME custom switches into the preset.
      {M::emToMP3, "/opt/my encoders/lame.exe -V 2 - \"/tmp/work/{GUID}.out\""},
      {M::emToFLAC, "/opt/my encoders/flac.exe -8 -e -f -o \"/tmp/work/{GUID}.out\" -"},
      {M::emToOgg, "/opt/my encoders/oggenc2.exe -b 192 -o \"/tmp/work/{GUID}.out\" -"},
      {M::emToMPC, "/opt/my encoders/mpcenc.exe --quality 6 - \"/tmp/work/{GUID}.out\""},
      {M::emToWAVPack, "/opt/my encoders/wavpack.exe -hh - \"/tmp/work/{GUID}.out\""},
      {M::emToAAC, "/opt/my encoders/faac.exe -b 128 -o \"/tmp/work/{GUID}.out\" -"},
      {M::emToMP4, "/opt/my encoders/faac.exe -b 96 -w -o \"/tmp/work/{GUID}.out\" -"},
      {M::emToM4A, "/opt/my encoders/faac.exe -b 64 -w -o \"/tmp/work/{GUID}.out\" -"},
  };
  for (const auto &C : Customs) {
    SCOPED_TRACE(C.Expected);
    EXPECT_EQ(Line(C.Mode, Custom), S(C.Expected));
  }

  // Outside a join the MP3 custom switches still win over the preset.
  TEncodeParams P;
  P.EncoderMode = M::emToMP3;
  // LameLocation is used as the program exactly as given, so a bare name works too.
  P.MP3EncodeParams.LameLocation = S("lame");
  P.MP3EncodeParams.LamePreset = S("-h -b 320");
  P.MP3EncodeParams.CustomLameParams = S("-V 4");
  EXPECT_EQ(TEncodingHelpers::BuildEncoderString(P, S("o.mp3")), S("lame -V 4 - \"o.mp3\""));
}

TEST(EncoderTypes, FillJoinParams) {
  TEncoderSettings Settings;
  Settings.MP3.CustomLameParams = S("-V 3");
  Settings.Ogg.VerboseVorbisGain = true;
  // WMA settings pass through unchanged; the CBR bitrate of 160 reaches the join parameters.
  Settings.WMA = {48000, 2, true, 160, 50};
  const TEncodeParams P =
      TEncodingHelpers::FillJoinParams(Settings, TEncoderMode::emToOgg, S("/r/joined.ogg"), 3, S("/enc/"), nullptr);
  // Join parameters always overwrite and append numbers, and switch off CD ripping, encoding to
  // the temp folder, deleting sources and splitting.
  EXPECT_TRUE(P.JoinMode);
  EXPECT_EQ(P.JoinedFilename, S("/r/joined.ogg"));
  EXPECT_EQ(P.InsertSilenceBetweenTracks, 3);
  EXPECT_EQ(P.EncoderMode, TEncoderMode::emToOgg);
  EXPECT_TRUE(P.OverwriteExistingFiles);
  EXPECT_TRUE(P.AppendNumberOnExistingFiles);
  EXPECT_FALSE(P.CDRipMode || P.EncodeToTempFolder || P.DeleteSourceFile || P.SplitMode);
  // The MP3 custom string moves into LamePreset and the custom field is emptied. That is why a
  // join's command line shows "-V 2" where the preset would be.
  EXPECT_EQ(P.MP3EncodeParams.LamePreset, S("-V 3"));
  EXPECT_TRUE(P.MP3EncodeParams.CustomLameParams.isEmpty());
  // Each tool path is the encoder folder plus a fixed executable name.
  EXPECT_EQ(P.MP3EncodeParams.LameLocation, S("/enc/lame.exe"));
  EXPECT_EQ(P.MP3EncodeParams.MP3GainPath, S("/enc/mp3gain.exe"));
  EXPECT_EQ(P.MPCEncodeParams.MPCEncLocation, S("/enc/mpcenc.exe"));
  EXPECT_EQ(P.WAVPackEncodeParams.WAVPackLocation, S("/enc/wavpack.exe"));
  EXPECT_EQ(P.WAVPackEncodeParams.WVPackGainPath, S("/enc/wvgain.exe"));
  EXPECT_EQ(P.OggEncodeParams.OggLocation, S("/enc/oggenc2.exe"));
  EXPECT_EQ(P.OggEncodeParams.VorbisGainPath, S("/enc/VorbisGain.exe"));
  // VerboseVorbisGain is off here even though the settings turned it on.
  EXPECT_FALSE(P.OggEncodeParams.VerboseVorbisGain);
  EXPECT_EQ(P.FLACEncodeParams.FLACLocation, S("/enc/flac.exe"));
  EXPECT_EQ(P.FLACEncodeParams.MetaFlacPath, S("/enc/metaflac.exe"));
  EXPECT_EQ(P.WMAEncodeParams.CBRBitrate, 160);
  EXPECT_EQ(P.AACEncodeParams.FAACLocation, S("/enc/faac.exe"));
  EXPECT_EQ(P.MP4EncodeParams.FAACLocation, S("/enc/faac.exe"));
  EXPECT_EQ(P.M4AEncodeParams.FAACLocation, S("/enc/faac.exe"));
}

TEST(EncoderTypes, GainCommands) {
  TEncoderSettings Settings;
  const auto Params = [&](TEncoderMode AMode) {
    return TEncodingHelpers::FillJoinParams(Settings, AMode, S("/r/j"), 0, S("/enc/"), nullptr);
  };
  using M = TEncoderMode;
  // Trailing spaces are trimmed from the file name before it is quoted. Album commands instead
  // take an unquoted folder plus a wildcard of the format's extension. WMA has no gain tool, so
  // its command is empty.
  EXPECT_EQ(TEncodingHelpers::TrackGainCommand(Params(M::emToMP3), S("/w/a b.mp3  ")),
            S("/enc/mp3gain.exe /r /c \"/w/a b.mp3\""));
  EXPECT_EQ(TEncodingHelpers::TrackGainCommand(Params(M::emToFLAC), S("/w/x.flac")),
            S("/enc/metaflac.exe --add-replay-gain \"/w/x.flac\""));
  EXPECT_EQ(TEncodingHelpers::TrackGainCommand(Params(M::emToOgg), S("/w/x.ogg")),
            S("/enc/VorbisGain.exe \"/w/x.ogg\""));
  EXPECT_EQ(TEncodingHelpers::TrackGainCommand(Params(M::emToWAVPack), S("/w/x.wv")),
            S("/enc/wvgain.exe \"/w/x.wv\""));
  EXPECT_EQ(TEncodingHelpers::AlbumGainCommand(Params(M::emToMP3), S("/w/")), S("/enc/mp3gain.exe /a /c /w/*.mp3"));
  EXPECT_EQ(TEncodingHelpers::AlbumGainCommand(Params(M::emToOgg), S("/w/")), S("/enc/VorbisGain.exe -a /w/*.ogg"));
  EXPECT_EQ(TEncodingHelpers::AlbumGainCommand(Params(M::emToWAVPack), S("/w/")), S("/enc/wvgain.exe -a /w/*.wv"));
  EXPECT_TRUE(TEncodingHelpers::TrackGainCommand(Params(M::emToWMA), S("/w/x.wma")).isEmpty());
}

TEST(EncoderTypes, FormatListIndexes) {
  const TEncoderMode Expected[] = {TEncoderMode::emToAAC, TEncoderMode::emToFLAC, TEncoderMode::emToM4A,
                                   TEncoderMode::emToMP3, TEncoderMode::emToMP4,  TEncoderMode::emToMPC,
                                   TEncoderMode::emToOgg, TEncoderMode::emToWAVE, TEncoderMode::emToWAVPack,
                                   TEncoderMode::emToWMA, TEncoderMode::emToMP3Copy, TEncoderMode::emToM4ACopy};
  // The re-encoding formats come first and the two copy modes last; each index must map to its
  // mode and back again.
  ASSERT_EQ(TEncodingHelpers::ListCount(), int(std::size(Expected)));
  for (int I = 0; I < TEncodingHelpers::ListCount(); ++I) {
    EXPECT_EQ(TEncodingHelpers::EncoderModeFromListIndex(I), Expected[I]);
    EXPECT_EQ(TEncodingHelpers::ListIndexFromEncoderMode(Expected[I]), I);
  }
  // Indexes below 0 or at ListCount map to emUnknown.
  EXPECT_EQ(TEncodingHelpers::EncoderModeFromListIndex(-1), TEncoderMode::emUnknown);
  EXPECT_EQ(TEncodingHelpers::EncoderModeFromListIndex(TEncodingHelpers::ListCount()), TEncoderMode::emUnknown);
  EXPECT_EQ(TEncodingHelpers::DisplayName(TEncoderMode::emToMP3Copy), S("MP3 (no re-encoding)"));
  EXPECT_EQ(TEncodingHelpers::DisplayName(TEncoderMode::emToM4ACopy), S("M4A/M4B (no re-encoding)"));
  EXPECT_EQ(TEncodingHelpers::DisplayName(TEncoderMode::emToWAVPack), S("WAVPack"));
  EXPECT_EQ(TEncodingHelpers::DisplayName(TEncoderMode::emToFLAC), S("Flac"));
}

} // namespace
