// The editing commands of the device list on the main window: copy, cut and paste through
// the clipboard, delete and its undo, enable/disable, new server and properties with their
// dialog, and the context menus.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <gtest/gtest.h>

#include "config/ostrel_doc.h"
#include "modal_dialogs.h"
#include "platform/profile.h"
#include "recording/recording_session.h"
#include "res/command_ids.h"
#include "ui/main_frame.h"
#include "ui/ostrel_view.h"
#include "ui/server_clipboard.h"
#include "ui/server_list_model.h"
#include "ui/server_properties_dlg.h"
#include "ui_test_support.h"

using namespace uitest;
using namespace res::cmd;

namespace {

// Runs the editing commands on a real main window and compares the rows, the document and the
// clipboard afterwards. Tests fill the document and the list directly, select rows with
// Ctrl+clicks, then give the command through the frame, a key, a mouse event or a context menu.
// Commands that open a dialog return after it has closed, so the answer to the dialog must be
// arranged before the command is given. Filling the list this way leaves the document unmodified,
// so the modified flag shows what the command did.
class EditingCommandsTest : public ::testing::Test {
protected:
    EditingCommandsTest() {
        // The properties dialog asks the network for servers: never beyond this machine.
        platform::WriteProfileString("Settings", "DiscoveryAddress", "127.0.0.1");
        // The window has to be shown and active for the key presses, clicks and focus checks of
        // the tests.
        ShowActive(frame);
    }
    // Runs while the frame and the document still exist, as members are destroyed after this body,
    // so messages still queued find their windows. The clipboard writer is set through a free
    // function and would otherwise stay replaced for later tests.
    ~EditingCommandsTest() override {
        dbguitest::StopAllWatches();
        ui::SetClipboardWriter(nullptr);
        platform::DeliverPostedMessages();
    }

    void Add(std::initializer_list<ServerFields> servers) {
        for (const ServerFields& fields : servers) {
            document.AddServer(MakeServer(fields));
            view.AddServerRow(document.servers.back().get(), 0);
        }
    }
    // Starts from an empty selection and adds the rows one by one. The order counts: the last row
    // given is the one touched last and holds the focus.
    void Select(std::initializer_list<int> selected) {
        view.DeselectAll();
        for (int row : selected) {
            ClickRow(view, row, Qt::ControlModifier);
        }
    }
    // Read together with DocumentHosts: comparing the two shows whether list and document still
    // agree in content and order.
    std::vector<std::string> RowHosts() {
        std::vector<std::string> hosts;
        for (int row = 0; row < view.GetItemCount(); ++row) {
            hosts.push_back(view.GetServer(row)->host);
        }
        return hosts;
    }
    std::vector<std::string> DocumentHosts() {
        std::vector<std::string> hosts;
        for (const auto& server : document.servers) {
            hosts.push_back(server->host);
        }
        return hosts;
    }
    bool Enabled(unsigned id) { return frame.QueryCommand(id).enabled; }
    // The text starts out empty, so a read that delivers nothing gives an empty string.
    static std::string Clipboard() {
        std::string text;
        ui::GetClipboardText(text);
        return text;
    }

    // The order of these members matters: the frame is built from the document and the session,
    // and the view is a reference into the frame. Destruction runs the other way round.
    COstrelDoc document;
    CRecordingSession session;
    CMainFrame frame{document, session, nullptr};
    COstrelView& view = *frame.GetActiveView();
};

// Fields in file order, separated by tabs: host, port, password, interval in seconds, event class,
// comment, flags. An empty password or comment leaves two tabs side by side.
const char* const kLineA = "a\t1\t\t300\t1\tTor A\t0x00";
const char* const kLineC = "c\t3\t\t300\t1\t\t0x00";

TEST_F(EditingCommandsTest, CopyOfTheFirstAndThirdRowIsTheirConfigurationFile) {
    Add({{"a", 1, "", 300, 1, "Tor A"}, {"b", 2}, {"c", 3}});
    Select({0, 2});
    ASSERT_TRUE(frame.RouteCommand(EditCopy));
    // The header comes first, then the selected rows in list order with CR LF after each line; the
    // unselected row between them is left out.
    const std::string expected = std::string("QZRD1\r\n") + kLineA + "\r\n" + kLineC + "\r\n";
    EXPECT_EQ(Clipboard(), expected);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), expected);
    EXPECT_FALSE(document.IsModified());
}

TEST_F(EditingCommandsTest, CopyThenPasteAppendsTheCopiesSelected) {
    Add({"a", "b", "c"});
    Select({1});
    frame.RouteCommand(EditCopy);
    ASSERT_TRUE(Enabled(EditPaste));
    // Must exist before the paste, which brings up the warning while the command is still running.
    MessageBoxRecorder messages;
    frame.RouteCommand(EditPaste);
    EXPECT_EQ(RowHosts(), (std::vector<std::string>{"a", "b", "c", "b"}));
    EXPECT_EQ(DocumentHosts(), RowHosts());
    // The pasted row takes over the selection from the row it was copied from.
    EXPECT_EQ(view.SelectedRows(), std::vector<int>{3});
    EXPECT_EQ(view.currentIndex().row(), 3);
    EXPECT_TRUE(document.IsModified());
    // The copy is the same server: it is kept, and a warning says it is fetched once.
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_NE(messages.texts[0].find("RFID-Server b:2683 steht mehrmals"), std::string::npos)
        << messages.texts[0];
    // The clipboard still holds the server, so a second paste adds a fifth row and warns again.
    frame.RouteCommand(EditPaste);
    EXPECT_EQ(view.GetItemCount(), 5);
    EXPECT_EQ(messages.texts.size(), 2u);
}

TEST_F(EditingCommandsTest, PastedTextOfAnotherProgram) {
    struct Case {
        const char* what;
        QByteArray bytes;
        std::vector<std::string> hosts;
        std::string comment;
    };
    // Byte 0xFC does not form valid UTF-8 here and has to be read as the Windows-1252 ü. The
    // header is compared with regard to case, so the lower-case one yields no rows at all.
    const Case cases[] = {
        {"two servers, the last focused",
         "QZRD1\r\nx\t1\t\t300\t2\tTür\t0\r\ny\t2\t\t300\t2\t\t0\r\n",
         {"x", "y"},
         "Tür"},
        {"Windows-1252 text", "QZRD1\r\nx\t1\t\t300\t2\tT\xfcr\t0\r\n", {"x"}, "Tür"},
        {"lines ending in LF alone, as editors and terminals copy them",
         "QZRD1\nx\t1\t\t300\t2\tTor\t0\ny\t2\t\t300\t2\t\t0\n",
         {"x", "y"},
         "Tor"},
        {"lower-case magic", "qzrd1\r\nx\t1\t\t300\t2\t\t0\r\n", {}, ""},
    };
    for (const Case& c : cases) {
        // Each case starts with an empty document and an empty list, so the row numbers count from
        // 0.
        document.DeleteContents();
        view.OnInitialUpdate();
        auto* data = new QMimeData;
        data->setData("text/plain", c.bytes);
        // The clipboard takes ownership of the data object, so the test does not delete it.
        QGuiApplication::clipboard()->setMimeData(data);
        frame.RouteCommand(EditPaste);
        EXPECT_EQ(RowHosts(), c.hosts) << c.what;
        if (!c.hosts.empty()) {
            EXPECT_EQ(view.GetServer(0)->comment, c.comment) << c.what;
            // The focus goes to the last pasted row: row 1 after two servers, row 0 after one.
            EXPECT_EQ(view.currentIndex().row(), static_cast<int>(c.hosts.size()) - 1) << c.what;
        }
        EXPECT_EQ(document.IsModified(), !c.hosts.empty()) << c.what;
        // Cleared by hand, so that the next case is judged by its own paste.
        document.SetModifiedFlag(false);
    }
}

TEST_F(EditingCommandsTest, TwoDeletesComeBackNewestFirstEachAtTheEnd) {
    Add({"a", "b", "c"});
    EXPECT_FALSE(Enabled(EditUndo));
    Select({0});
    frame.RouteCommand(EditClear);
    // Row 0 is a different server now: with a gone, this selects b.
    Select({0});
    frame.RouteCommand(EditClear);
    EXPECT_EQ(RowHosts(), std::vector<std::string>{"c"});
    EXPECT_TRUE(document.IsModified());

    ASSERT_TRUE(frame.RouteCommand(EditUndo));
    EXPECT_EQ(RowHosts(), (std::vector<std::string>{"c", "b"}));
    EXPECT_TRUE(Enabled(EditUndo));
    // The older delete comes back second and is appended again, so a, b, c ends up as c, b, a.
    // Undo does not restore former positions.
    frame.RouteCommand(EditUndo);
    EXPECT_EQ(RowHosts(), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(DocumentHosts(), RowHosts());
    EXPECT_FALSE(Enabled(EditUndo));
}

TEST_F(EditingCommandsTest, TwoDeletedTogetherComeBackTogetherSelectedTheLastFocused) {
    Add({"a", "b", "c", "d"});
    Select({0, 2});
    frame.RouteCommand(EditClear);
    EXPECT_EQ(RowHosts(), (std::vector<std::string>{"b", "d"}));
    // One command makes one undo step, however many rows it removed. Both servers return with a
    // single undo, in their former order, behind b and d.
    frame.RouteCommand(EditUndo);
    EXPECT_EQ(RowHosts(), (std::vector<std::string>{"b", "d", "a", "c"}));
    EXPECT_EQ(view.SelectedRows(), (std::vector<int>{2, 3}));
    EXPECT_EQ(view.currentIndex().row(), 3);
    EXPECT_FALSE(Enabled(EditUndo));
}

TEST_F(EditingCommandsTest, DeleteSelectsTheRowThatTakesTheFocus) {
    Add({"a", "b", "c"});
    Select({1});
    frame.RouteCommand(EditClear);
    EXPECT_EQ(RowHosts(), (std::vector<std::string>{"a", "c"}));
    // Checked before the element access below, which needs a selected row.
    ASSERT_EQ(view.SelectedRows().size(), 1u);
    EXPECT_EQ(view.SelectedRows()[0], view.currentIndex().row());
    EXPECT_EQ(view.SelectedCount(), 1);
}

TEST_F(EditingCommandsTest, CutLeavesNothingToUndo) {
    Add({"a", "b", "c"});
    Select({1});
    frame.RouteCommand(EditClear); // b
    Select({0});
    frame.RouteCommand(EditCut); // a
    EXPECT_EQ(RowHosts(), std::vector<std::string>{"c"});
    EXPECT_EQ(Clipboard(), "QZRD1\r\na\t2683\t\t300\t1\t\t0x00\r\n");
    // Brings back b, the server deleted before the cut, and not a: the cut server lives on in the
    // clipboard alone.
    frame.RouteCommand(EditUndo);
    EXPECT_EQ(RowHosts(), (std::vector<std::string>{"c", "b"}));
    EXPECT_FALSE(Enabled(EditUndo));
}

TEST_F(EditingCommandsTest, CutWhenTheClipboardCannotBeOpenedRemovesNothing) {
    Add({"a", "b"});
    // Stands in for a clipboard that refuses the text. The cut must then keep the rows, which
    // would otherwise be lost, since a cut cannot be undone.
    ui::SetClipboardWriter([](const std::string&) { return false; });
    Select({0, 1});
    frame.RouteCommand(EditCut);
    EXPECT_EQ(RowHosts(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(document.servers.size(), 2u);
    EXPECT_FALSE(document.IsModified());
}

TEST_F(EditingCommandsTest, SelectionCommandsFollowTheSelectedCount) {
    Add({"a", "b"});
    const unsigned needsSelection[] = {Properties, EnableDisable, EditCut, EditCopy, EditClear};
    for (unsigned id : needsSelection) {
        EXPECT_FALSE(Enabled(id)) << id;
    }
    EXPECT_FALSE(Enabled(Browser));
    EXPECT_TRUE(Enabled(NewDevice));
    Select({0});
    for (unsigned id : needsSelection) {
        EXPECT_TRUE(Enabled(id)) << id;
    }
    EXPECT_TRUE(Enabled(Browser));
    Select({0, 1});
    // The browser command needs exactly one selected row; the others accept several.
    EXPECT_FALSE(Enabled(Browser));
}

TEST_F(EditingCommandsTest, CtrlEFollowsTheRowClickedLastAndLeavesTheDocumentUnmodified) {
    Add({{"on", 1}, {"off", 2, "", 300, 1, "", 1}});
    // Enabled one clicked last: both become disabled, the check mark goes off.
    ClickRow(view, 1);
    // The enabled row is touched last, so its state decides for both rows.
    ClickRow(view, 0, Qt::ControlModifier);
    EXPECT_EQ(frame.QueryCommand(EnableDisable).checked, 1);
    TypeKey(&view, Qt::Key_E, Qt::ControlModifier);
    // Both rows get the same new state instead of each being flipped: 0 and 1 become 1 and 1. The
    // second press therefore gives 0 and 0, not the mixed state from the start.
    EXPECT_EQ(view.GetServer(0)->disabled, 1);
    EXPECT_EQ(view.GetServer(1)->disabled, 1);
    EXPECT_EQ(view.GetServer(0)->imageIndex, 2);
    EXPECT_EQ(frame.QueryCommand(EnableDisable).checked, 0);
    // Given again, it reverses the change.
    TypeKey(&view, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(view.GetServer(0)->disabled, 0);
    EXPECT_EQ(view.GetServer(1)->disabled, 0);

    // A disabled one clicked last: both become enabled.
    view.GetServer(1)->disabled = 1;
    // The flag was changed behind the list's back, so the row is rewritten to match.
    view.UpdateServerRow(1);
    ClickRow(view, 0);
    ClickRow(view, 1, Qt::ControlModifier);
    EXPECT_EQ(frame.QueryCommand(EnableDisable).checked, 0);
    frame.RouteCommand(EnableDisable);
    EXPECT_EQ(view.GetServer(0)->disabled, 0);
    EXPECT_EQ(view.GetServer(1)->disabled, 0);
    EXPECT_FALSE(document.IsModified());
}

TEST_F(EditingCommandsTest, NewServerProposesTheFirstHostAndCancelRemovesTheRow) {
    // An empty list proposes the defaults.
    std::string proposed;
    int selectedWhileOpen = -1;
    // Registered before the command, because the command does not return while the dialog is open;
    // the callback runs inside the dialog's event loop.
    dbguitest::WhenModal<QDialog>([&](QDialog* dialog) {
        // The new server already has its row, the last one, while the dialog is open.
        proposed = view.GetServer(view.GetItemCount() - 1)->FormatLine();
        dialog->reject();
    });
    frame.RouteCommand(NewDevice);
    EXPECT_EQ(proposed, "127.0.0.1\t2683\t\t300\t2\t\t0x00");
    // Cancelling takes that provisional row away again.
    EXPECT_EQ(view.GetItemCount(), 0);

    Add({"erster", "zweiter"});
    Select({1});
    dbguitest::WhenModal<QDialog>([&](QDialog* dialog) {
        proposed = view.GetServer(view.GetItemCount() - 1)->host;
        selectedWhileOpen = static_cast<int>(view.SelectedRows().size());
        dialog->reject();
    });
    frame.RouteCommand(NewDevice);
    // The host comes from the first row even though the second was selected.
    EXPECT_EQ(proposed, "erster");
    EXPECT_EQ(selectedWhileOpen, 1);
    EXPECT_EQ(RowHosts(), (std::vector<std::string>{"erster", "zweiter"}));
    // The selection had moved to the provisional row and is not given back to the second row after
    // the cancel.
    EXPECT_TRUE(view.SelectedRows().empty());
    EXPECT_FALSE(document.IsModified());

    // The proposed address with the default port is the first server once more.
    MessageBoxRecorder messages;
    dbguitest::WhenModal<QDialog>([](QDialog* dialog) { dialog->accept(); });
    frame.RouteCommand(NewDevice);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_NE(messages.texts[0].find("erster:2683"), std::string::npos) << messages.texts[0];
    // The duplicate is kept in spite of the warning, at the end of both the document and the list.
    EXPECT_EQ(DocumentHosts(), (std::vector<std::string>{"erster", "zweiter", "erster"}));
    EXPECT_EQ(RowHosts(), DocumentHosts());
    EXPECT_EQ(view.SelectedRows(), std::vector<int>{2});
    EXPECT_TRUE(document.IsModified());
}

TEST_F(EditingCommandsTest, PropertiesOnEnterAndDoubleClickModifyOnlyOnOk) {
    Add({"a", "b"});
    int opened = 0;
    // The callback runs after this helper has returned, so the answer is captured by value. The
    // counter belongs to the test body and may be captured by reference.
    auto answer = [&](bool ok) {
        dbguitest::WhenModal<QDialog>([&opened, ok](QDialog* dialog) {
            ++opened;
            ok ? dialog->accept() : dialog->reject();
        });
    };
    Select({0});
    answer(false);
    TypeKey(&view, Qt::Key_Return);
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(document.IsModified());

    answer(true);
    // The middle of the address cell in the second row, in viewport coordinates as the event needs
    // them.
    const QPoint at = view.visualRect(view.Rows().index(1, 1)).center();
    QMouseEvent press(QEvent::MouseButtonDblClick, QPointF(at),
                      view.viewport()->mapToGlobal(QPointF(at)), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &press);
    EXPECT_EQ(opened, 2);
    EXPECT_TRUE(document.IsModified());

    // Without a selection nothing opens.
    view.DeselectAll();
    // Called directly, because the command itself is disabled when no row is selected.
    view.Editing().OnServerProperties();
    EXPECT_EQ(opened, 2);
}

TEST_F(EditingCommandsTest, PropertiesThatMakeTwoRecordsOfOneServerWarn) {
    Add({{"a", 1}, {"b", 2}});
    Select({1});
    MessageBoxRecorder messages;
    const auto setHost = [](const char* host, const char* port) {
        dbguitest::WhenModal<CServerPropertiesDlg>([host, port](CServerPropertiesDlg* dialog) {
            dialog->HostBox()->setEditText(host);
            dialog->PortBox()->setEditText(port);
            dialog->accept();
        });
    };
    // Differs from the first record in the port: 2 against 1.
    setHost("A", "2");
    frame.RouteCommand(Properties);
    EXPECT_TRUE(messages.texts.empty()) << "another port is another server";
    // Now the port matches too, and A and a count as the same host, since upper and lower case
    // make no difference to the comparison.
    setHost("A", "1");
    frame.RouteCommand(Properties);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_NE(messages.texts[0].find("A:1"), std::string::npos) << messages.texts[0];
    // The pair is kept as the user made it.
    EXPECT_EQ(RowHosts(), (std::vector<std::string>{"a", "A"}));
}

// Separators become a dash, so one comparison covers the texts, their order and the grouping. The
// ampersands marking the access keys stay in the texts.
std::vector<std::string> MenuItems(QMenu& menu) {
    std::vector<std::string> items;
    for (QAction* action : menu.actions()) {
        items.push_back(action->isSeparator() ? "-" : action->text().toStdString());
    }
    return items;
}

TEST_F(EditingCommandsTest, ContextMenuDependsOnlyOnTheSelection) {
    Add({"a", "b"});
    std::unique_ptr<QMenu> menu(view.ContextMenu().CreateContextMenu(&frame));
    EXPECT_EQ(menu->objectName(), "Default");
    EXPECT_EQ(MenuItems(*menu), (std::vector<std::string>{"Alles &markieren", "-", "&Neues Gerät",
                                                          "Löschen &rückgängig"}));
    EXPECT_EQ(menu->defaultAction(), nullptr);
    // Position 3 is the undo entry, the separator counted; nothing has been deleted yet.
    EXPECT_FALSE(menu->actions()[3]->isEnabled());

    Select({1});
    // The first menu is deleted here, once the new one has been created.
    menu.reset(view.ContextMenu().CreateContextMenu(&frame));
    EXPECT_EQ(menu->objectName(), "Device");
    EXPECT_EQ(MenuItems(*menu), (std::vector<std::string>{
                                    "Ereignisdaten e&xportieren...", "Per B&rowser verbinden", "-",
                                    "&Löschen", "Akti&vieren/deaktivieren", "E&igenschaften"}));
    ASSERT_NE(menu->defaultAction(), nullptr);
    EXPECT_EQ(menu->defaultAction()->data().toUInt(), Properties);
    EXPECT_TRUE(menu->defaultAction()->font().bold());
    // Position 4, again with the separator counted, is the enable/disable entry; its check mark
    // shows that the selected server is enabled.
    EXPECT_TRUE(menu->actions()[4]->isChecked());
}

TEST_F(EditingCommandsTest, ContextMenuCommandsTakeTheMenuBarsRoad) {
    Add({"a", "b"});
    Select({0});
    // Opening the menu blocks until it closes, so the choice is queued beforehand and made from
    // the menu's own event loop.
    QTimer::singleShot(0, [] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* action : menu->actions()) {
                if (action->data().toUInt() == EditClear) {
                    action->trigger();
                }
            }
            // Ends the menu's event loop; without it the call below would not return if the entry
            // were not found.
            menu->close();
        }
    });
    view.ContextMenu().OnContextMenu(QPoint(-1, -1));
    // The rows are read after both the posted messages and Qt's events have been handled, so a
    // command still under way has been carried out by then.
    platform::DeliverPostedMessages();
    QApplication::processEvents();
    EXPECT_EQ(RowHosts(), std::vector<std::string>{"b"});
}

TEST_F(EditingCommandsTest, KeyboardMenuOpensAtTheCentreOfTheFocusedRowOrOfTheList) {
    const QRect list = view.viewport()->rect();
    // With no rows the middle of the list is used. QRect::right() is the last column inside, so a
    // span from 0 to 99 gives 49.
    EXPECT_EQ(view.ContextMenu().KeyboardMenuPosition(),
              view.viewport()->mapToGlobal(
                  QPoint((list.left() + list.right()) / 2, (list.top() + list.bottom()) / 2)));
    Add({"a", "b"});
    ClickRow(view, 1);
    // Joins the first and the last cell into a rectangle covering the whole row.
    const QRect row = view.visualRect(view.Rows().index(1, 0))
                          .united(view.visualRect(view.Rows().index(1, column::kStatus)));
    const QPoint position = view.ContextMenu().KeyboardMenuPosition();
    EXPECT_EQ(position, view.viewport()->mapToGlobal(QPoint((row.left() + row.right()) / 2,
                                                            (row.top() + row.bottom()) / 2)));

    QPoint shownAt;
    QTimer::singleShot(0, [&shownAt] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            shownAt = menu->pos();
            menu->close();
        }
    });
    // Carries the position 0, 0, so a menu at the middle of the row shows that the list works out
    // the place itself for the keyboard.
    QContextMenuEvent fromKeyboard(QContextMenuEvent::Keyboard, QPoint(0, 0), QPoint(0, 0));
    QApplication::sendEvent(&view, &fromKeyboard);
    // If no menu had opened, the point would still be 0, 0 and the comparison would fail.
    EXPECT_EQ(shownAt, position);
}

} // namespace
