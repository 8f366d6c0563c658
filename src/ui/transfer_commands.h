// The statistics, export and import commands of the device list (32793, 32786 and
// 32799): the list hands its rows, its connection and its windows to the core that does
// the work.
#pragma once

#include "platform/messages.h"

class CEventStore;
class COstrelView;

class CTransferCommands {
public:
    CTransferCommands(COstrelView& list, CEventStore& store);

    bool OnTransferCommand(unsigned commandId);
    bool OnUpdateTransferCommand(platform::CCmdUI& ui);
    void OnDatabaseStatistics();
    // The events of the one selected server into a file.
    void OnExportEvents();
    void OnImportEvents();

private:
    COstrelView& list;
    CEventStore& store;
};
