#pragma once

#include <string>
#include <vector>

// The machine's network adapters as the device id sees them.
struct NetworkAdapter {
    enum class Kind { Ethernet, Wireless, Other };
    std::string name;             // the system's short name ("eth0", "ethernet_32768")
    Kind kind = Kind::Other;      // what the platform says the adapter is
    bool loopback = false;
    std::string hardwareAddress;  // "3C:52:82:4A:10:F7", or empty
};

namespace NetworkAdapters {

// Every adapter, in the order the system lists them.
std::vector<NetworkAdapter> List();

// The address of the first adapter of the kind, even when that address is empty; "" when
// no adapter is of the kind. On Windows the kind is read from the name ("ethernet",
// "wireless"), elsewhere from the adapter's type, loopback never counting.
std::string FirstAddress(const std::vector<NetworkAdapter>& adapters, NetworkAdapter::Kind kind);

// The address that identifies the machine: the first Ethernet adapter's, or when that is
// empty (no such adapter, or one without an address) the first wireless adapter's.
std::string DeviceAddress(const std::vector<NetworkAdapter>& adapters);

}  // namespace NetworkAdapters
