#pragma once

#include <string>

#include "Util/MediaInfoRecord.h"

// Whether an encoder run produced what the job promised: an MP4 with H.264 video (and AAC
// audio when the input has audio) that lasts as long as the input, within 2 % or 0.5 s.
// The encoder's exit status alone cannot tell: it may exit 0 after a full disk or after
// reading a truncated input.
struct OutputVerdict {
    bool ok = false;
    std::string reason;  // why not, for the log
};

OutputVerdict CheckOutput(const MediaInfoRecord& input, const std::string& outputFile);

// How long the input lasts, in seconds: its container's duration, or its streams' when the
// container's is missing, negative or far from theirs. 0 when nothing is known.
double ExpectedDuration(const MediaInfoRecord& input);
