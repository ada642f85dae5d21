/*
 * Builds the list of audio libraries shown to the user. FFmpeg's version and licence are read from
 * the linked libraries, and the licence picks the GPL-2 or LGPL-2.1 text link; libmpcdec gets a
 * fixed BSD-3-Clause entry.
 */
#include "AudioLibraryInfoUnit.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libswresample/swresample.h>
}

TLibraryInfoList AudioLibraryInfo() {
  // Debian builds FFmpeg with its GPL parts enabled; avcodec says which licence it was built under.
  const QString FFmpegLicence = QString::fromUtf8(avcodec_license());
  // "LGPL" also contains "GPL", so the second test keeps an LGPL build from counting as GPL; for
  // example, "LGPL version 2.1 or later" gives false.
  const bool Gpl = FFmpegLicence.contains(QLatin1String("GPL")) && !FFmpegLicence.contains(QLatin1String("LGPL"));
  // The libmpcdec entry has an empty version.
  return {
      {QStringLiteral("FFmpeg (libavformat, libavcodec, libavutil, libswresample)"), QString::fromUtf8(av_version_info()),
       FFmpegLicence,
       Gpl ? LicenceTextUrl(QStringLiteral("GPL-2"), QStringLiteral("https://www.gnu.org/licenses/old-licenses/gpl-2.0.html"))
           : LicenceTextUrl(QStringLiteral("LGPL-2.1"), QStringLiteral("https://www.gnu.org/licenses/old-licenses/lgpl-2.1.html"))},
      {QStringLiteral("libmpcdec (Musepack)"), QString(), QStringLiteral("BSD-3-Clause"),
       LicenceTextUrl(QStringLiteral("BSD"), QStringLiteral("https://opensource.org/license/bsd-3-clause"))},
  };
}
