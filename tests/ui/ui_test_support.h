// Helpers of the device list and main window tests: servers, clicks and typed keys that
// take the same road as the user's (shortcut map first, then the focused widget).
#pragma once

#include <QString>
#include <Qt>

#include <memory>
#include <string>
#include <vector>

#include "config/rfid_server.h"
#include "platform/message_box.h"
#include "platform/messages.h"

class QWidget;
class COstrelView;

namespace uitest {

// The fields of one server, in the order of the file's line; the rest keep defaults.
struct ServerFields {
    ServerFields(std::string host = "127.0.0.1", int port = 2683, std::string password = {},
                 int interval = 300, int eventClass = 1, std::string comment = {}, int disabled = 0)
        : host(std::move(host)), port(port), password(std::move(password)), interval(interval),
          eventClass(eventClass), comment(std::move(comment)), disabled(disabled) {}
    ServerFields(const char* host) : ServerFields(std::string(host)) {}

    std::string host;
    int port;
    std::string password;
    int interval;
    int eventClass;
    std::string comment;
    int disabled;
};

std::unique_ptr<RfidServer> MakeServer(const ServerFields& fields);

// A mouse click on row of the list, with modifiers (Ctrl adds to the selection).
void ClickRow(COstrelView& view, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// A key typed while widget has the focus: the window's shortcuts get it first, as with
// a real keyboard; then it is pressed and released in widget.
void TypeKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
             const QString& text = QString());

// Shows window and makes it the active window, so that its shortcuts and focus work.
void ShowActive(QWidget& window);

// Stands in for the application object: claims the commands it is given as enabled and
// records those it receives.
class CommandRecorder : public platform::CMsgTarget {
public:
    explicit CommandRecorder(std::vector<unsigned> claimed) : claimed(std::move(claimed)) {}
    bool OnCommand(unsigned commandId) override;
    bool OnUpdateCommandUI(platform::CCmdUI& ui) override;

    std::vector<unsigned> received;

private:
    std::vector<unsigned> claimed;
};

// Records the texts of the message boxes shown while it lives and answers each with OK.
class MessageBoxRecorder {
public:
    MessageBoxRecorder();
    ~MessageBoxRecorder();
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    std::vector<std::string> texts;

private:
    platform::MessageBoxHandler previous;
};

} // namespace uitest
