/*
 * Decides when the automatic update check is due, asks the update service over https and sorts its
 * plain-text answer into failed, no updates or update offered. TUpdateSchedule reads and writes
 * "AutoCheckForUpdates", "UpdateCheckInterval" and "NextUpdateCheck" in the settings store, with
 * days as fractional day numbers. TUpdateService builds the proxy from the stored proxy settings
 * and refuses any address that is not https. It reads at most MaxAnswerBytes of answer while a
 * local event loop blocks the caller, then hands the body to InterpretAnswer. The package and
 * signature addresses both come from the same base URL.
 */
#include "UpdateCheckUnit.h"

#include "CWRegistryUnit.h"
#include "PMKClassHelperUnit.h"
#include "SWGlobalUnit.h"

#include <QDateTime>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace {

const QString NoUpdatesAnswer = QStringLiteral("No updates found.");

} // namespace

bool TUpdateSchedule::IsCheckDue(double ANow, int AStoredDay) { return double(AStoredDay) - ANow < 1.0; }

int TUpdateSchedule::NextCheckDay(double ANow, int AInterval) {
  // Rounding moves an evening start forward a day: now 45000.6 becomes day 45001, and an interval
  // of 7 gives 45008.
  const double Day = double(AInterval) + std::nearbyint(ANow);
  // A tampered options file must not overflow the day number.
  return int(std::clamp(Day, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

bool TUpdateSchedule::AutomaticCheckDue(const TCWRegistryUnit &AReg, double ANow) {
  // The flag is tested first, so with automatic checks off the stored day is not read at all.
  return AReg.GetBoolean(QStringLiteral("AutoCheckForUpdates")) &&
         IsCheckDue(ANow, AReg.GetInteger(QStringLiteral("NextUpdateCheck"), -1));
}

void TUpdateSchedule::MoveNextCheck(TCWRegistryUnit &AReg, double ANow) {
  AReg.SetInteger(QStringLiteral("NextUpdateCheck"),
                  NextCheckDay(ANow, AReg.GetInteger(QStringLiteral("UpdateCheckInterval"), -1)));
}

double TUpdateSchedule::Now() { return TPMKClassHelper::DateTimeToValue(QDateTime::currentDateTime()); }

TUpdateAnswer TUpdateService::InterpretAnswer(const QString &AResponse) {
  const QString Text = AResponse.trimmed();
  // Blanks alone say nothing about an update: they count as no answer.
  if (Text.isEmpty())
    return {TUpdateAnswerKind::uakFailed, {}, QStringLiteral("The update service gave an empty answer.")};
  // Only this sentence, in any letter case and after trimming, means no update: "no updates
  // found." matches, "No updates found" without the full stop does not.
  if (Text.compare(NoUpdatesAnswer, Qt::CaseInsensitive) == 0)
    return {TUpdateAnswerKind::uakNoUpdates, Text, {}};
  return {TUpdateAnswerKind::uakUpdateOffered, Text, {}};
}

QUrl TUpdateService::SecureUrl(const QString &AAddress) {
  const QUrl Url(AAddress.trimmed(), QUrl::StrictMode);
  // A relative address has no scheme and "https:" alone has no host; both fail here, as does plain
  // http.
  if (!Url.isValid() || Url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 ||
      Url.host().isEmpty())
    return {};
  return Url;
}

QNetworkProxy TUpdateService::ProxyFromSettings(const TCWRegistryUnit &AReg) {
  const QString Address = AReg.GetString(QStringLiteral("ProxyAddress")).trimmed();
  if (Address.isEmpty())
    return QNetworkProxy(QNetworkProxy::NoProxy);
  // Stored ports outside the port range are pulled into it: 70000 becomes 65535 and a negative
  // value becomes 0.
  const int Port = std::clamp(AReg.GetInteger(QStringLiteral("ProxyPort"), -1), 0, 65535);
  return QNetworkProxy(QNetworkProxy::HttpProxy, Address, quint16(Port), AReg.GetString(QStringLiteral("ProxyUser")),
                       AReg.GetString(QStringLiteral("ProxyPassword")));
}

QUrl TUpdateService::PackageUrl(const TSWGlobal &AGlobal) {
  return QUrl(AGlobal.GetBaseURL() + QStringLiteral("/download/splicewell/spw_setup.deb"));
}

QUrl TUpdateService::SignatureUrl(const TSWGlobal &AGlobal) {
  return QUrl(AGlobal.GetBaseURL() + QStringLiteral("/download/splicewell/spw_setup.deb.sig"));
}

TUpdateAnswer TUpdateService::RequestUpdateInfo(const QUrl &AUrl, const QNetworkProxy &AProxy, int ATimeoutMs) {
  if (SecureUrl(AUrl.toString()).isEmpty())
    return {TUpdateAnswerKind::uakFailed, {},
            QStringLiteral("The update service address is not an https address: ") + AUrl.toDisplayString()};
  QNetworkAccessManager Net;
  Net.setProxy(AProxy);
  QNetworkRequest Request(AUrl);
  Request.setTransferTimeout(ATimeoutMs);
  // Redirects are followed only while they stay on https.
  Request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  Request.setHeader(QNetworkRequest::UserAgentHeader, QString(QStringLiteral("Splicewell/") + TSWGlobal::VersionText()));
  const std::unique_ptr<QNetworkReply> Reply(Net.get(Request));
  QByteArray Body;
  bool TooLong = false;
  // Each read asks for no more than MaxAnswerBytes + 1 in total: that one byte over the limit is
  // enough to tell a too long answer, and nothing beyond it is kept.
  QObject::connect(Reply.get(), &QIODevice::readyRead, Reply.get(), [&] {
    Body += Reply->read(MaxAnswerBytes + 1 - Body.size());
    if (Body.size() > MaxAnswerBytes) {
      TooLong = true;
      // Aborting ends the reply with an error, which is why TooLong is tested before the network
      // error below.
      Reply->abort();
    }
  });
  QEventLoop Loop;
  QObject::connect(Reply.get(), &QNetworkReply::finished, &Loop, &QEventLoop::quit);
  // Waiting is skipped when the reply has already finished, since the finished signal would not
  // come again and the loop would never quit.
  if (!Reply->isFinished())
    Loop.exec(QEventLoop::ExcludeUserInputEvents);
  if (TooLong)
    return {TUpdateAnswerKind::uakFailed, {}, QStringLiteral("The answer of the update service is too long.")};
  if (Reply->error() != QNetworkReply::NoError)
    return {TUpdateAnswerKind::uakFailed, {},
            Reply->errorString() + QStringLiteral(" (QNetworkReply::NetworkError ") +
                QString::number(int(Reply->error())) + QLatin1Char(')')};
  // Bytes that arrived after the last readyRead are still in the reply and are collected here
  // under the same limit.
  Body += Reply->read(MaxAnswerBytes + 1 - Body.size());
  if (Body.size() > MaxAnswerBytes)
    return {TUpdateAnswerKind::uakFailed, {}, QStringLiteral("The answer of the update service is too long.")};
  return InterpretAnswer(QString::fromUtf8(Body));
}

TUpdateAnswer TUpdateService::RequestUpdateInfo(const TSWGlobal &AGlobal) {
  return RequestUpdateInfo(QUrl(AGlobal.GetUpdatesURL()), ProxyFromSettings(AGlobal.Reg()));
}

QString TUpdateService::ConfirmationText(const QString &AAnswer, const QString &AQuestion,
                                         const QString &AConsequence) {
  return AAnswer + QStringLiteral("\n\n") + AQuestion + QStringLiteral("\n\n") + AConsequence;
}
