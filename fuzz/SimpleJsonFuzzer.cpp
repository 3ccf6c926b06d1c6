// Any text through the JSON reader and its accessors. What the program writes it must read
// back: an object of strings written again member by member (as the settings keep members
// they do not know), and a value stored with Set (any bytes, as folder names are).
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzEnvironment.h"
#include "Util/SimpleJson.h"

namespace {

void Require(bool holds) {
    if (!holds) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzEnvironment::Isolate();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    SimpleJson::IsValid(text);
    SimpleJson::ToMap(text);
    SimpleJson json;
    json.Parse(text);
    for (const std::string& key : json.Keys()) {
        if (json.Has(key)) {
            try {
                json.get(key);
            } catch (const std::string&) {
                // a member that is no string
            }
        }
    }
    if (json.IsObjectOfStrings()) {
        SimpleJson rewritten;
        for (const std::string& key : json.Keys()) {
            rewritten.Set(key, json.get(key));
        }
        SimpleJson reread;
        Require(reread.Parse(rewritten.ToPrettyString()));
        for (const std::string& key : json.Keys()) {
            Require(reread.get(key) == json.get(key));
        }
    }
    SimpleJson stored;
    stored.Set("OutputDir", text);
    SimpleJson reread;
    Require(reread.Parse(stored.ToPrettyString()) && reread.get("OutputDir") == text);
    return 0;
}
