/*
 * Reads URL frame bodies as raw bytes and shows them as ANSI text for display and XML export.
 */
#include "PMKAudioFileID3v2WebFrameUnit.h"

#include "PMKByteStreamUnit.h"
#include "PMKTagTextUnit.h"
#include "PMKXMLHelperUnit.h"

void TPMKID3v2WebField::ReadBody(TPMKByteStream &AStream) { FURL = AStream.Read(AStream.Remaining()); }

QString TPMKID3v2WebField::ToString() const {
  return QStringLiteral("Key: %1, URL: %2, Class: %3, Exists: %4")
      .arg(QString::fromLatin1(FKey), TPMKTagText::FromAnsi(FURL), ClassName(), BoolText(GetExists()));
}

// Absent frames give no XML. The address is shown trimmed, but the stored bytes are not changed.
QString TPMKID3v2WebField::ToXML() const {
  if (!GetExists())
    return {};
  return QStringLiteral("  <TagField name=\"%1\" content=\"%2\"/>")
      .arg(QString::fromLatin1(FKey), TPMKXMLHelper::PrepareXMLString(TPMKTagText::Trim(TPMKTagText::FromAnsi(FURL))));
}
