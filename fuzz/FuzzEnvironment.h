#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What every fuzz target sets up once, from LLVMFuzzerInitialize, before it touches the core.
namespace FuzzEnvironment {

// Points HOME and the XDG folders (and so the workspace) at a fresh private folder under
// TMPDIR, removed at exit; starts the log with nothing written or echoed; sends standard
// output to /dev/null. Crashes stay with the sanitizers and libFuzzer: the log's own crash
// handler is undone.
void Isolate();

// Replaces the file's content with the bytes (no sync: a fuzzer writes thousands a second).
void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size);

}  // namespace FuzzEnvironment
