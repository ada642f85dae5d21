#pragma once

#include "SWLibraryInfoUnit.h"

// The libraries the audio library layer decodes and encodes with.
TLibraryInfoList AudioLibraryInfo();
