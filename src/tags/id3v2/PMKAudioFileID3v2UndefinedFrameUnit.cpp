/*
 * Stores a frame's whole body as raw bytes.
 */
#include "PMKAudioFileID3v2UndefinedFrameUnit.h"

#include "PMKByteStreamUnit.h"

void TPMKID3v2UndefinedField::ReadBody(TPMKByteStream &AStream) { FData = AStream.Read(AStream.Remaining()); }
