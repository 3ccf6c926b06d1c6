#pragma once

#include <string>

#include "Util/InputFile.h"
#include "Util/MediaInfoRecord.h"

// Why a probed file cannot be converted, as the user is told; empty when it can be.
// Files 4500 pixels wide and wider are refused: no quality level exists for them; so are
// files whose picture size is unknown.
std::string RefusalOf(const MediaInfoRecord& info);
// Why a path that is no readable file cannot be added, as the user is told; empty for one
// that is.
std::string RefusalOfKind(InputFileKind kind);
// Why a name chosen as shown cannot be added when several files show as that name.
inline constexpr const char* kAmbiguousNameRefusal = "有多个文件显示为这个名称, 请改名后再添加!";
