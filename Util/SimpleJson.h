#pragma once

#include <map>
#include <string>
#include <vector>

#include <rapidjson/document.h>

// A JSON object whose member values are strings, in insertion order.
class SimpleJson final {
public:
    SimpleJson();
    SimpleJson(const SimpleJson&) = delete;
    SimpleJson& operator=(const SimpleJson&) = delete;

    // Returns true when the text parsed without error.
    bool Parse(const std::string& text);
    bool ParseFile(const std::string& path);
    int ParseError() const { return parseError_; }

    // The string value of a member; a missing (or non-string) member throws std::string
    // "SimpleJson::get: the key doesn't exist.".
    std::string get(const std::string& name) const;
    bool Has(const std::string& name) const;
    // Replaces an existing member's value in place, otherwise appends the member.
    void Set(const std::string& name, const std::string& value);
    std::vector<std::string> Keys() const;

    // True when the document is an object and every member value is a string.
    bool IsObjectOfStrings() const;

    std::string ToString() const;
    std::string ToPrettyString() const;
    bool Save(const std::string& path) const;

    static bool IsValid(const std::string& text);
    // All string members of a JSON object; anything else gives an empty map.
    static std::map<std::string, std::string> ToMap(const std::string& text);

private:
    const rapidjson::Value* Find(const std::string& name) const;

    rapidjson::Document document_;
    int parseError_ = 0;
};
