#include "ui/shell_launch.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

namespace ui {

namespace {

bool StartDetached(const std::string& program, const std::vector<std::string>& arguments) {
    QStringList list;
    for (const std::string& argument : arguments) {
        list << QString::fromStdString(argument);
    }
    return QProcess::startDetached(QString::fromStdString(program), list);
}

constexpr const char* kDesktopOpener = "xdg-open";

// xdg-open says by its exit status whether it found a program for url; Qt's own opener
// would start it detached and never learn. It runs until a program it starts in the
// foreground ends, so its end is waited for on the event loop.
bool OpenWithDesktop(const std::string& url, const std::function<void()>& failed) {
    const QString opener = QStandardPaths::findExecutable(QString::fromLatin1(kDesktopOpener));
    if (opener.isEmpty()) {
        return QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
    }
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process,
                     [process, failed](int exitCode, QProcess::ExitStatus status) {
                         if ((status != QProcess::NormalExit || exitCode != 0) && failed) {
                             failed();
                         }
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, failed](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart) {
                             if (failed) {
                                 failed();
                             }
                             process->deleteLater();
                         }
                     });
    process->start(opener, {QString::fromStdString(url)});
    return true;
}

ShellLauncher& Current() {
    static ShellLauncher launcher{StartDetached, OpenWithDesktop};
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
