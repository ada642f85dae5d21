#pragma once

#include "PMKTagWriteRequestUnit.h"

// The writer of the containers that carry APEv2 and ID3v1 behind their audio (Musepack,
// Monkey's Audio, WavPack, raw AAC), and of MPEG files when APEv2 is asked for.
extern const TPMKTagWriterSlot APEv2TagWriter;
