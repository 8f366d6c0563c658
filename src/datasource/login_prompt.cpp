#include "datasource/login_prompt.h"

#include <utility>

#include "platform/message_box.h"

namespace db {

namespace {

LoginPromptHandler& Handler() {
    static LoginPromptHandler handler;
    return handler;
}

} // namespace

int RunLoginPrompt(const std::string& dataSourceName, std::string& userName, std::string& password,
                   bool unattended) {
    if (!Handler()) {
        return platform::IDCANCEL;
    }
    return Handler()(dataSourceName, userName, password, unattended);
}

bool IsLoginPromptInstalled() {
    return static_cast<bool>(Handler());
}

LoginPromptHandler SetLoginPromptHandler(LoginPromptHandler handler) {
    return std::exchange(Handler(), std::move(handler));
}

} // namespace db
