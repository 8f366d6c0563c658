// Folders and files that only their owner may read: the program's data folder, the
// journal's folder, lock files and SQLite3 files hold events and names of servers. Their
// modes are set here rather than left to the umask, which may be anything (000 as well).
#pragma once

#include <string>

namespace platform {

constexpr unsigned kPrivateFolderMode = 0700;
constexpr unsigned kPrivateFileMode = 0600;

// Makes folder with the parents that are missing, each made here with mode 0700. A folder
// that exists already is left as it is: the path may name any folder (a journal in /dev,
// say), whose mode is not ours to change. False when no folder is there afterwards.
bool MakePrivateFolder(const std::string& folder);

// Gives the file of this user at path mode 0600; false when it is not there or not ours.
bool MakeFilePrivate(const std::string& path);

// Creates an empty file with mode 0600 when none is at path; true when a file is there
// afterwards.
bool CreatePrivateFile(const std::string& path);

// Whether group or others may read the file at path.
bool ReadableByOthers(const std::string& path);

} // namespace platform
