#pragma once

#include "PMKAudioFileAbstractTagTypesUnit.h"

#include <QString>

struct TPMKFeaturedArtistRecord {
  QString Command;
  QString Artist;
};

// The buttons a message box can answer with.
enum class TPMKModalResult : quint8 { mrNone, mrOk, mrCancel, mrAbort, mrRetry };

// The tag library never shows windows itself: the program that uses it installs a handler that
// shows these messages its own way (a dialog on the desktop, an error line on the command line).
class TPMKMessageHandler {
public:
  virtual ~TPMKMessageHandler() = default;
  // An error with an OK button.
  virtual void ShowError(const QString &AText) = 0;
  // An error with Cancel, Abort and Retry; returns the chosen one.
  virtual TPMKModalResult ShowAbortRetryCancel(const QString &AText) = 0;
};

// Class operations shared by the tag library: track and date texts, featured artists, and the
// file checks done before a write.
class TPMKAudioFileHelper {
public:
  TPMKAudioFileHelper() = delete;

  static TPMKAudioFileTrackRecord SplitTrackIntoParts(const QString &ATrack);
  static QString TrackItemToString(const TPMKAudioFileTrackRecord &ATrack);
  static bool GetIsTrackEmpty(const TPMKAudioFileTrackRecord &ATrack);

  static TPMKAudioFileDateRecord GetDateItem(const QString &AString);
  static QString GetDateTimeStringForSave(const TPMKAudioFileDateRecord &ADate, bool ASkipEmpty = false);
  static bool GetDateIsEmpty(const TPMKAudioFileDateRecord &ADate);
  static bool GetDateTimeIsEmpty(const TPMKAudioFileDateRecord &ADate);
  static bool GetDateContainsTime(const TPMKAudioFileDateRecord &ADate);
  static bool GetDateContainsMonthOrDay(const TPMKAudioFileDateRecord &ADate);

  static void SpiltFeaturedArtistString(const QString &AString, QString &ACommand, QString &AArtist);
  static QString CompactFeaturedArtistString(const TPMKFeaturedArtistRecord &AArtist);

  // Gives the user write permission when the file lacks it. Names starting with "." are hidden
  // here; that is part of the name and needs no change, so AHiddenAttributeChanged stays false.
  static bool RemoveReadOnlyAttribute(const QString &AFilename, bool &AChangedAttribute,
                                      bool &AHiddenAttributeChanged);
  static void RestoreReadOnlyAttribute(const QString &AFilename, bool ARestoreHidden);
  // mrOk when the volume of AFilename has room for ASize bytes and 10 MiB to work with;
  // otherwise the user's answer (Cancel goes on, Abort writes nothing, Retry asks again).
  static TPMKModalResult CheckDiscSpace(const QString &AFilename, qint64 ASize);
  static quint32 GetFileSize(const QString &AFileName);

  static constexpr qint64 MinFreeSpace = 0xA00000;

  // The handler that shows messages; none installed means no window: errors are dropped and a
  // disc-space question is answered Abort.
  static void SetMessageHandler(TPMKMessageHandler *AHandler);
  static TPMKMessageHandler *MessageHandler();
  // Free bytes answered instead of the volume's, for tests; negative to ask the volume again.
  static void SetFreeSpaceOverride(qint64 ABytes);
};
