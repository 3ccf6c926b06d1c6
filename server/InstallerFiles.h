#pragma once

#include <string>

// The downloaded installer of a newer version and the record of its verified download,
// both in the data folder.
namespace InstallerFiles {

// "installer_" + version + the platform's installer suffix.
std::string InstallerPath(const std::string& version);
// "installer_info.dat": version + "," + the force text the backend sent.
std::string RecordPath();

struct Record {
    std::string version;  // "" when the record is missing or empty
    std::string force;    // "" when the record has no ","
};

// The record's text split at its first ",", both pieces without surrounding white space
// (a record edited by hand may end in a line break).
Record ReadRecord();
bool WriteRecord(const std::string& version, const std::string& force);

}  // namespace InstallerFiles
