/*
 * Passes ODBC failure text to one installed handler and counts the failures that arrive while that
 * handler is still running.
 */
#include "odbc/odbc_error_report.h"

#include <cstdio>
#include <utility>

#include "platform/message_box.h"

namespace db {

namespace {

// Built on first use, so a handler can be installed during static initialization too.
OdbcErrorHandler& Handler() {
    static OdbcErrorHandler handler;
    return handler;
}

int openDialogs = 0;
std::size_t joinedFailures = 0;

} // namespace

int ShowOdbcError(const std::string& message) {
    if (openDialogs > 0) {
        // The dialog that is open stands for this failure too; its modal loop runs on.
        ++joinedFailures;
        return platform::IDOK;
    }
    if (!Handler()) {
        std::fprintf(stderr, "Veltrana: ODBC-Fehler: %s\n", message.c_str());
        return platform::IDOK;
    }
    // Raised before the handler runs, since its modal loop may lead to another failure that
    // re-enters here.
    ++openDialogs;
    const int answer = Handler()(message);
    --openDialogs;
    return answer;
}

bool IsOdbcErrorShown() {
    return openDialogs > 0;
}

std::size_t JoinedOdbcErrors() {
    return joinedFailures;
}

OdbcErrorHandler SetOdbcErrorHandler(OdbcErrorHandler handler) {
    return std::exchange(Handler(), std::move(handler));
}

} // namespace db
