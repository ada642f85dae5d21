/*
 * Reads and writes the popularimeter body: a NUL-terminated e-mail, one rating byte, and the
 * remaining counter bytes kept raw. The e-mail is cleaned on read and trimmed again on write,
 * while the counter passes through unchanged.
 */
#include "PMKAudioFileID3v2POPMFrameUnit.h"

#include "PMKByteStreamUnit.h"
#include "PMKTagTextUnit.h"

void TPMKID3v2POPMField::ReadBody(TPMKByteStream &AStream) {
  // Peek finds the terminator without moving the position, so Read takes exactly the e-mail. With
  // no NUL the whole rest becomes the e-mail, leaving nothing for rating and counter.
  const QByteArrayView Rest = AStream.Peek(AStream.Remaining());
  const qsizetype Zero = Rest.indexOf('\0');
  FEmail = AStream.Read(Zero < 0 ? Rest.size() : Zero);
  if (Zero >= 0)
    AStream.Skip(1);
  FEmail = TPMKTagText::ToAnsi(TPMKTagText::TrimRight(TPMKTagText::FromAnsi(FEmail)));
  // A leading byte-order mark pair is stripped from the e-mail.
  if (FEmail.startsWith("\xFF\xFE") || FEmail.startsWith("\xFE\xFF"))
    FEmail.remove(0, 2);
  const int R = AStream.ReadByte();
  // A missing rating byte reads as 0.
  FRating = R < 0 ? 0 : quint8(R);
  FCounter = AStream.Read(AStream.Remaining());
  // This one e-mail value is renamed to "Default", ignoring case.
  if (FEmail.compare("Tunekeep", Qt::CaseInsensitive) == 0)
    FEmail = "Default";
}

QByteArray TPMKID3v2POPMField::BuildBody(TID3v2TagModes) {
  // The e-mail is trimmed on both sides, followed by NUL, the rating, and the counter bytes
  // exactly as read. A field built by the constructor has no counter bytes.
  QByteArray Body = TPMKTagText::ToAnsi(TPMKTagText::Trim(TPMKTagText::FromAnsi(FEmail)));
  Body.append('\0');
  Body.append(char(FRating));
  Body.append(FCounter);
  return Body;
}

QString TPMKID3v2POPMField::ToString() const {
  return QStringLiteral("Key: %1, EMail: %2, Rating: %3, Counter-len: %4, Class: %5, Exists: %6")
      .arg(QString::fromLatin1(FKey), TPMKTagText::FromAnsi(FEmail))
      .arg(FRating)
      .arg(FCounter.size())
      .arg(ClassName(), BoolText(GetExists()));
}
