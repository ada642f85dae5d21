#pragma once

#include <QString>

// Escaping of text into the ASCII-only XML of the options file and the reports.
class TPMKXMLHelper {
public:
  TPMKXMLHelper() = delete;

  static QString PrepareXMLString(const QString &AString, bool AConvertSlash = false,
                                  bool ADecodeUTF8 = false, bool AConvertSpace = false);
  // Keeps line breaks as the text "&lt;br/&gt;".
  static QString PrepareXMLStringWithBR(const QString &AString);
  static QString UnPrepareXMLString(const QString &AString);
};
