/*
 * Reports machine facts for backend reports: adapter addresses from NetworkAdapters, system name
 * and processor architecture from QSysInfo, and a converter that turns hexadecimal address text
 * into decimal text.
 */
#include <QString>
#include <QSysInfo>
#include <cstdint>

#include "Util/NetworkAdapters.h"
#include "Util/OSUtil.h"

std::string OSUtil::GetEthernetMac() {
    return NetworkAdapters::FirstAddress(NetworkAdapters::List(), NetworkAdapter::Kind::Ethernet);
}

std::string OSUtil::GetWirelessMac() {
    return NetworkAdapters::FirstAddress(NetworkAdapters::List(), NetworkAdapter::Kind::Wireless);
}

std::string OSUtil::GetMacAddress() { return NetworkAdapters::DeviceAddress(NetworkAdapters::List()); }

// Reads the text as one hexadecimal number, skipping separators; for example, "00:1A-2B" reads as
// the digits 001A2B and gives "6699". Empty text gives "0" because value stays 0.
std::string OSUtil::HexTextToDecimal(const std::string& text) {
    const int kMaxDigits = 16;
    std::uint64_t value = 0;
    int digits = 0;
    for (const char c : text) {
        if (c == ':' || c == '-') {
            continue;
        }
        int digit = 0;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return "0";
        }
        // The count is checked before the multiply, so value cannot wrap past 64 bits; a
        // seventeenth digit, even a leading zero, gives "0".
        if (++digits > kMaxDigits) {
            return "0";
        }
        value = value * 16 + static_cast<std::uint64_t>(digit);
    }
    // Sixteen digits from 8 on do not fit a signed 64-bit number.
    if (value > static_cast<std::uint64_t>(INT64_MAX)) {
        return "0";
    }
    return std::to_string(value);
}

std::string OSUtil::GetOSName() { return QSysInfo::prettyProductName().toStdString(); }

std::string OSUtil::GetCpuArch() { return QSysInfo::currentCpuArchitecture().toStdString(); }
