/*
 * Chooses between editing, creating and replacing a data source, then lets ConfigDataSource carry
 * it out. The name it was saved under is found by comparing the data source names before and after
 * the call.
 */
#include "datasource/data_source_setup.h"

#include <odbcinst.h>

#include "datasource/data_source_config.h"
#include "datasource/data_source_snapshot.h"

namespace db {

std::string SetupAttributes(const std::string& dataSourceName, const std::string& driver,
                            int isNew) {
    std::vector<std::string> entries{"DSN=" + dataSourceName};
    // The comparison respects letter case, and an existing data source never gets this entry.
    if (isNew && driver.find("Excel") != std::string::npos) {
        entries.emplace_back("READONLY=FALSE");
    }
    return MakeAttributeList(entries);
}

int RunDataSourceSetup(std::string& dataSourceName, int otherDriver, CDataSourceChoice& choice,
                       const std::function<void()>& runNewDataSourceDlg) {
    const std::string name = dataSourceName;
    const int exists = choice.FindDataSource(name);
    int request = 0;
    int isNew = 1;
    bool replacesOld = false;
    std::string oldDriver;
    int oldSystemWide = 0;
    if (exists && !otherDriver) {
        request = choice.systemWide ? ODBC_CONFIG_SYS_DSN : ODBC_CONFIG_DSN;
        isNew = 0;
    } else {
        // Saved before the dialog runs, because the dialog overwrites driver and systemWide in the
        // same choice object.
        if (exists) {
            replacesOld = true;
            oldDriver = choice.driver;
            oldSystemWide = choice.systemWide;
        }
        runNewDataSourceDlg();
        if (choice.driver.empty()) {
            return 0;
        }
        request = choice.systemWide ? ODBC_ADD_SYS_DSN : ODBC_ADD_DSN;
    }

    CDataSourceSnapshot snapshot;
    snapshot.Clear();
    // Records the existing names and has to come before ConfigDataSource; otherwise the second
    // Mark could not tell the new name from the old ones.
    snapshot.Mark(0);
    if (!ConfigDataSource(request, choice.driver, SetupAttributes(name, choice.driver, isNew))) {
        return 0;
    }
    snapshot.newestName.clear();
    snapshot.Mark(1);
    // Stays empty if no name was added, as after editing "A" without renaming it; dataSourceName
    // is then left alone.
    if (!snapshot.newestName.empty()) {
        dataSourceName = snapshot.newestName;
    }
    // The old data source goes only once its successor is saved, so cancelling the new
    // driver's settings keeps it. Saved under the same name in the same scope, the new one
    // has already replaced it.
    if (replacesOld && (dataSourceName != name || choice.systemWide != oldSystemWide)) {
        ConfigDataSource(oldSystemWide ? ODBC_REMOVE_SYS_DSN : ODBC_REMOVE_DSN, oldDriver,
                         MakeAttributeList({"DSN=" + name}));
    }
    return 1;
}

} // namespace db
