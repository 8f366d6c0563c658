#include "platform/gui/desktop_opener.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace platform {

namespace {

constexpr const char* kDesktopOpener = "xdg-open";

QUrl UrlOf(const std::string& url) {
    const QString text = QString::fromStdString(url);
    return text.startsWith('/') ? QUrl::fromLocalFile(text) : QUrl(text);
}

} // namespace

// xdg-open says by its exit status whether it found a program for url; Qt's own opener
// would start it detached and never learn. It runs until a program it starts in the
// foreground ends, so its end is waited for on the event loop.
bool OpenWithDesktopProgram(const std::string& url, const std::function<void()>& failed) {
    const QString opener = QStandardPaths::findExecutable(QString::fromLatin1(kDesktopOpener));
    if (opener.isEmpty()) {
        return QDesktopServices::openUrl(UrlOf(url));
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

} // namespace platform
