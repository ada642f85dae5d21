/*
 * Lists the libraries the analyser links, each with its version string read from that library's
 * own headers or globals, its licence name and the address of its licence text.
 */
#include "AnalyserLibraryInfoUnit.h"

#include <FLAC/format.h>
#include <libxml/xmlversion.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

TLibraryInfoList AnalyserLibraryInfo() {
  // Both MIT entries share this one address; the BSD entry's address goes through LicenceTextUrl
  // instead.
  const QString Mit = QStringLiteral("https://opensource.org/license/mit");
  return {
      {QStringLiteral("libFLAC"), QString::fromUtf8(FLAC__VERSION_STRING), QStringLiteral("BSD-3-Clause"),
       LicenceTextUrl(QStringLiteral("BSD"), QStringLiteral("https://opensource.org/license/bsd-3-clause"))},
      {QStringLiteral("libxml2"), QString::fromUtf8(xmlParserVersion), QStringLiteral("MIT"), Mit},
      {QStringLiteral("libxslt"), QString::fromUtf8(xsltEngineVersion), QStringLiteral("MIT"), Mit},
  };
}
