#pragma once

#include "SWLibraryInfoUnit.h"

// The libraries the analyser reads FLAC files and writes its reports with.
TLibraryInfoList AnalyserLibraryInfo();
