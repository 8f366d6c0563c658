#include "ui/recording_commands.h"

#include "config/ostrel_doc.h"
#include "event/tag_event.h"
#include "link/device_recorder.h"
#include "res/menus.h"
#include "res/strings.h"
#include "ui/format_with_int.h"
#include "ui/main_frame.h"
#include "ui/ostrel_view.h"
#include "ui/same_server.h"
#include "ui/server_list_model.h"

using namespace platform;

CRecordingCommands::CRecordingCommands(COstrelView& list, CEventStore& store)
    : list(list), control(store) {
    control.hooks.showDatabaseState = [this](unsigned id, int waiting) {
        ShowDatabaseState(id, waiting);
    };
    control.hooks.isWindowShown = [this] {
        return !this->list.IsMinimized() && this->list.window()->isVisible();
    };
}

void CRecordingCommands::OnRecordStartStop() {
    if (IsRecording() && deliveryDepth > 0) {
        // A modal dialog inside an event's delivery let this command through: the
        // delivering connection must outlive its record, so the stop waits until the
        // outermost delivery has returned.
        stopPending = 1;
        return;
    }
    if (IsRecording()) {
        StopRecording();
    } else {
        StartRecording();
    }
}

void CRecordingCommands::OnUpdateRecordStartStop(CCmdUI& ui) {
    ui.Enable(true);
    ui.SetCheck(IsRecording() ? 1 : 0);
}

LRESULT CRecordingCommands::OnTagEvent(WPARAM wParam, LPARAM lParam) {
    ++deliveryDepth;
    const LRESULT held =
        control.InsertEvent(static_cast<int>(wParam), reinterpret_cast<const TagEvent*>(lParam));
    if (--deliveryDepth == 0 && stopPending) {
        stopPending = 0;
        // A failed insert that the user gave up on has posted the stop itself; a second
        // command would start recording again.
        if (!control.StopPosted()) {
            PostMessage(&list, WM_COMMAND, res::cmd::RecordStartStop, 0);
        }
    }
    return held;
}

std::vector<RfidServer*> CRecordingCommands::ServerRecords() {
    std::vector<RfidServer*> records;
    for (auto& server : list.GetDocument().servers) {
        records.push_back(server.get());
    }
    return records;
}

void CRecordingCommands::StartRecording() {
    control.hooks.showStatusChanges = [this] { ShowStatusChanges(); };
    list.ShowStatusText(res::str::DatabaseAccess, 0);
    // A server listed twice is fetched once: its further records show the status of the
    // one recorder.
    const std::vector<RfidServer*> records = ServerRecords();
    if (!control.Start(ui::OnePerServer(records))) {
        list.ShowStatusText(res::str::Ready, 0);
        return;
    }
    ui::LinkToKeptRecorders(records);
    list.ShowStatusText(res::str::Ready, 0);
    StartAllRecorders();
    list.RefreshStatusColumn();
    RecordingColourAndFlag(COstrelView::kRecordingColour);
    if (auto* frame = qobject_cast<CMainFrame*>(list.window())) {
        frame->Tray().OnRecordingStarted();
    }
}

void CRecordingCommands::StopRecording() {
    control.Stop(ServerRecords());
    list.ClearStatusColumn();
    RecordingColourAndFlag(COstrelView::kIdleColour);
}

void CRecordingCommands::RecordingColourAndFlag(unsigned colour) {
    list.SetListColour(colour);
    *recordingFlag = *recordingFlag ? 0 : 1;
}

void CRecordingCommands::StartAllRecorders() {
    control.StartAllRecorders(&list);
}

void CRecordingCommands::StopAllRecorders() {
    control.StopAllRecorders();
}

void CRecordingCommands::OnTimer(std::uintptr_t timerId) {
    control.OnTimer(timerId);
}

void CRecordingCommands::OnSocketStatus(const void* recorder) {
    // Only marked here: the rows follow once per tick (ShowStatusChanges), however many
    // messages came in between.
    control.NoteStatus(recorder);
}

void CRecordingCommands::ShowStatusChanges() {
    if (list.IsMinimized()) {
        // The column is rebuilt when the window is restored.
        return;
    }
    const recording::CStatusNotices& notices = control.StatusNotices();
    CServerListModel& rows = list.Rows();
    const std::vector<RfidServer*>& records = rows.Rows();
    int first = -1;
    int last = -1;
    for (std::size_t row = 0; row < records.size(); ++row) {
        RfidServer* server = records[row];
        if (!notices.IsChanged(server->recorder)) {
            continue;
        }
        server->statusText = server->recorder->GetStatusText();
        first = first < 0 ? static_cast<int>(row) : first;
        last = static_cast<int>(row);
    }
    if (first >= 0) {
        // One notice for the tick: a single cell repaints itself, a range the list.
        emit rows.dataChanged(rows.index(first, column::kStatus),
                              rows.index(last, column::kStatus));
    }
}

void CRecordingCommands::ShowDatabaseState(unsigned stringId, int waiting) {
    shownStateString = stringId;
    shownWaiting = waiting;
    auto* frame = qobject_cast<CMainFrame*>(list.window());
    if (!frame) {
        return;
    }
    const std::string text =
        stringId ? FormatWithInt(res::LoadStr(stringId), waiting) : res::LoadStr(res::str::Ready);
    frame->SetMessageText(text);
    frame->Tray().ShowDatabaseState(stringId == res::str::DatabaseUnreachable,
                                    stringId ? res::LoadStr(res::str::ProgramTitle) + " - " + text
                                             : std::string());
}
