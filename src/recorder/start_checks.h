// What veltrana-recorder checks before it records, so that a start that cannot work ends
// with one error line naming the file or folder and the system's reason: the
// configuration can be read, and the folders it writes to can be made and written.
#pragma once

#include <string>

namespace recorder {

// Exit statuses: 1 for a failure of the system (a folder that cannot be written), 78
// (EX_CONFIG) for a configuration that is missing, unreadable or malformed, or names a
// data source that does not exist: restarting cannot mend those.
constexpr int kExitFailure = 1;
constexpr int kExitConfiguration = 78;

// Whether the file at path can be opened for reading; otherwise reason is the system's.
bool CanRead(const std::string& path, std::string& reason);

// With make, makes folder (with its parents, mode 0700) unless it exists; then checks
// that files can be made in it. Otherwise reason is the system's.
bool WritableFolder(const std::string& folder, bool make, std::string& reason);

// The folder of a file's path ("." for a bare name).
std::string FolderOf(const std::string& path);

} // namespace recorder
