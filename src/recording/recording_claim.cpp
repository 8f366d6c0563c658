#include "recording/recording_claim.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QLockFile>

#include "platform/private_files.h"
#include "platform/runtime_folder.h"

namespace recording {

namespace {

// Hex digits of the key: 64 bits of the hash are plenty for the files of one user.
constexpr int kKeyDigits = 16;

} // namespace

std::string CanonicalConfigurationPath(const std::string& path) {
    const QFileInfo file(QString::fromStdString(path));
    const QString canonical = file.canonicalFilePath();
    return (canonical.isEmpty() ? file.absoluteFilePath() : canonical).toStdString();
}

std::string NameKey(const std::string& text) {
    const QByteArray hash =
        QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha256);
    return hash.toHex().left(kKeyDigits).toStdString();
}

std::string RuntimeFolder() {
    return platform::PrivateRuntimeFolder();
}

CRecordingClaim::CRecordingClaim() = default;

CRecordingClaim::~CRecordingClaim() = default;

bool CRecordingClaim::Claim(const std::string& dataSource, const std::string& configurationPath) {
    Release();
    const std::string folder = RuntimeFolder();
    if (folder.empty()) {
        return true;
    }
    const std::string key =
        NameKey(dataSource + '\n' + CanonicalConfigurationPath(configurationPath));
    return ClaimFile(folder + "/veltrana-recording-" + key + ".lock");
}

bool CRecordingClaim::ClaimFile(const std::string& lockPath) {
    Release();
    auto file = std::make_unique<QLockFile>(QString::fromStdString(lockPath));
    // Only a lock whose program has died is stale, however old it is.
    file->setStaleLockTime(0);
    if (!file->tryLock(0)) {
        return false;
    }
    lock = std::move(file);
    // QLockFile leaves the mode to the umask.
    platform::MakeFilePrivate(lockPath);
    return true;
}

void CRecordingClaim::Release() {
    lock.reset();
}

} // namespace recording
