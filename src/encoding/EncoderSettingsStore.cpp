/*
 * Moves encoder settings between the settings store and a TEncoderSettings record, and swaps in
 * translated summary words. LoadEncoderSettingsWords overwrites entries of the shared
 * EncoderSettingsWords array that the summary builders read. ReadEncoderSettings and
 * WriteEncoderSettings use matching key literals, one key per stored field. Album-gain flags have
 * no key of their own: reading derives each one as the opposite of its track-gain flag.
 */
#include "EncoderUnitTypesUnit.h"

#include "CWRegistryUnit.h"
#include "CWTranslationUnit.h"

// The parts of the encoder vocabulary that read the settings store and the translation engine.

namespace {
constexpr int FirstWordIndex = 56;
}

// Writes into the shared array that every summary function reads at call time, so summaries built
// before this call show the words held before it; ResetEncoderSettingsWords brings back the
// defaults.
void TEncodingHelpers::LoadEncoderSettingsWords(const TCWTranslationEngine &AEngine) {
  for (int I = 0; I < eswCount; ++I) {
    const QString Text = AEngine.MiscString(FirstWordIndex + I);
    // A text missing from every language file keeps the English word.
    if (!Text.isEmpty())
      EncoderSettingsWords[I] = Text;
  }
}

TEncoderSettings TEncodingHelpers::ReadEncoderSettings(const TCWRegistryUnit &AReg) {
  // The key literals here must match those in WriteEncoderSettings, or a written value would never
  // be read back.
  const auto Int = [&](const char *AKey) { return AReg.GetInteger(QString::fromLatin1(AKey), -1); };
  const auto Bool = [&](const char *AKey) { return AReg.GetBoolean(QString::fromLatin1(AKey)); };
  // Fields without a key (tool paths, LamePreset, custom strings) keep the struct defaults, so
  // custom strings come back empty.
  TEncoderSettings S;
  S.MP3.EncodeInCBR = Bool("MP3_EncodeInCBR");
  S.MP3.CBRPreset = Int("MP3_CBRPreset");
  S.MP3.VBRPreset = Int("MP3_VBRPreset");
  S.MP3.UseMP3Gain = Bool("MP3_UseMP3Gain");
  S.MP3.UseMP3TrackGain = Bool("MP3_UseTrackGain");
  // With MP3_UseTrackGain false, this reads back as album gain; the Ogg and WAVPack blocks below
  // follow the same rule.
  S.MP3.UseMP3AlbumGain = !S.MP3.UseMP3TrackGain;
  S.MP3.VerboseMP3Gain = Bool("MP3_VerboseGain");

  S.FLAC.FLACCompression = Int("FLAC_Compression");
  S.FLAC.UseFLACGain = Bool("FLAC_UseFLACGain");
  S.FLAC.VerboseFLACGain = Bool("FLAC_VerboseGain");

  S.MPC.Quality = Int("MPC_Quality");

  S.Ogg.OggQuality = Int("OGG_Quality");
  S.Ogg.UseVorbisGain = Bool("OGG_UseVorbisGain");
  S.Ogg.UseVorbisTrackGain = Bool("OGG_UseTrackGain");
  S.Ogg.UseVorbisAlbumGain = !S.Ogg.UseVorbisTrackGain;
  S.Ogg.VerboseVorbisGain = Bool("OGG_VerboseGain");

  S.WAVPack.Quality = Int("WAVPACK_Quality");
  S.WAVPack.UseWVPackGain = Bool("WAVPACK_UseVolumeGain");
  S.WAVPack.UseWVPackTrackGain = Bool("WAVPACK_UseTrackGain");
  S.WAVPack.UseWVPackAlbumGain = !S.WAVPack.UseWVPackTrackGain;
  S.WAVPack.VerboseWVPackGain = Bool("WAVPACK_VerboseGain");

  S.WMA.Frequency = Int("WMA_Frequency");
  S.WMA.Channels = Int("WMA_Channels");
  S.WMA.IsCBR = Bool("WMA_EncodeInCBR");
  S.WMA.CBRBitrate = Int("WMA_CBRBitrate");
  S.WMA.VBRBitrate = Int("WMA_VBRBitrate");

  S.AAC.VBRQuality = Int("AAC_VBRQuality");
  S.MP4.VBRQuality = Int("MP4_VBRQuality");
  S.M4A.VBRQuality = Int("M4A_VBRQuality");
  return S;
}

// Album-gain flags are not written, because ReadEncoderSettings derives them from the track flags.
void TEncodingHelpers::WriteEncoderSettings(TCWRegistryUnit &AReg, const TEncoderSettings &ASettings) {
  const auto Int = [&](const char *AKey, int AValue) { AReg.SetInteger(QString::fromLatin1(AKey), AValue); };
  const auto Bool = [&](const char *AKey, bool AValue) { AReg.SetBoolean(QString::fromLatin1(AKey), AValue); };
  Bool("MP3_EncodeInCBR", ASettings.MP3.EncodeInCBR);
  Int("MP3_CBRPreset", ASettings.MP3.CBRPreset);
  Int("MP3_VBRPreset", ASettings.MP3.VBRPreset);
  Bool("MP3_UseMP3Gain", ASettings.MP3.UseMP3Gain);
  Bool("MP3_UseTrackGain", ASettings.MP3.UseMP3TrackGain);
  Bool("MP3_VerboseGain", ASettings.MP3.VerboseMP3Gain);
  Int("FLAC_Compression", ASettings.FLAC.FLACCompression);
  Bool("FLAC_UseFLACGain", ASettings.FLAC.UseFLACGain);
  Bool("FLAC_VerboseGain", ASettings.FLAC.VerboseFLACGain);
  Int("MPC_Quality", ASettings.MPC.Quality);
  Int("OGG_Quality", ASettings.Ogg.OggQuality);
  Bool("OGG_UseVorbisGain", ASettings.Ogg.UseVorbisGain);
  Bool("OGG_UseTrackGain", ASettings.Ogg.UseVorbisTrackGain);
  Bool("OGG_VerboseGain", ASettings.Ogg.VerboseVorbisGain);
  Int("WAVPACK_Quality", ASettings.WAVPack.Quality);
  Bool("WAVPACK_UseVolumeGain", ASettings.WAVPack.UseWVPackGain);
  Bool("WAVPACK_UseTrackGain", ASettings.WAVPack.UseWVPackTrackGain);
  Bool("WAVPACK_VerboseGain", ASettings.WAVPack.VerboseWVPackGain);
  Int("WMA_Frequency", ASettings.WMA.Frequency);
  Int("WMA_Channels", ASettings.WMA.Channels);
  Bool("WMA_EncodeInCBR", ASettings.WMA.IsCBR);
  Int("WMA_CBRBitrate", ASettings.WMA.CBRBitrate);
  Int("WMA_VBRBitrate", ASettings.WMA.VBRBitrate);
  Int("AAC_VBRQuality", ASettings.AAC.VBRQuality);
  Int("MP4_VBRQuality", ASettings.MP4.VBRQuality);
  Int("M4A_VBRQuality", ASettings.M4A.VBRQuality);
}
