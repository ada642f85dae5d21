#pragma once

#include <QFileInfo>
#include <QString>

#include <vector>

// One library the program is built on, as the About window lists it.
struct TLibraryInfo {
  QString Name;
  QString Version;    // as the library reports itself at run time, where it can
  QString Licence;    // the licence's short name ("LGPL-3.0", "BSD-3-Clause")
  QString LicenceUrl; // the licence text: a file of the system or a web address
};
using TLibraryInfoList = std::vector<TLibraryInfo>;

// The full text of a licence: the copy that the system keeps, when it has one, else the web.
inline QString LicenceTextUrl(const QString &ACommonLicence, const QString &AWebAddress) {
  const QString Local = QStringLiteral("/usr/share/common-licenses/") + ACommonLicence;
  return !ACommonLicence.isEmpty() && QFileInfo::exists(Local) ? QStringLiteral("file://") + Local : AWebAddress;
}
