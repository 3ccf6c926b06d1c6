#pragma once

#include <map>
#include <string>

// The media facts of one file: fixed keys ("Width", "HasAudio", ...) to texts.
using MediaInfoRecord = std::map<std::string, std::string>;
