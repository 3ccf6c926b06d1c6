/*
 * Tests the pieces a device id is made from. HexTextToDecimal reads an address as a number;
 * DeviceAddress picks an adapter's address; ParseCpuInfo counts processors in kernel text; the
 * machine facts are checked on the real machine. GetDeviceID must give the same value to
 * concurrent callers and print its initialisation line no more than once.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Util/DeviceId.h"
#include "Util/MachineFacts.h"
#include "Util/NetworkAdapters.h"
#include "Util/OSUtil.h"
#include "support/ConsoleCapture.h"

namespace {

struct HexCase {
    const char* text;
    const char* decimal;
};

class HexTextToDecimalTest : public testing::TestWithParam<HexCase> {};

// Separators are skipped and the hex digits are read as one number. For example,
// "00-00-00-00-00-01" gives 1, and six "FF" pairs give 2^48 − 1 = 281474976710655. Lowercase
// digits read the same. A value above 7FFFFFFFFFFFFFFF, such as 8000000000000000 or the 17 digits
// of "1:00:…:00", gives "0". So does any other character, a space, or text with no digits.
TEST_P(HexTextToDecimalTest, ReadsTheAddressAsOneNumber) {
    EXPECT_EQ(OSUtil::HexTextToDecimal(GetParam().text), GetParam().decimal);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, HexTextToDecimalTest,
    testing::Values(HexCase{"3C:52:82:4A:10:F7", "66325070876919"},
                    HexCase{"00-00-00-00-00-01", "1"},
                    HexCase{"FF:FF:FF:FF:FF:FF", "281474976710655"},
                    HexCase{"3c:52:82:4a:10:f7", "66325070876919"},
                    HexCase{"7FFFFFFFFFFFFFFF", "9223372036854775807"},
                    // Out of a signed 64-bit number, or not hexadecimal at all.
                    HexCase{"8000000000000000", "0"}, HexCase{"1:00:00:00:00:00:00:00:00", "0"},
                    HexCase{"3C:52:82:4A:10:G7", "0"}, HexCase{"3C 52", "0"},
                    HexCase{"", "0"}, HexCase{"::", "0"}));

// The aggregate order is name, kind, loopback, address; loopback comes third even though it is the
// last parameter.
NetworkAdapter Adapter(const char* name, NetworkAdapter::Kind kind, const char* address,
                       bool loopback = false) {
    return {name, kind, loopback, address};
}

TEST(DeviceAddressTest, TakesTheFirstEthernetAdapterElseTheFirstWirelessOne) {
    using Kind = NetworkAdapter::Kind;
    struct Case {
        const char* name;
        std::vector<NetworkAdapter> adapters;
        const char* address;
    };
    // Loopback adapters and adapters of kind Other are never chosen. An Ethernet adapter with an
    // empty address is passed over in favour of a wireless one, and with no usable adapter the
    // result is "".
    const Case cases[] = {
        {"no adapter at all", {}, ""},
        {"loopback only", {Adapter("lo", Kind::Ethernet, "00:00:00:00:00:00", true)}, ""},
        {"first ethernet wins",
         {Adapter("wlan0", Kind::Wireless, "AA:00:00:00:00:01"),
          Adapter("eth0", Kind::Ethernet, "EE:00:00:00:00:01"),
          Adapter("eth1", Kind::Ethernet, "EE:00:00:00:00:02")},
         "EE:00:00:00:00:01"},
        {"empty ethernet address falls back to wireless",
         {Adapter("eth0", Kind::Ethernet, ""), Adapter("wlan0", Kind::Wireless, "AA:00:00:00:00:01")},
         "AA:00:00:00:00:01"},
        {"other kinds never count",
         {Adapter("tun0", Kind::Other, "01:02:03:04:05:06")}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NetworkAdapters::DeviceAddress(c.adapters), c.address) << c.name;
    }
}

TEST(CpuInfoTest, CountsCoresAndLogicalProcessors) {
    struct Case {
        const char* name;
        std::string text;
        CpuFacts facts;
    };
    // Two packages of two cores with two threads each, as the kernel lists them.
    std::string twoPackages;
    // Processors 0–7 get physical id processor/4, which is 0 or 1, and core id processor%2, which
    // is 0 or 1. That gives 2 × 2 = 4 distinct cores and 8 logical processors. The name comes from
    // the first processor listed.
    for (int processor = 0; processor < 8; ++processor) {
        twoPackages += "processor\t: " + std::to_string(processor) +
                       "\nmodel name\t: Test CPU " + std::to_string(processor / 4) +
                       " @ 3.00GHz\nphysical id\t: " + std::to_string(processor / 4) +
                       "\ncore id\t\t: " + std::to_string(processor % 2) + "\n\n";
    }
    const Case cases[] = {
        {"two packages", twoPackages, {"Test CPU 0 @ 3.00GHz", "4", "8"}},
        {"no core ids", "processor\t: 0\nmodel name\t: VM\n\nprocessor\t: 1\nmodel name\t: VM\n",
         {"VM", "2", "2"}},
        {"no model name", "processor\t: 0\nBogoMIPS\t: 50.00\n", {"", "1", "1"}},
        {"empty", "", {"", "", ""}},
        {"garbage", std::string("\0\xff::\n:\n", 7), {"", "", ""}},
    };
    for (const Case& c : cases) {
        const CpuFacts facts = ParseCpuInfo(c.text);
        EXPECT_EQ(facts.name, c.facts.name) << c.name;
        EXPECT_EQ(facts.cores, c.facts.cores) << c.name;
        EXPECT_EQ(facts.logicalCores, c.facts.logicalCores) << c.name;
    }
}

TEST(MachineFactsTest, ThisMachineTellsItsProcessors) {
    EXPECT_GE(std::stoi(GetCpuLogicalCoreCount()), 1);
    // On the real machine there are never fewer logical processors than cores.
    EXPECT_GE(std::stoi(GetCpuLogicalCoreCount()), std::stoi(GetCpuCoreCount()));
    EXPECT_FALSE(OSUtil::GetCpuArch().empty());
    EXPECT_FALSE(OSUtil::GetOSName().empty());
}

TEST(DeviceIdTest, IsComputedOnceWhateverTheNumberOfCallers) {
    ConsoleCapture console;
    std::vector<std::string> ids(8);
    std::vector<std::thread> callers;
    for (std::string& id : ids) {
        callers.emplace_back([&id] { id = GetDeviceID(); });
    }
    for (std::thread& caller : callers) {
        caller.join();
    }
    // The expected id is the decimal form of the MAC address, or "0" when the machine reports
    // none.
    const std::string expected = OSUtil::GetMacAddress().empty()
                                     ? "0"
                                     : OSUtil::HexTextToDecimal(OSUtil::GetMacAddress());
    for (const std::string& id : ids) {
        EXPECT_EQ(id, expected);
    }
    EXPECT_EQ(GetDeviceID(), expected);
    const std::string printed = console.Text();
    // find equals rfind only when the line appears at most once, so eight concurrent callers did
    // not each initialise the id.
    EXPECT_EQ(printed.find("Init device_id."), printed.rfind("Init device_id.")) << printed;
    EXPECT_NE(printed.find("mac_address:" + OSUtil::GetMacAddress() + "\n"), std::string::npos)
        << printed;
}

}  // namespace
