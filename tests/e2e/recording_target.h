// Where a program that a test kills records: a SQLite database in a folder of its own and
// a data folder of its own for the journal (XDG_DATA_HOME while the object lives, so the
// program started by the test writes its journal there).
#pragma once

#include <string>

namespace e2e {

class RecordingTarget {
public:
    // name tells the folders and the data source of one test apart.
    explicit RecordingTarget(const std::string& name);
    ~RecordingTarget();
    RecordingTarget(const RecordingTarget&) = delete;
    RecordingTarget& operator=(const RecordingTarget&) = delete;

    // Writes the program's settings that record into the data source; false on failure.
    bool WriteSettings() const;

    const std::string& DatabaseFolder() const { return databaseFolder; }
    const std::string& DataSource() const { return dataSource; }
    // The configuration file that the program records (its journal belongs to it).
    void UseConfiguration(const std::string& path) { configuration = path; }
    const std::string& Configuration() const { return configuration; }
    // The program's journal of that configuration and the data source.
    std::string JournalFolder() const;

private:
    std::string configuration;
    std::string dataHome;
    std::string databaseFolder;
    std::string dataSource;
};

} // namespace e2e
