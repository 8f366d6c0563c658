#include "ui/database_commands.h"

#include <QComboBox>

#include "db/database_settings.h"
#include "db/event_store.h"
#include "db/gui/data_source_selection.h"
#include "db/gui/database_gui.h"
#include "platform/termination_signals.h"
#include "res/menus.h"
#include "ui/main_frame.h"
#include "ui/ostrel_view.h"

using namespace platform;

CDatabaseCommands::CDatabaseCommands(COstrelView& list, CEventStore& store)
    : list(list), store(store) {}

void CDatabaseCommands::AttachEventStore() {
    store.LoadDatabaseSettings();
    db::AttachDatabaseGui(
        store, [this] { return DataSourceBox(); }, &list);
    store.hooks.showStatusText = [this](unsigned id, int value) { list.ShowStatusText(id, value); };
    store.hooks.isRecording = [this] { return list.IsRecording(); };
    store.hooks.commandTarget = &list;
    // A signal during a long registration at the start ends it rather than waiting for it.
    store.hooks.stopRequested = [] { return platform::PollTerminationSignal(); };
}

QComboBox* CDatabaseCommands::DataSourceBox() const {
    auto* frame = qobject_cast<CMainFrame*>(list.window());
    return frame ? frame->DataSourceBox() : nullptr;
}

bool CDatabaseCommands::OnDatabaseCommand(unsigned commandId) {
    switch (commandId) {
    case res::cmd::LoginRequired:
        db::OnLoginRequired(store.settings);
        return true;
    case res::cmd::LockSelection:
        db::OnLockSelection(DataSourceBox(), store.settings);
        return true;
    case res::cmd::EditDataSource:
        db::OnEditDataSource(store, DataSourceBox(), &list);
        return true;
    case res::cmd::OtherDriver:
        db::OnChooseOtherDriver(store, DataSourceBox(), &list);
        return true;
    default:
        return false;
    }
}

bool CDatabaseCommands::OnUpdateDatabaseCommand(CCmdUI& ui) {
    switch (ui.id) {
    case res::cmd::LoginRequired:
        db::OnUpdateLoginRequired(store.settings, ui);
        return true;
    case res::cmd::LockSelection:
        db::OnUpdateLockSelection(store.settings, ui);
        return true;
    case res::cmd::EditDataSource:
    case res::cmd::OtherDriver:
        ui.Enable(true);
        return true;
    default:
        return false;
    }
}
