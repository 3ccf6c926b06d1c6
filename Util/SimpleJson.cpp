/*
 * Keeps a rapidjson document together with the error code of its last parse. Reads through Find
 * give nothing while the last parse failed or the root is not an object. Set instead resets the
 * document to an empty object first, so a failed parse followed by Set discards the text. ToString
 * and ToPrettyString serialise the document, and Save writes the pretty form through TxtUtil. The
 * static helpers parse into a temporary instance.
 */
#include "Util/SimpleJson.h"

#include <iostream>

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Util/TxtUtil.h"

// Starting as an empty object lets Set, Keys and the serialisers work before any parse.
SimpleJson::SimpleJson() { Parse("{}"); }

bool SimpleJson::Parse(const std::string& text) {
    // The iterative parser accepts the same texts without recursion, so deeply nested
    // input cannot exhaust the stack.
    document_.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
    parseError_ = static_cast<int>(document_.GetParseError());
    // rapidjson's "no error" code is zero. Any other code blocks the reads until a later parse
    // succeeds.
    return parseError_ == 0;
}

bool SimpleJson::ParseFile(const std::string& path) { return Parse(TxtUtil::ReadAll(path)); }

const rapidjson::Value* SimpleJson::Find(const std::string& name) const {
    if (parseError_ != 0 || !document_.IsObject()) {
        return nullptr;
    }
    // A Value built without an allocator only refers to name's bytes, which live for this call.
    // FindMember looks through the members in order and returns the first match.
    const auto member = document_.FindMember(
        rapidjson::Value(name.c_str(), static_cast<rapidjson::SizeType>(name.size())));
    return member == document_.MemberEnd() ? nullptr : &member->value;
}

std::string SimpleJson::get(const std::string& name) const {
    const rapidjson::Value* value = Find(name);
    if (value == nullptr || !value->IsString()) {
        // Also thrown for a member that exists but holds a number, object, array, boolean or null.
        throw std::string("SimpleJson::get: the key doesn't exist.");
    }
    // The explicit length keeps any NUL bytes inside the value.
    return std::string(value->GetString(), value->GetStringLength());
}

// Unlike get, this is true for a member of any type.
bool SimpleJson::Has(const std::string& name) const { return Find(name) != nullptr; }

void SimpleJson::Set(const std::string& name, const std::string& value) {
    if (parseError_ != 0 || !document_.IsObject()) {
        Parse("{}");
    }
    auto& allocator = document_.GetAllocator();
    // The value is copied into the document's allocator, so it outlives the caller's string.
    rapidjson::Value text(value.c_str(), static_cast<rapidjson::SizeType>(value.size()),
                          allocator);
    const auto member = document_.FindMember(
        rapidjson::Value(name.c_str(), static_cast<rapidjson::SizeType>(name.size())));
    if (member != document_.MemberEnd()) {
        // rapidjson assignment moves the value, and the member keeps its position among the
        // others.
        member->value = text;
        return;
    }
    rapidjson::Value key(name.c_str(), static_cast<rapidjson::SizeType>(name.size()), allocator);
    // Set appends only after the lookup found no member, so it never adds a duplicate key. Text
    // that already has duplicates keeps them, and Set updates the first one.
    document_.AddMember(key, text, allocator);
}

std::vector<std::string> SimpleJson::Keys() const {
    std::vector<std::string> keys;
    if (parseError_ != 0) {
        std::cout << "There have parse error" << std::endl;
        return keys;
    }
    if (!document_.IsObject()) {
        return keys;
    }
    // Keys come in document order: members as parsed, then those appended by Set.
    for (const auto& member : document_.GetObject()) {
        keys.emplace_back(member.name.GetString(), member.name.GetStringLength());
    }
    return keys;
}

bool SimpleJson::IsObjectOfStrings() const {
    if (parseError_ != 0 || !document_.IsObject()) {
        return false;
    }
    for (const auto& member : document_.GetObject()) {
        if (!member.value.IsString()) {
            return false;
        }
    }
    return true;
}

std::string SimpleJson::ToString() const {
    rapidjson::StringBuffer buffer;
    // The plain writer emits compact JSON with no whitespace.
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    document_.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

std::string SimpleJson::ToPrettyString() const {
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    // Four-space indentation, which Save writes to disk.
    writer.SetIndent(' ', 4);
    document_.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

bool SimpleJson::Save(const std::string& path) const {
    return TxtUtil::WriteAll(path, ToPrettyString());
}

// True for any well-formed JSON, including arrays and non-string values, not only objects of
// strings.
bool SimpleJson::IsValid(const std::string& text) {
    SimpleJson json;
    return json.Parse(text);
}

std::map<std::string, std::string> SimpleJson::ToMap(const std::string& text) {
    std::map<std::string, std::string> result;
    SimpleJson json;
    if (!json.Parse(text) || !json.document_.IsObject()) {
        return result;
    }
    for (const auto& member : json.document_.GetObject()) {
        // Non-string members are skipped. With duplicate keys the later one wins, so
        // {"a":"1","b":2,"a":"3"} gives only a mapped to "3".
        if (member.value.IsString()) {
            result[std::string(member.name.GetString(), member.name.GetStringLength())] =
                std::string(member.value.GetString(), member.value.GetStringLength());
        }
    }
    return result;
}
