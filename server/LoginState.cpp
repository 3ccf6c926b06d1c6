#include "server/LoginState.h"

#include "server/LockedString.h"

namespace {
LockedString& UserIdValue() {
    static LockedString value("init");
    return value;
}
}  // namespace

std::string LoginState::UserId() { return UserIdValue().Get(); }

void LoginState::SetUserId(const std::string& userId) { UserIdValue().Set(userId); }
