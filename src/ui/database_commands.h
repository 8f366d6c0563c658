// The database side of the device list: the session's event store joined to the main window's
// data-source box and dialogs, and the ODBC commands 32778, 32779, 32781 and 32796.
#pragma once

#include <memory>

#include "platform/messages.h"

class QComboBox;
class COstrelView;
class CRecordingSession;
namespace db {
class CDataSourceDialogs;
}

class CDatabaseCommands {
public:
    CDatabaseCommands(COstrelView& list, CRecordingSession& session);
    ~CDatabaseCommands();

    // Loads the database settings, gives the store the data-source box, installs the login
    // dialog and the data source setup, and makes the list the target of the session's
    // stop (command 32788).
    void AttachEventStore();
    // The data-source box of the main window; null without one.
    QComboBox* DataSourceBox() const;

    bool OnDatabaseCommand(unsigned commandId);
    bool OnUpdateDatabaseCommand(platform::CCmdUI& ui);

private:
    COstrelView& list;
    CRecordingSession& session;
    std::unique_ptr<db::CDataSourceDialogs> dialogs;
};
