#pragma once

#include <cstdint>
#include <string>
#include <vector>

// How big an output will be: the level's bit rates over the input's duration.
namespace OutputEstimate {

// Bytes of the output at the given bit rates (as the parameters hold them) over the
// duration (as the probe gives it).
std::int64_t Bytes(const std::string& durationText, const std::string& videoBitrate,
                   const std::string& audioBitrate);
// The estimate for a probed input at a level; 0 for an input the level does not fit.
std::int64_t ForInput(const std::string& inputFile, const std::string& level);
// The sum over the inputs.
std::int64_t Total(const std::vector<std::string>& inputFiles, const std::string& level);

}  // namespace OutputEstimate
