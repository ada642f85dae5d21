/*
 * Holds one run's options as plain fields: five flags and one path, each with a getter and a
 * setter that stores the value unchecked and does nothing else. Every flag starts false and the
 * path empty.
 */
#pragma once

#include <QString>

// Options of one program run that no window changes.
class TSWSession {
public:
  bool SaveITunesTags() const { return FSaveITunesTags; }
  void SetSaveITunesTags(bool AValue) { FSaveITunesTags = AValue; }
  bool ForceSubtrackConversion() const { return FForceSubtrackConversion; }
  void SetForceSubtrackConversion(bool AValue) { FForceSubtrackConversion = AValue; }
  bool UseAPE2AndID3v1() const { return FUseAPE2AndID3v1; }
  void SetUseAPE2AndID3v1(bool AValue) { FUseAPE2AndID3v1 = AValue; }
  bool IgnoreReadOnly() const { return FIgnoreReadOnly; }
  void SetIgnoreReadOnly(bool AValue) { FIgnoreReadOnly = AValue; }
  bool DetailedLogging() const { return FDetailedLogging; }
  void SetDetailedLogging(bool AValue) { FDetailedLogging = AValue; }
  const QString &FLACPath() const { return FFLACPath; }
  void SetFLACPath(const QString &AValue) { FFLACPath = AValue; }
  // One string of wildcard patterns joined by semicolons. Some extensions are upper case and
  // others lower case, so a case-sensitive match would accept only the spelling written here.
  static QString AllAudioFilesFilter() {
    return QStringLiteral("*.MP3;*.MP2;*.MPC;*.MP+;*.OGG;*.OGA;*.WMA;*.flac;*.fla;*.ape;*.m4a;*.m4p;*.mp4;*.m4b;"
                          "*.wav;*.wave;*.wv;*.wvc;*.aac");
  }

private:
  bool FSaveITunesTags = false;
  bool FForceSubtrackConversion = false;
  bool FUseAPE2AndID3v1 = false;
  bool FIgnoreReadOnly = false;
  bool FDetailedLogging = false;
  QString FFLACPath;
};
