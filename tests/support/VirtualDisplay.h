#pragma once

#include <sys/types.h>

// Xvfb on a display it picks itself (-displayfd), so that tests running at once never meet;
// it ends with the test, even a killed one. For tests that need a real X server (the browser
// view draws through OpenGL, which the offscreen platform lacks).
class VirtualDisplay final {
public:
    VirtualDisplay() = default;
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    ~VirtualDisplay();

    // Points DISPLAY at the new server; false when it did not start.
    bool Start();

private:
    pid_t pid_ = -1;
};
