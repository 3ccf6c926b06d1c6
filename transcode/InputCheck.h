#pragma once

#include <string>

#include "Util/MediaInfoRecord.h"

// Why a probed file cannot be converted, as the user is told; empty when it can be.
// Files 4500 pixels wide and wider are refused: no quality level exists for them; so are
// files whose picture size is unknown.
std::string RefusalOf(const MediaInfoRecord& info);
