// The driver and scope of a data source: found for an existing data source, or chosen
// by the user in the dialog "Datenquelle anlegen" (CNewDataSourceDlg derives from this).
#pragma once

#include <string>

class CDataSourceChoice {
public:
    // 1 when a user or system data source of exactly this name (letter case counts)
    // exists; driver and systemWide then describe it. 0 otherwise.
    int FindDataSource(const std::string& name);

    // The driver's name; empty after "Abbrechen".
    std::string driver;
    // 1 = a system data source (for everyone), 0 = for the current user.
    int systemWide = 0;
};
