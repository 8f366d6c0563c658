/*
 * Runs the checks before a recording in order: data source, journal folder, then the folder of an
 * SQLite file. The first one that fails is logged and decides the exit status, so later problems
 * show up only after earlier ones are solved. The anonymous helpers compare the driver name and
 * find the reason for a default data source that could not be made.
 */
#include "recorder/data_source_check.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "datasource/data_source_choice.h"
#include "datasource/database_settings.h"
#include "datasource/default_data_source.h"
#include "odbc/data_source_ini.h"
#include "odbc/user_odbc_ini.h"
#include "recorder/service_log.h"
#include "recorder/start_checks.h"
#include "recording/journal_location.h"
#include "res/filled_text.h"
#include "res/strings.h"

namespace recorder {

namespace {

bool ContainsCaseInsensitive(std::string text, std::string part) {
    // The conversion to unsigned char matters: tolower is undefined for negative values other than
    // EOF, which the bytes of an umlaut can be as plain char. Both strings are copies, so the
    // caller's text keeps its case.
    const auto lower = [](std::string& s) {
        std::transform(s.begin(), s.end(), s.begin(),
                       [](unsigned char c) { return std::tolower(c); });
    };
    lower(text);
    lower(part);
    return text.find(part) != std::string::npos;
}

// Why the default data source could not be written into odbcIni.
std::string WhyNotCreated(const std::string& odbcIni) {
    std::string reason;
    if (!WritableFolder(FolderOf(odbcIni), true, reason)) {
        return reason;
    }
    // A missing file is no obstacle here, as the folder has just passed its check; only an
    // existing one must be writable. The W_OK call runs last, so errno in the next line is its
    // error.
    if (::access(odbcIni.c_str(), F_OK) == 0 && ::access(odbcIni.c_str(), W_OK) != 0) {
        return std::strerror(errno);
    }
    // Reached when folder and file raise no objection, which leaves the driver as the reason to
    // report.
    return res::LoadStr(res::str::RecorderNoSqliteDriver);
}

} // namespace

int CheckDataSource(const std::string& name) {
    // Whether this worked shows in the lookup below, which also covers names other than the
    // default.
    db::CreateDefaultDataSourceIfMissing(name);
    // Looked up as the recording will: the user's data sources, then the system's.
    CDataSourceChoice choice;
    if (!choice.FindDataSource(name)) {
        const std::string odbcIni = db::UserOdbcIniPath();
        // The default data source should exist by now, so its absence is a failure to create it.
        // Any other name comes from the settings and is reported as a configuration error.
        if (name == db::kDefaultDataSourceName) {
            LogLine(kLogError, res::Filled(res::LoadStr(res::str::RecorderDataSourceNotCreated),
                                           {name, odbcIni, WhyNotCreated(odbcIni)}));
            return kExitFailure;
        }
        LogLine(kLogError,
                res::Filled(res::LoadStr(res::str::RecorderNoDataSource), {name, odbcIni}));
        return kExitConfiguration;
    }
    std::string reason;
    const std::string journalFolder = FolderOf(recording::JournalPathFor(name));
    if (!WritableFolder(journalFolder, true, reason)) {
        LogLine(kLogError,
                res::Filled(res::LoadStr(res::str::RecorderFolderUnwritable),
                            {journalFolder, res::LoadStr(res::str::RecorderJournalRole), reason}));
        return kExitFailure;
    }
    // An SQLite3 file is made by the driver, but not its folder.
    const std::string file = db::ReadDataSourceValue(name, "Database");
    // Matches anywhere in the driver's text and in any case, so "SQLite3" and "libsqlite3odbc.so"
    // both count. Without a Database value there is no folder to check.
    if (ContainsCaseInsensitive(choice.driver, "sqlite") && !file.empty() &&
        !WritableFolder(FolderOf(file), false, reason)) {
        LogLine(kLogError,
                res::Filled(res::LoadStr(res::str::RecorderFolderUnwritable),
                            {FolderOf(file),
                             res::Filled(res::LoadStr(res::str::RecorderDatabaseRole), {file}),
                             reason}));
        return kExitFailure;
    }
    return 0;
}

} // namespace recorder
