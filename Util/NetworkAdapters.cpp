/*
 * Copies each interface Qt reports into a plain NetworkAdapter value. It then picks the device
 * address by scanning that list for the first Ethernet adapter and, when that gives an empty
 * address, the first wireless one.
 */
#include "Util/NetworkAdapters.h"

#include <QNetworkInterface>

namespace NetworkAdapters {
namespace {

NetworkAdapter::Kind KindOf(QNetworkInterface::InterfaceType type) {
    switch (type) {
    case QNetworkInterface::Ethernet:
        return NetworkAdapter::Kind::Ethernet;
    case QNetworkInterface::Wifi:
        return NetworkAdapter::Kind::Wireless;
    default:
        return NetworkAdapter::Kind::Other;
    }
}

bool IsOfKind(const NetworkAdapter& adapter, NetworkAdapter::Kind kind) {
#ifdef _WIN32
    // Windows names its adapters by type: "ethernet_32768", "wireless_32768".
    const char* word = kind == NetworkAdapter::Kind::Ethernet ? "ethernet" : "wireless";
    // On Windows only the name is consulted, not the platform type or loopback flag, so a name
    // containing "ethernet" counts whatever Qt reports; Other never matches.
    return kind != NetworkAdapter::Kind::Other && adapter.name.find(word) != std::string::npos;
#else
    return !adapter.loopback && adapter.kind == kind;
#endif
}

}  // namespace

std::vector<NetworkAdapter> List() {
    std::vector<NetworkAdapter> adapters;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        NetworkAdapter adapter;
        adapter.name = interface.name().toStdString();
        adapter.kind = KindOf(interface.type());
        adapter.loopback = interface.flags().testFlag(QNetworkInterface::IsLoopBack);
        adapter.hardwareAddress = interface.hardwareAddress().toStdString();
        adapters.push_back(adapter);
    }
    return adapters;
}

std::string FirstAddress(const std::vector<NetworkAdapter>& adapters, NetworkAdapter::Kind kind) {
    for (const NetworkAdapter& adapter : adapters) {
        if (IsOfKind(adapter, kind)) {
            return adapter.hardwareAddress;
        }
    }
    return "";
}

std::string DeviceAddress(const std::vector<NetworkAdapter>& adapters) {
    const std::string ethernet = FirstAddress(adapters, NetworkAdapter::Kind::Ethernet);
    // The test is on the address text, so an Ethernet adapter whose address is empty also falls
    // through to the wireless one.
    return ethernet.empty() ? FirstAddress(adapters, NetworkAdapter::Kind::Wireless) : ethernet;
}

}  // namespace NetworkAdapters
