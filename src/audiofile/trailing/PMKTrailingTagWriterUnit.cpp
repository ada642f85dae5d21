#include "PMKTrailingTagWriterUnit.h"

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
