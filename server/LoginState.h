#pragma once

#include <string>

// Who is signed in. The user id is what the backend reports name: "init" before any
// sign-in of this run, the user's id while signed in, "logout" after a sign-out. Both values
// are safe to read and write from any thread.
class LoginState final {
public:
    static bool IsLoggedIn();
    static void SetLoggedIn(bool loggedIn);
    static std::string GetUserID();
    static void SetUserID(const std::string& userId);
};
