#pragma once

#include <string>

// Who is signed in, as the backend reports name it: "init" before any sign-in of this run,
// the user's id while signed in, "logout" after a sign-out. Safe from any thread.
class LoginState final {
public:
    static std::string UserId();
    static void SetUserId(const std::string& userId);
};
