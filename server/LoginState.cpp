/*
 * Keeps the signed-in flag in an atomic and the user id in a LockedString that starts as "init",
 * so that both can be read and set from any thread.
 */
#include "server/LoginState.h"

#include <atomic>

#include "server/LockedString.h"

namespace {

std::atomic<bool> loggedIn{false};

LockedString& UserIdValue() {
    static LockedString value("init");
    return value;
}

}  // namespace

bool LoginState::IsLoggedIn() { return loggedIn.load(); }

void LoginState::SetLoggedIn(bool value) { loggedIn.store(value); }

std::string LoginState::GetUserID() { return UserIdValue().Get(); }

void LoginState::SetUserID(const std::string& userId) { UserIdValue().Set(userId); }
