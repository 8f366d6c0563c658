#include "ui/shell_launch.h"

#include <QProcess>
#include <QStringList>

#include "platform/gui/desktop_opener.h"

namespace ui {

namespace {

bool StartDetached(const std::string& program, const std::vector<std::string>& arguments) {
    QStringList list;
    for (const std::string& argument : arguments) {
        list << QString::fromStdString(argument);
    }
    return QProcess::startDetached(QString::fromStdString(program), list);
}

ShellLauncher& Current() {
    static ShellLauncher launcher{StartDetached, platform::OpenWithDesktopProgram};
    return launcher;
}

} // namespace

const ShellLauncher& Launcher() {
    return Current();
}

ShellLauncher SetShellLauncher(ShellLauncher launcher) {
    ShellLauncher previous = std::move(Current());
    Current() = std::move(launcher);
    return previous;
}

} // namespace ui
