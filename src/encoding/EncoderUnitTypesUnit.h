#pragma once

#include <QString>

#include <array>
#include <memory>
#include <vector>

class TToolFileList;
class TCWTranslationEngine;
class TCWRegistryUnit;

// Output formats; the ordinal is what the main window and the options file store.
enum class TEncoderMode : quint8 {
  emUnknown,
  emToWAVE,
  emToMP3,
  emToFLAC,
  emToOgg,
  emToMPC,
  emToWAVPack,
  emToWMA,
  emToAAC,
  emToMP4,
  emToM4A,
  emToMP3Copy, // the sources' MPEG audio frames copied, nothing encoded
  emToM4ACopy  // the sources' AAC packets moved into one MP4 file
};

// The phase a pipeline reports with its progress.
enum class TEncoderOperation : quint8 { eoUndefined, eoTranscoding, eoNormalizing, eoTranscodingTags, eoApplyTags };

enum class TEncoderBitrateMode : quint8 { tbmUndefined, tbmCBR, tbmVBR, tbmCustom };

// Indexes are the item indexes of the settings dialogs' lists.
struct TMP3EncodeParams {
  bool EncodeInCBR = false;
  int CBRPreset = 0; // 96, 128, 160, 192, 256, 320 kbps
  int VBRPreset = 0; // 96-128 ... 256-320 kbps
  QString LamePreset;
  QString LameLocation;
  QString CustomLameParams; // non-empty replaces the preset switches
  QString MP3GainPath;
  bool UseMP3Gain = false;
  bool UseMP3AlbumGain = false;
  bool UseMP3TrackGain = false;
  bool VerboseMP3Gain = false;
};

struct TWMAEncodeParams {
  int Frequency = 0; // Hz
  int Channels = 0;
  bool IsCBR = false;
  int CBRBitrate = 0; // kbps
  int VBRBitrate = 0; // quality, passed on unscaled
};

struct TAACEncodeParams {
  QString FAACLocation;
  int VBRQuality = 0; // 0-10
  QString CustomString;
};

struct TMPCEncodeParams {
  QString MPCEncLocation;
  int Quality = 0; // thumb, radio, standard, extreme, insane
  QString CustomString;
};

struct TOggEncodeParams {
  QString OggLocation;
  int OggQuality = 0; // the Vorbis quality number itself
  QString CustomString;
  QString VorbisGainPath;
  bool UseVorbisGain = false;
  bool UseVorbisAlbumGain = false;
  bool UseVorbisTrackGain = false;
  bool VerboseVorbisGain = false;
};

struct TFLACEncodeParams {
  QString FLACLocation;
  int FLACCompression = 0; // the level itself
  QString CustomString;
  bool UseFLACGain = false;
  QString MetaFlacPath;
  bool VerboseFLACGain = false;
};

struct TWAVPackEncodeParams {
  QString WAVPackLocation;
  int Quality = 0; // 0 fast, 1 high
  QString CustomString;
  QString WVPackGainPath;
  bool UseWVPackGain = false;
  bool UseWVPackAlbumGain = false;
  bool UseWVPackTrackGain = false;
  bool VerboseWVPackGain = false;
};

// One failed source of a run.
class TEncoderErrorItem {
public:
  TEncoderErrorItem() = default;
  TEncoderErrorItem(const QString &AFilename, const QString &AError) : Filename(AFilename), Error(AError) {}
  QString Filename;
  QString Error;
};

// One track of a CUE split job; kept for the record shape, never created by this program.
class TSplitCUEItem {
public:
  double StartOfs = 0;
  double EndOfs = 0;
  double Offset = 0;
  QString Filename;
  QString TempFilename;
  QString ID3v2TagFilename;
  QString ID3v1TagFilename;
};

// Everything a pipeline needs. Copied by value; FileList and SplitList are borrowed and must
// outlive the run.
struct TEncodeParams {
  int ActiveBitrate = 0;
  TEncoderBitrateMode ActiveBitrateMode = TEncoderBitrateMode::tbmUndefined;
  bool CopyToCache = false;
  bool NoLogging = false;
  TMP3EncodeParams MP3EncodeParams;
  TMPCEncodeParams MPCEncodeParams;
  TOggEncodeParams OggEncodeParams;
  TFLACEncodeParams FLACEncodeParams;
  TWAVPackEncodeParams WAVPackEncodeParams;
  TWMAEncodeParams WMAEncodeParams;
  TAACEncodeParams AACEncodeParams;
  TAACEncodeParams MP4EncodeParams;
  TAACEncodeParams M4AEncodeParams;
  bool SplitMode = false;
  QString SplitSourceFile;
  const std::vector<std::unique_ptr<TSplitCUEItem>> *SplitList = nullptr;
  QString SplitLocalFolder;
  QString JoinedFilename;
  bool JoinMode = false;
  int InsertSilenceBetweenTracks = 0;
  // Sources of another sample rate or channel count are converted to the first source's
  // format instead of being left out.
  bool ConvertSources = false;
  QString CustomFolder;
  TEncoderMode EncoderMode = TEncoderMode::emUnknown;
  const TToolFileList *FileList = nullptr;
  bool CDRipMode = false;
  bool EncodeToTempFolder = false;
  bool UseGUIDNames = false;
  int CDDriveID = 0;
  bool DeleteSourceFile = false;
  bool OverwriteExistingFiles = false;
  bool AppendNumberOnExistingFiles = false;
};

// The encoder settings of all nine families, as the main window keeps them.
struct TEncoderSettings {
  TMP3EncodeParams MP3;
  TMPCEncodeParams MPC;
  TOggEncodeParams Ogg;
  TFLACEncodeParams FLAC;
  TWAVPackEncodeParams WAVPack;
  TWMAEncodeParams WMA;
  TAACEncodeParams AAC;
  TAACEncodeParams MP4;
  TAACEncodeParams M4A;
};

// Words of the settings summaries, indexed by their "MiscStrings" number - 56.
enum TEncoderSettingsWord {
  eswVariable,
  eswConstant,
  eswNormalizeTrack,
  eswNormalizeAlbum,
  eswFast,
  eswHighQuality,
  eswChannels,
  eswQuality,
  eswCompression,
  eswNormalize,
  eswCount
};
extern std::array<QString, eswCount> EncoderSettingsWords;

class TEncodingHelpers {
public:
  TEncodingHelpers() = delete;

  // Replaces the English summary words by the engine's texts (once, at start).
  static void LoadEncoderSettingsWords(const TCWTranslationEngine &AEngine);
  static void ResetEncoderSettingsWords();

  // With its dot; AResult stays as passed for emUnknown.
  static void GetFileExtByType(TEncoderMode AType, QString &AResult);
  static QString GetFileExtByType(TEncoderMode AType) {
    QString Result;
    GetFileExtByType(AType, Result);
    return Result;
  }
  // "Wave", "MP3", "Flac", ... as the save dialog and progress caption show them.
  static QString DisplayName(TEncoderMode AType);
  // Output formats that copy the sources' coded audio instead of encoding it.
  static bool IsStreamCopy(TEncoderMode AType) {
    return AType == TEncoderMode::emToMP3Copy || AType == TEncoderMode::emToM4ACopy;
  }

  // The name the command line takes for a format ("mp3-copy"); empty for the encoded formats,
  // which go by their display names.
  static QString CommandName(TEncoderMode AType);
  // Every output format, in the main window's list order.
  static int ListCount();

  static TEncoderBitrateMode
  GetActiveBitrateMode(TEncoderMode AEncoderMode, const TMP3EncodeParams &AMP3Settings,
                       const TOggEncodeParams &AOggSettings, const TMPCEncodeParams &AMPCSettings,
                       const TWMAEncodeParams &AWMASettings, const TAACEncodeParams &AAACSettings,
                       const TAACEncodeParams &AMP4Settings, const TAACEncodeParams &AM4ASettings);
  static int GetActiveEncodingBitrate(TEncoderMode AEncoderMode, const TMP3EncodeParams &AMP3Settings,
                                      const TOggEncodeParams &AOggSettings, const TMPCEncodeParams &AMPCSettings,
                                      const TWMAEncodeParams &AWMASettings, const TAACEncodeParams &AAACSettings,
                                      const TAACEncodeParams &AMP4Settings, const TAACEncodeParams &AM4ASettings);

  static int GetMP3Bitrate(const TMP3EncodeParams &ASettings);
  static int GetMPCBitrate(const TMPCEncodeParams &ASettings);
  static int GetOggBitrate(const TOggEncodeParams &ASettings);
  static int GetAACBitrate(const TAACEncodeParams &ASettings);
  static int GetWMABitrate(const TWMAEncodeParams &ASettings);

  static QString MP3SettingsToText(const TMP3EncodeParams &ASettings);
  static QString MPCSettingsToText(const TMPCEncodeParams &ASettings);
  static QString OggSettingsToText(const TOggEncodeParams &ASettings);
  static QString FLACSettingsToText(const TFLACEncodeParams &ASettings);
  static QString WAVPackSettingsToText(const TWAVPackEncodeParams &ASettings);
  static QString AACSettingsToText(const TAACEncodeParams &ASettings);
  static QString WMASettingsToText(const TWMAEncodeParams &ASettings);
  static QString WMAChannelsToText(int AChannels);
  // The summary of the chosen format; "Wave" for WAVE output.
  static QString SettingsToText(TEncoderMode AMode, const TEncoderSettings &ASettings);

  static QString GetLAMESwitches(const TMP3EncodeParams &ASettings);
  static QString GetMPCSwitches(const TMPCEncodeParams &ASettings);
  static QString GetWAVPackSwitches(const TWAVPackEncodeParams &ASettings);
  static QString GetFAACSwitches(const TAACEncodeParams &ASettings);
  static int GetFAACQuality(const TAACEncodeParams &ASettings);

  // The encoder command line for one destination (the destination itself for WAVE and WMA).
  static QString BuildEncoderString(const TEncodeParams &AParams, const QString &ADestination);

  // Replay-gain tool command lines. AFile is quoted here; AFolder ends with a delimiter.
  static QString TrackGainCommand(const TEncodeParams &AParams, const QString &AFile);
  static QString AlbumGainCommand(const TEncodeParams &AParams, const QString &AFolder);

  // The parameter record of a join: settings copied, LAME custom switches moved into the
  // preset, every tool path put under AEncoderFolder (which ends with a delimiter).
  static TEncodeParams FillJoinParams(const TEncoderSettings &ASettings, TEncoderMode AMode,
                                      const QString &AJoinedFilename, int ASilenceSeconds,
                                      const QString &AEncoderFolder, const TToolFileList *AFileList);

  // The settings as the main window reads and writes them in the settings store. Integers are
  // read with the default -1, so a missing key gives its registered default.
  static TEncoderSettings ReadEncoderSettings(const TCWRegistryUnit &AReg);
  static void WriteEncoderSettings(TCWRegistryUnit &AReg, const TEncoderSettings &ASettings);
  // The output format for an index of the main window's format list (-1: emUnknown), and back.
  static TEncoderMode EncoderModeFromListIndex(int AIndex);
  static int ListIndexFromEncoderMode(TEncoderMode AMode);
};
