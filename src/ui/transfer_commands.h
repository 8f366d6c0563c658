// The statistics, export and import commands of the device list (32793, 32786 and
// 32799): the list hands its rows, the session's connection and its windows to the core
// that does the work, whose status texts the session tells.
#pragma once

#include "platform/messages.h"

class COstrelView;
class CRecordingSession;
namespace transfer {
struct TransferHooks;
}

class CTransferCommands {
public:
    CTransferCommands(COstrelView& list, CRecordingSession& session);

    bool OnTransferCommand(unsigned commandId);
    bool OnUpdateTransferCommand(platform::CCmdUI& ui);
    void OnDatabaseStatistics();
    // The events of the one selected server into a file.
    void OnExportEvents();
    void OnImportEvents();

private:
    // The list's windows, and the session as the teller of the status texts.
    transfer::TransferHooks Hooks();

    COstrelView& list;
    CRecordingSession& session;
};
