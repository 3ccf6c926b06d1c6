#pragma once

#include <string>

// The machine's id for the backend and for support: the identifying adapter's hardware
// address as a decimal number, "0" when there is none. Computed at the first call of the
// run (which prints "Init device_id." and the address), then the same text every time;
// safe to call from any thread.
std::string GetDeviceID();
