#include "PMKTagWriteRequestUnit.h"

// The writer of the containers tagged with APEv2 and ID3v1 at the end of their audio, and of
// MPEG files when that is asked for.
extern const TPMKTagWriterSlot APEv2TagWriter;
const TPMKTagWriterSlot APEv2TagWriter{.TagName = "APEv2",
                                       .Input = TPMKTagWriterInput::Fields,
                                       .Write = nullptr,
                                       .ClearOwnTag = nullptr,
                                       .RefuseWhenInUse = false,
                                       .FieldsFromCacheOnly = false,
                                       .LoadWithoutID3v1 = false,
                                       .DropID3v1 = true,
                                       .DropAPEv2 = true,
                                       .DropVorbisComments = false};
