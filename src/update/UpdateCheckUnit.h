#pragma once

#include <QNetworkProxy>
#include <QString>
#include <QUrl>

class TCWRegistryUnit;
class TSWGlobal;

// When the automatic update check is due. Days are day numbers counted from 30 December 1899,
// with the time of day as the fraction.
class TUpdateSchedule {
public:
  TUpdateSchedule() = delete;
  // Due from the day before the stored day on: a start on that day, the day before it or any
  // later day checks, so a user who skips the stored day is still asked on the next start.
  static bool IsCheckDue(double ANow, int AStoredDay);
  // The interval added to today, today being ANow rounded to the nearest whole day.
  static int NextCheckDay(double ANow, int AInterval);
  // "AutoCheckForUpdates" on and "NextUpdateCheck" due.
  static bool AutomaticCheckDue(const TCWRegistryUnit &AReg, double ANow);
  // "NextUpdateCheck" := "UpdateCheckInterval" days from today.
  static void MoveNextCheck(TCWRegistryUnit &AReg, double ANow);
  static double Now();
};

enum class TUpdateAnswerKind { uakFailed, uakNoUpdates, uakUpdateOffered };

struct TUpdateAnswer {
  TUpdateAnswerKind Kind = TUpdateAnswerKind::uakFailed;
  QString Text;  // the service's answer, trimmed
  QString Error; // why the check failed, for the log
};

// The maker's update service: the check address answers with plain text, either
// "No updates found." or a description of the new version.
class TUpdateService {
public:
  TUpdateService() = delete;
  static constexpr qint64 MaxAnswerBytes = 64 * 1024;
  static constexpr int CheckTimeoutMs = 30000;

  static TUpdateAnswer InterpretAnswer(const QString &AResponse);
  // AAddress as a URL when it is an absolute https address; an empty URL otherwise.
  static QUrl SecureUrl(const QString &AAddress);
  // "ProxyAddress", "ProxyPort", "ProxyUser", "ProxyPassword"; no proxy at all when the address
  // is empty, whatever else is stored.
  static QNetworkProxy ProxyFromSettings(const TCWRegistryUnit &AReg);
  // The package and its detached signature on the download service, under "SW_BaseURL".
  static QUrl PackageUrl(const TSWGlobal &AGlobal);
  static QUrl SignatureUrl(const TSWGlobal &AGlobal);

  // GETs AUrl and interprets the body. Blocks the calling thread in a local event loop that
  // leaves user input alone, until the answer, a failure or ATimeoutMs without progress.
  static TUpdateAnswer RequestUpdateInfo(const QUrl &AUrl, const QNetworkProxy &AProxy,
                                         int ATimeoutMs = CheckTimeoutMs);
  // The check address of AGlobal with its proxy settings.
  static TUpdateAnswer RequestUpdateInfo(const TSWGlobal &AGlobal);

  // The question put to the user when an update is offered.
  static QString ConfirmationText(const QString &AAnswer, const QString &AQuestion, const QString &AConsequence);
};
