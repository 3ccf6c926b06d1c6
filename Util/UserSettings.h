#pragma once

#include <map>
#include <string>

// The user's preferences, kept in "UserSettings.config" in the workspace root as one JSON
// object of strings. Keys the program does not know are kept and written back.
class UserSettings final {
public:
    static UserSettings& Instance();

    explicit UserSettings(std::string path);
    UserSettings(const UserSettings&) = delete;
    UserSettings& operator=(const UserSettings&) = delete;

    // A file that is missing, or is not a JSON object of strings, leaves the defaults.
    void Load();
    void Save();

    // The stored "OutputDir", or defaultDir (created when missing; never written to the file).
    std::string GetOutputDir(const std::string& defaultDir);
    void SetOutputDir(const std::string& folder);
    // GetOutputDir with the platform's default output folder.
    std::string OutputDir();

    static std::string DefaultOutputDir();

    // The folders the add dialog and the output-folder dialog were last left in; "" when
    // none was kept, or the kept one is not a plain absolute path.
    std::string LastInputDir() const;
    void SetLastInputDir(const std::string& folder);
    std::string LastOutputPickDir() const;
    void SetLastOutputPickDir(const std::string& folder);

private:
    std::string AbsoluteFolder(const char* key) const;

    std::string path_;
    std::map<std::string, std::string> values_;
    bool loaded_ = false;
};
