// One recording of a configuration into a data source at a time on this machine, whether
// the desktop program or veltrana-recorder records it: both claim a lock file in the
// user's runtime folder named after the data source and the configuration's canonical
// path. The lock is held by the process (a crashed program leaves no stale claim).
#pragma once

#include <memory>
#include <string>

class QLockFile;

namespace recording {

// The configuration file's canonical path (links resolved); the absolute path when the
// file does not exist.
std::string CanonicalConfigurationPath(const std::string& path);
// A short fixed-length name for text, usable in file names.
std::string NameKey(const std::string& text);
// The user's private runtime folder (see platform/runtime_folder.h); empty when there is
// none.
std::string RuntimeFolder();

class CRecordingClaim {
public:
    CRecordingClaim();
    ~CRecordingClaim();
    CRecordingClaim(const CRecordingClaim&) = delete;
    CRecordingClaim& operator=(const CRecordingClaim&) = delete;

    // Claims the recording of configurationPath into dataSource; false when another
    // process records them now. Without a runtime folder every claim succeeds.
    bool Claim(const std::string& dataSource, const std::string& configurationPath);
    // Claims the lock file at lockPath; false when another process holds it.
    bool ClaimFile(const std::string& lockPath);
    void Release();
    bool IsHeld() const { return lock != nullptr; }

private:
    std::unique_ptr<QLockFile> lock;
};

} // namespace recording
