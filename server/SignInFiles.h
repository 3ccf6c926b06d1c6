#pragma once

#include <optional>
#include <string>

// The saved sign-in: "uid.dat", "nickname.dat" and "faceimg.jpg" in the data folder. Only
// all three together, with an acceptable user id, count as signed in.
namespace SignInFiles {

std::string UserIdPath();
std::string NicknamePath();
std::string AvatarPath();

// "" for a user id this program keeps, otherwise why not: the id comes from the service and
// ends up in file contents, log lines and backend reports.
std::string UserIdRefusal(const std::string& uid);

// Writes the user id and the nickname (as they came); false, writing nothing, for a refused
// user id, or when a file could not be written.
bool Save(const std::string& uid, const std::string& nickname);

// Deletes the three files where they exist.
void RemoveAll();

struct Saved {
    std::string uid;  // trimmed of spaces
    std::string nickname;
};

// The saved sign-in, when all three files exist and the user id is acceptable.
std::optional<Saved> Load();

}  // namespace SignInFiles
