#pragma once

#include "PMKTagWriteRequestUnit.h"

// The writer of the containers that carry APEv2 and ID3v1 behind their audio (Musepack,
// Monkey's Audio, WavPack, raw AAC).
extern const TPMKTagWriterSlot APEv2TagWriter;
// The same for MPEG files when APEv2 is asked for: a Lyrics3v2 tag between the APEv2 and the
// ID3v1 tag stays.
extern const TPMKTagWriterSlot APEv2TagWriterForMPEG;
