// Every test program runs in its own temporary HOME with its own settings and ODBC
// ini files, so no test touches a real user's settings or data sources.
#pragma once

#include <sys/stat.h>

#include <string>

namespace testenv {

// The temporary folder made for this test program (HOME points here). It is removed with
// everything in it when the program exits.
const std::string& Root();

// Makes a fresh, empty folder below Root() and returns its path.
std::string MakeTempDir(const std::string& name);

// The discovery target that every test's settings hold from the start (and again after
// ResetSettings), so that no test sends the query to the network's broadcast address.
constexpr const char* kLoopbackDiscoveryAddress = "127.0.0.1:8513";

// Removes the settings file, so the next read sees the defaults (but for the discovery
// target, which stays on loopback).
void ResetSettings();

// Writes text to path (bytes as given); returns true on success.
bool WriteFile(const std::string& path, const std::string& bytes);
// Reads the whole file; empty when it cannot be read.
std::string ReadFile(const std::string& path);

// Folder for screenshots that a person looks at: $VELTRANA_SCREENSHOT_DIR, else a
// "screenshots" folder below Root() (gone with it when the program ends).
std::string ScreenshotDir();

// Sets the process's umask for the life of the object (children started meanwhile inherit
// it).
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : previous(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t previous;
};

} // namespace testenv
