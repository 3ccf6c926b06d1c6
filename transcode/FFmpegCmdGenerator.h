#pragma once

#include <map>
#include <string>
#include <vector>

#include "Util/CommandLine.h"

// Plans a conversion: the resolution range and quality levels of an input, the encoder
// parameters of a chosen level, and the encoder command.
class FFmpegCmdGenerator final {
public:
    using Params = std::map<std::string, std::string>;

    // "b4k", "4k", "2k", "1080p", "720p", "480p" or "s480p", by width alone.
    static std::string GetResolutionRange(int width);
    // The levels offered for the file, ascending; empty (with a console line) when the
    // file cannot be converted.
    static std::vector<std::string> GetQualitys(const std::string& inputFile);
    // InputFile and OutputFile, plus the output settings when the input is accepted.
    static Params GetFFmpegParams(const std::string& inputFile, const std::string& outputFile,
                                  const std::string& quality);
    // The encoder command as one line of text (logged).
    static std::string Generate(const std::string& inputFile, const std::string& outputFile,
                                const std::string& quality);
    // The same command, as the pieces the encoder is started with.
    static CommandLine GenerateCommand(const std::string& inputFile,
                                       const std::string& outputFile, const std::string& quality);
    static std::string GetEncoderPath();
};
