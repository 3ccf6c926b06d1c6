/*
 * Computes the device id once per run under a static mutex and keeps it in a static string, where
 * "init" marks it as not yet computed. Later callers get the stored text.
 */
#include "Util/DeviceId.h"

#include <iostream>
#include <mutex>

#include "Util/OSUtil.h"

std::string GetDeviceID() {
    static std::mutex mutex;  // guards deviceId: the first caller computes, the others wait
    static std::string deviceId = "init";
    const std::lock_guard<std::mutex> lock(mutex);
    if (deviceId != "init") {
        return deviceId;
    }
    std::cout << "Init device_id." << std::endl;
    const std::string mac = OSUtil::GetMacAddress();
    std::cout << "mac_address:" << mac << std::endl;
    deviceId = mac.empty() ? "0" : OSUtil::HexTextToDecimal(mac);
    return deviceId;
}
