#include <QCursor>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gui/shell_notify_icon.h"
#include "platform/messages.h"
#include "res/command_ids.h"
#include "res/resource_ids.h"
#include "res/strings.h"
#include "tray_test_support.h"
#include "ui/notify_icon.h"

using namespace platform;

namespace {

using res::id::ProgramIcon;
using res::id::TrayIcon;
using res::id::TrayMenu;
using res::str::TrayTip;

struct ShellCall {
    unsigned operation;
    NotifyIconData data;
};

// The offscreen platform has no notification area: the shell is replaced by a recorder
// that answers every call with shellResult.
class NotifyIconTest : public ::testing::Test {
protected:
    void SetUp() override {
        DeliverPostedMessages();
        previous_ = SetShellNotifyIconHandler([this](unsigned operation, const NotifyIconData& d) {
            calls.push_back({operation, d});
            return shellResult;
        });
    }
    void TearDown() override {
        SetShellNotifyIconHandler(previous_);
        DeliverPostedMessages();
    }

    std::vector<unsigned> Operations() const {
        std::vector<unsigned> ops;
        for (const ShellCall& call : calls) {
            ops.push_back(call.operation);
        }
        return ops;
    }

    std::vector<ShellCall> calls;
    bool shellResult = true;
    RecordingOwner owner;

private:
    ShellNotifyIconHandler previous_;
};

TEST_F(NotifyIconTest, RemoveWithoutIconMakesNoShellCallAndSucceeds) {
    CNotifyIcon icon(TrayIcon);
    EXPECT_EQ(icon.Data().tip, ""); // no string of the icon's number
    EXPECT_EQ(icon.Data().size, NOTIFYICONDATA_SIZE);
    EXPECT_EQ(icon.Remove(), 1);
    EXPECT_TRUE(calls.empty());
}

TEST_F(NotifyIconTest, ShowAddsThenModifiesAndRemoveDeletes) {
    {
        CNotifyIcon icon(TrayIcon);
        icon.Attach(&owner, WM_TRAY_CALLBACK);
        EXPECT_EQ(icon.Show(ProgramIcon, TrayTip, TrayMenu), 1);
        EXPECT_EQ(icon.Show(ProgramIcon, TrayTip, TrayMenu), 1);
        EXPECT_TRUE(icon.IsShown());
        EXPECT_EQ(icon.MenuId(), TrayMenu);
        ASSERT_EQ(Operations(), (std::vector<unsigned>{NIM_ADD, NIM_MODIFY}));

        const NotifyIconData& added = calls[0].data;
        EXPECT_EQ(added.owner, &owner);
        EXPECT_EQ(added.iconId, TrayIcon);
        EXPECT_EQ(added.callbackMessage, WM_TRAY_CALLBACK);
        EXPECT_EQ(added.flags, NIF_MESSAGE | NIF_ICON | NIF_TIP);
        EXPECT_EQ(added.tip, "Veltrana - Ereigniserfassung läuft.");
        EXPECT_FALSE(added.icon.isNull());
        EXPECT_FALSE(added.icon.pixmap(16, 16).isNull());

        EXPECT_EQ(icon.Remove(), 1);
        EXPECT_FALSE(icon.IsShown());
        EXPECT_EQ(icon.MenuId(), 0u);
        EXPECT_EQ(icon.Remove(), 1);
        icon.Show(ProgramIcon, TrayTip, TrayMenu);
    } // the destructor removes the icon that is shown
    EXPECT_EQ(Operations(),
              (std::vector<unsigned>{NIM_ADD, NIM_MODIFY, NIM_DELETE, NIM_ADD, NIM_DELETE}));
}

TEST_F(NotifyIconTest, FailedShellCallLeavesNoIconAndNextShowAdds) {
    CNotifyIcon icon(TrayIcon);
    icon.Attach(&owner, WM_TRAY_CALLBACK);

    shellResult = false; // no notification area: the frame keeps its task-bar button
    EXPECT_EQ(icon.Show(ProgramIcon, TrayTip, TrayMenu), 0);
    EXPECT_FALSE(icon.IsShown());
    EXPECT_EQ(icon.Remove(), 1); // nothing shown: no shell call

    shellResult = true;
    EXPECT_EQ(icon.Show(ProgramIcon, TrayTip, TrayMenu), 1);
    shellResult = false;
    EXPECT_EQ(icon.Show(ProgramIcon, TrayTip, TrayMenu),
              0); // modify fails: the icon counts as gone
    EXPECT_FALSE(icon.IsShown());
    shellResult = true;
    EXPECT_EQ(icon.Show(ProgramIcon, TrayTip, TrayMenu), 1);
    EXPECT_TRUE(icon.IsShown());

    EXPECT_EQ(Operations(), (std::vector<unsigned>{NIM_ADD, NIM_ADD, NIM_MODIFY, NIM_ADD}));
}

TEST_F(NotifyIconTest, FailedDeleteStillLeavesNoIcon) {
    CNotifyIcon icon(TrayIcon);
    icon.Show(ProgramIcon, TrayTip, TrayMenu);
    shellResult = false;
    EXPECT_EQ(icon.Remove(), 0);
    EXPECT_FALSE(icon.IsShown());
    EXPECT_EQ(icon.Remove(), 1);
    EXPECT_EQ(Operations(), (std::vector<unsigned>{NIM_ADD, NIM_DELETE}));
}

struct FlagCase {
    const char* name;
    bool withOwner;
    unsigned callbackMessage;
    unsigned tooltipStringId;
    unsigned flags;
};

TEST_F(NotifyIconTest, FlagsFollowOwnerMessageAndTooltip) {
    const FlagCase cases[] = {
        {"all set", true, WM_TRAY_CALLBACK, TrayTip, NIF_MESSAGE | NIF_ICON | NIF_TIP},
        {"empty tooltip", true, WM_TRAY_CALLBACK, TrayIcon, NIF_MESSAGE | NIF_ICON},
        {"no message", true, 0, TrayTip, NIF_ICON | NIF_TIP},
        {"no owner", false, WM_TRAY_CALLBACK, TrayTip, NIF_ICON | NIF_TIP},
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        CNotifyIcon icon(TrayIcon);
        icon.Attach(c.withOwner ? &owner : nullptr, c.callbackMessage);
        ASSERT_EQ(icon.Show(ProgramIcon, c.tooltipStringId, TrayMenu), 1);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].data.flags, c.flags);
    }
}

TEST_F(NotifyIconTest, TooltipIsCutAt127CharactersNotBytes) {
    auto repeat = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) {
            out += s;
        }
        return out;
    };
    struct Case {
        std::string given;
        std::string stored;
    };
    const Case cases[] = {
        {repeat("a", 127), repeat("a", 127)},
        {repeat("a", 128), repeat("a", 127)},
        {repeat("ä", 200), repeat("ä", 127)},              // 254 of 400 bytes
        {repeat("a", 126) + "€x", repeat("a", 126) + "€"}, // a 3-byte character stays whole
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        calls.clear();
        CNotifyIcon icon(TrayIcon);
        ASSERT_EQ(icon.SetIconData(LoadIconResource(ProgramIcon), c.given.c_str(), TrayMenu), 1);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].data.tip, c.stored);
        EXPECT_EQ(calls[0].data.flags & NIF_TIP, NIF_TIP);
    }
}

// An icon shown as the main frame shows it, with menu 129.
class NotifyIconCallbackTest : public NotifyIconTest {
protected:
    void SetUp() override {
        NotifyIconTest::SetUp();
        icon.Attach(&owner, WM_TRAY_CALLBACK);
        ASSERT_EQ(icon.Show(ProgramIcon, TrayTip, TrayMenu), 1);
    }
    CNotifyIcon icon{TrayIcon};
};

TEST_F(NotifyIconCallbackTest, IgnoresOtherIconsOtherMouseMessagesAndMissingMenus) {
    struct Case {
        const char* name;
        unsigned menuId;
        WPARAM iconId;
        LPARAM mouse;
    };
    const Case cases[] = {
        {"other icon, right button", TrayMenu, TrayIcon + 1, WM_RBUTTONUP},
        {"other icon, double click", TrayMenu, TrayIcon + 1, WM_LBUTTONDBLCLK},
        {"single click", TrayMenu, TrayIcon, WM_LBUTTONUP},
        {"left button down", TrayMenu, TrayIcon, WM_LBUTTONDOWN},
        {"right button down", TrayMenu, TrayIcon, WM_RBUTTONDOWN},
        {"middle button", TrayMenu, TrayIcon, WM_MBUTTONUP},
        {"move", TrayMenu, TrayIcon, WM_MOUSEMOVE},
        {"unknown menu, right button", 999, TrayIcon, WM_RBUTTONUP},
        {"no menu, double click", 0, TrayIcon, WM_LBUTTONDBLCLK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        icon.SetIconData(LoadIconResource(ProgramIcon), nullptr, c.menuId);
        MenuWatcher watcher("Veltrana &beenden");
        EXPECT_EQ(icon.HandleCallback(c.iconId, c.mouse), 0);
        QCoreApplication::processEvents();
        DeliverPostedMessages();
        EXPECT_EQ(watcher.Seen().popups, 0);
        EXPECT_TRUE(owner.received.empty());
    }
}

TEST_F(NotifyIconCallbackTest, RightClickOpensTrayMenuAtCursorAndPostsTheChoice) {
    struct Case {
        const char* choose;
        std::vector<ReceivedMessage> received;
    };
    const Case cases[] = {
        {"Veltrana &beenden", {{WM_COMMAND, res::cmd::AppExit, 0}}},
        {"Fenster &wiederherstellen", {{WM_COMMAND, res::cmd::RestoreWindow, 0}}},
        {"Aufzeichnung &Start/Stop", {{WM_COMMAND, res::cmd::RecordStartStop, 0}}},
        {"", {}}, // dismissed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choose);
        owner.received.clear();
        QCursor::setPos(120, 90);
        MenuWatcher watcher(c.choose);
        EXPECT_EQ(icon.HandleCallback(TrayIcon, WM_RBUTTONUP), 1);
        EXPECT_TRUE(owner.received.empty()); // posted, not yet delivered
        DeliverPostedMessages();

        const SeenMenu& seen = watcher.Seen();
        ASSERT_EQ(seen.popups, 1);
        EXPECT_EQ(seen.items,
                  (std::vector<std::string>{"Fenster &wiederherstellen", "-",
                                            "Aufzeichnung &Start/Stop", "-", "Veltrana &beenden"}));
        EXPECT_TRUE(seen.firstBold);
        EXPECT_TRUE(seen.firstIsDefault);
        EXPECT_EQ(seen.pos, QPoint(120, 90));
        EXPECT_EQ(owner.received, c.received);
    }
}

TEST_F(NotifyIconCallbackTest, MenuShowsTheStatesTheQueryTells) {
    std::vector<unsigned> asked;
    icon.SetCommandQuery([&asked](unsigned id) {
        asked.push_back(id);
        CCmdUI ui;
        ui.id = id;
        ui.SetCheck(id == res::cmd::RecordStartStop ? 1 : 0);
        ui.Enable(id != res::cmd::AppExit);
        return ui;
    });
    MenuWatcher watcher("");
    EXPECT_EQ(icon.HandleCallback(TrayIcon, WM_RBUTTONUP), 1);
    DeliverPostedMessages();
    EXPECT_EQ(asked, (std::vector<unsigned>{res::cmd::RestoreWindow, res::cmd::RecordStartStop,
                                            res::cmd::AppExit}));
    EXPECT_EQ(watcher.Seen().checked, std::vector<std::string>{"Aufzeichnung &Start/Stop"});
    EXPECT_EQ(watcher.Seen().disabled, std::vector<std::string>{"Veltrana &beenden"});
}

TEST_F(NotifyIconCallbackTest, DoubleClickSendsRestoreAtOnceWithoutMenu) {
    MenuWatcher watcher("");
    EXPECT_EQ(icon.HandleCallback(TrayIcon, WM_LBUTTONDBLCLK), 1);
    EXPECT_EQ(owner.received,
              (std::vector<ReceivedMessage>{{WM_COMMAND, res::cmd::RestoreWindow, 0}}));
    EXPECT_EQ(PostedMessageCount(), 0u);
    QCoreApplication::processEvents();
    EXPECT_EQ(watcher.Seen().popups, 0);
}

} // namespace
