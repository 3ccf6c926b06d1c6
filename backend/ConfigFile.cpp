/*
 * Reads the JSON configuration that getSSC answers and rereads it when the file changes.
 * ParseConfig turns the text into ordered name and text pairs, and Read loads the file under a
 * size bound. Load takes the first snapshot. Current compares a stat stamp of the file with the
 * previous one under the mutex and rereads only on a difference. It replaces the shared snapshot
 * only when the new text parses, so every caller gets one complete set of values.
 */
#include "backend/ConfigFile.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <sys/stat.h>

#include <fstream>
#include <set>

#include "backend/LogLine.h"

namespace TranzioBackend {

namespace {

// A configuration is a handful of short values; anything much larger is a mistake.
constexpr std::size_t kMaxConfigBytes = 1 << 20;

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// A number or boolean as its JSON text.
std::string JsonText(const rapidjson::Value& value) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace

std::optional<ConfigValues> ParseConfig(const std::string& text, std::string& error) {
    rapidjson::Document document;
    // Iterative parsing keeps deeply nested input off the call stack, and encoding validation
    // refuses text that is not valid UTF-8.
    document.Parse<rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag>(
        text.data(), text.size());
    if (document.HasParseError()) {
        error = std::string("not JSON: ") + rapidjson::GetParseError_En(document.GetParseError()) +
                " at offset " + std::to_string(document.GetErrorOffset());
        return std::nullopt;
    }
    if (!document.IsObject()) {
        error = "not a JSON object";
        return std::nullopt;
    }
    ConfigValues values;
    std::set<std::string> names;
    for (const auto& member : document.GetObject()) {
        const std::string name(member.name.GetString(), member.name.GetStringLength());
        // Names are recorded before "code" is skipped, so a repeated "code" is refused too.
        if (!names.insert(name).second) {
            error = "member " + name + " appears twice";
            return std::nullopt;
        }
        if (name == "code") {
            continue;
        }
        if (member.value.IsString()) {
            values.emplace_back(
                name, std::string(member.value.GetString(), member.value.GetStringLength()));
        } else if (member.value.IsNumber() || member.value.IsBool()) {
            values.emplace_back(name, JsonText(member.value));
        } else {
            // A null, array or nested object ends the whole parse; no partial configuration is
            // returned.
            error = "member " + name + " is not a string, number or boolean";
            return std::nullopt;
        }
    }
    return values;
}

bool ConfigFile::Stamp::operator==(const Stamp& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           SameTime(modified, other.modified) && SameTime(changed, other.changed);
}

ConfigFile::ConfigFile(std::string path) : path_(std::move(path)) {}

std::optional<ConfigFile::Stamp> ConfigFile::Look() const {
    struct stat facts {};
    if (::stat(path_.c_str(), &facts) != 0) {
        return std::nullopt;
    }
    Stamp stamp;
    stamp.device = facts.st_dev;
    stamp.inode = facts.st_ino;
    stamp.size = facts.st_size;
    stamp.modified = facts.st_mtim;
    stamp.changed = facts.st_ctim;
    return stamp;
}

std::optional<ConfigValues> ConfigFile::Read(std::string& error) const {
    std::ifstream file(path_, std::ios::binary);
    if (!file) {
        error = "cannot open " + path_;
        return std::nullopt;
    }
    std::string text;
    char chunk[8192];
    // read fails on the last, short chunk yet still sets gcount, so the second test keeps that
    // tail. The loop stops at the first chunk that pushes the text past kMaxConfigBytes, so an
    // oversized file is never read whole.
    while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
        text.append(chunk, static_cast<std::size_t>(file.gcount()));
        if (text.size() > kMaxConfigBytes) {
            error = path_ + " is larger than " + std::to_string(kMaxConfigBytes) + " bytes";
            return std::nullopt;
        }
    }
    // bad() marks a real read error; the eof and fail that end every loop are expected.
    if (file.bad()) {
        error = "cannot read " + path_;
        return std::nullopt;
    }
    std::optional<ConfigValues> values = ParseConfig(text, error);
    if (!values) {
        error = path_ + ": " + error;
    }
    return values;
}

bool ConfigFile::Load(std::string& error) {
    const std::lock_guard<std::mutex> lock(mutex_);
    // The stamp is taken even when reading fails, so Current rereads only after the file changes
    // again.
    stamp_ = Look();
    std::optional<ConfigValues> values = Read(error);
    if (!values) {
        return false;
    }
    values_ = std::make_shared<const ConfigValues>(std::move(*values));
    return true;
}

std::shared_ptr<const ConfigValues> ConfigFile::Current() {
    const std::lock_guard<std::mutex> lock(mutex_);
    const std::optional<Stamp> stamp = Look();
    // Two missing files compare equal as nullopt. When the file vanishes, the first look logs the
    // read error and keeps the old values, and later looks return them silently until it
    // reappears. The mutex stays held through any reread, so concurrent callers wait for it.
    if (stamp == stamp_) {
        return values_;
    }
    // Looked at before reading: a change during the read shows at the next look.
    stamp_ = stamp;
    std::string error;
    std::optional<ConfigValues> values = Read(error);
    if (values) {
        values_ = std::make_shared<const ConfigValues>(std::move(*values));
        LogLine("configuration read again from " + path_);
    } else {
        LogLine(error + "; keeping the previous configuration");
    }
    return values_;
}

}  // namespace TranzioBackend
