/*
 * Moves the data source choice between the settings structure and the settings store, and turns
 * the login question on and off. Loading and saving repeat the same entry names, so a name changed
 * in one function has to change in the other, or the value falls back to its default at the next
 * load.
 */
#include "datasource/database_settings.h"

#include <algorithm>

#include "platform/profile.h"

namespace db {

void LoadDatabaseSettings(CDatabaseSettings& settings) {
    settings.quickConnect = platform::GetProfileInt(kSettingsSection, "QuickConnect", 1);
    settings.dataSourceName =
        platform::GetProfileString(kSettingsSection, "DataSource", kDefaultDataSourceName);
    settings.userName = platform::GetProfileString(kSettingsSection, "UserName", "");
}

void SaveDatabaseSettings(const CDatabaseSettings& settings) {
    platform::WriteProfileInt(kSettingsSection, "QuickConnect", settings.quickConnect);
    platform::WriteProfileString(kSettingsSection, "DataSource", settings.dataSourceName);
    platform::WriteProfileString(kSettingsSection, "UserName", settings.userName);
}

int LoadGroupCommitMs() {
    const int ms = platform::GetProfileInt(kSettingsSection, "GroupCommitMs", 0);
    // An entry of -5 gives 0 and one of 90000 gives 60000.
    return std::clamp(ms, 0, kMaxGroupCommitMs);
}

void OnLoginRequired(CDatabaseSettings& settings) {
    settings.quickConnect = settings.quickConnect == 0 ? 1 : 0;
}

void OnUpdateLoginRequired(const CDatabaseSettings& settings, platform::CCmdUI& ui) {
    // The mark is the inverse of the flag: quickConnect 0 shows it.
    ui.SetCheck(settings.quickConnect == 0 ? 1 : 0);
}

} // namespace db
