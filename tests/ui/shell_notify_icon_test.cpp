#include <QSystemTrayIcon>
#include <gtest/gtest.h>

#include <vector>

#include "platform/gui/shell_notify_icon.h"
#include "platform/messages.h"
#include "res/resource_ids.h"
#include "tray_test_support.h"
#include "ui/notify_icon.h"

using namespace platform;

namespace {

TEST(ShellNotifyIconTest, ActivationReasonsBecomeWin32MouseMessages) {
    struct Case {
        QSystemTrayIcon::ActivationReason reason;
        unsigned mouse;
    };
    const Case cases[] = {
        {QSystemTrayIcon::Context, WM_RBUTTONUP},
        {QSystemTrayIcon::DoubleClick, WM_LBUTTONDBLCLK},
        {QSystemTrayIcon::Trigger, WM_LBUTTONUP},
        {QSystemTrayIcon::MiddleClick, WM_MBUTTONUP},
        {QSystemTrayIcon::Unknown, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MouseMessageFor(c.reason), c.mouse) << c.reason;
    }
}

// The real QSystemTrayIcon: offscreen there is no notification area and every call fails;
// on a desktop with one (Xvfb with trayer) the icon appears, changes, reports its clicks
// and goes.
TEST(ShellNotifyIconTest, QtTrayAgreesWithTheNotificationArea) {
    RecordingOwner owner;
    NotifyIconData data;
    data.owner = &owner;
    data.iconId = res::id::TrayIcon;
    data.callbackMessage = WM_TRAY_CALLBACK;
    data.icon = LoadIconResource(res::id::ProgramIcon);
    data.tip = "Veltrana - Ereigniserfassung läuft.";
    data.flags = NIF_MESSAGE | NIF_ICON | NIF_TIP;

    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        EXPECT_FALSE(ShellNotifyIcon(NIM_ADD, data));
        EXPECT_EQ(FindTrayIcon(&owner, res::id::TrayIcon), nullptr);
        EXPECT_FALSE(ShellNotifyIcon(NIM_MODIFY, data));
        EXPECT_FALSE(ShellNotifyIcon(NIM_DELETE, data));
        return;
    }

    ASSERT_TRUE(ShellNotifyIcon(NIM_ADD, data));
    EXPECT_FALSE(ShellNotifyIcon(NIM_ADD, data)); // one icon per owner and id
    QSystemTrayIcon* tray = FindTrayIcon(&owner, res::id::TrayIcon);
    ASSERT_NE(tray, nullptr);
    EXPECT_TRUE(tray->isVisible());
    EXPECT_EQ(tray->toolTip(), QString::fromUtf8("Veltrana - Ereigniserfassung läuft."));

    data.tip = "anders";
    ASSERT_TRUE(ShellNotifyIcon(NIM_MODIFY, data));
    EXPECT_EQ(tray->toolTip(), "anders");

    emit tray->activated(QSystemTrayIcon::DoubleClick);
    emit tray->activated(QSystemTrayIcon::Context);
    DeliverPostedMessages();
    EXPECT_EQ(owner.received,
              (std::vector<ReceivedMessage>{{WM_TRAY_CALLBACK, res::id::TrayIcon, WM_LBUTTONDBLCLK},
                                            {WM_TRAY_CALLBACK, res::id::TrayIcon, WM_RBUTTONUP}}));

    data.flags = 0;
    EXPECT_TRUE(ShellNotifyIcon(NIM_DELETE, data));
    EXPECT_EQ(FindTrayIcon(&owner, res::id::TrayIcon), nullptr);
    EXPECT_FALSE(ShellNotifyIcon(NIM_DELETE, data));
    EXPECT_FALSE(ShellNotifyIcon(NIM_MODIFY, data));
}

} // namespace
