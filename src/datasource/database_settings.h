// The user's choice of data source and login, held by the list view: three of the values
// live in the settings store (section "Settings"); the password lives only in memory.
#pragma once

#include <string>

#include "platform/messages.h"

struct CDatabaseSettings {
    std::string dataSourceName;
    // 1 = connect with the connection string alone; 0 = a login is asked for first.
    int quickConnect = 1;
    std::string userName;
    // Typed into the login dialog; never written anywhere.
    std::string password;
    // Every run starts with the data-source box locked.
    int selectionLocked = 1;
};

namespace db {

constexpr const char* kSettingsSection = "Settings";
constexpr const char* kDefaultDataSourceName = "Q&Z RFID Tag Database";

// Reads "QuickConnect", "DataSource" and "UserName"; missing entries give the defaults.
void LoadDatabaseSettings(CDatabaseSettings& settings);
// Writes "QuickConnect", "DataSource" and "UserName" (never the password).
void SaveDatabaseSettings(const CDatabaseSettings& settings);

// "GroupCommitMs": how long (milliseconds) recorded events may wait to be stored together
// in one transaction; 0 (the default, and for anything not above 0) stores every event at
// once. At most kMaxGroupCommitMs.
constexpr int kMaxGroupCommitMs = 60000;
int LoadGroupCommitMs();

// Command 32778 "Anmeldung er&forderlich?": the check mark shows that a login is required.
void OnLoginRequired(CDatabaseSettings& settings);
void OnUpdateLoginRequired(const CDatabaseSettings& settings, platform::CCmdUI& ui);

} // namespace db
