/*
 * Reads and writes the UFID body: an owner as a zero-terminated ANSI string, then the identifier
 * as the remaining bytes with no terminator.
 */
#include "PMKAudioFileID3v2UFIDFrameUnit.h"

#include "PMKByteStreamUnit.h"
#include "PMKTagTextUnit.h"

void TPMKID3v2UFIDField::ReadBody(TPMKByteStream &AStream) {
  FOwnerID = ReadNullTermAnsi(AStream);
  FContent = TPMKTagText::FromAnsi(AStream.Read(AStream.Remaining()));
}

QByteArray TPMKID3v2UFIDField::BuildBody(TID3v2TagModes) {
  QByteArray Body = TPMKTagText::ToAnsi(FOwnerID);
  Body.append('\0');
  Body.append(TPMKTagText::ToAnsi(FContent));
  return Body;
}
