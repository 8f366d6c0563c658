// The main window: toolbar, data-source box, status bar, command states and prompts, the
// stored window size, and the keyboard rules of the list and the data-source box.
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include "modal_dialogs.h"

#include "config/ostrel_doc.h"
#include "platform/profile.h"
#include "recording/recording_session.h"
#include "res/command_ids.h"
#include "test_environment.h"
#include "ui/main_frame.h"
#include "ui/ostrel_view.h"
#include "ui_test_support.h"

using namespace uitest;
using namespace res::cmd;

namespace {

TEST(MainFrame, ToolbarButtonsInOrderWithTheBoxInPlaceOf32780) {
    COstrelDoc document;
    CRecordingSession session;
    CMainFrame frame(document, session, nullptr);
    // 0 = separator, 1 = the data-source box.
    const std::vector<unsigned> expected = {FileNew,
                                            FileOpen,
                                            FileSave,
                                            0,
                                            EditClear,
                                            EditUndo,
                                            0,
                                            NewDevice,
                                            EnableDisable,
                                            Browser,
                                            0,
                                            AppAbout,
                                            0,
                                            1,
                                            LockSelection,
                                            EditDataSource,
                                            Statistics,
                                            Export,
                                            0,
                                            RecordStartStop};
    std::vector<unsigned> shown;
    for (QAction* action : frame.ToolBar()->actions()) {
        if (action->isSeparator()) {
            shown.push_back(0);
        } else if (frame.ToolBar()->widgetForAction(action) == frame.DataSourceBox()) {
            shown.push_back(1);
        } else {
            shown.push_back(action->data().toUInt());
            EXPECT_FALSE(action->icon().isNull()) << action->data().toUInt();
        }
    }
    EXPECT_EQ(shown, expected);
    auto* button =
        qobject_cast<QToolButton*>(frame.ToolBar()->widgetForAction(frame.CommandAction(FileNew)));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->autoRaise());
}

TEST(MainFrame, DataSourceBoxIsEditableSortedAndDisabled) {
    COstrelDoc document;
    CRecordingSession session;
    CMainFrame frame(document, session, nullptr);
    QComboBox* box = frame.DataSourceBox();
    EXPECT_FALSE(box->isEnabled());
    EXPECT_TRUE(box->isEditable());
    EXPECT_EQ(box->width(), 160);
    box->addItem("Zeiterfassung");
    box->addItem("alpha");
    box->addItem("Q&Z RFID Tag Database");
    box->insertItem(0, "beta");
    QStringList items;
    for (int i = 0; i < box->count(); ++i) {
        items << box->itemText(i);
    }
    EXPECT_EQ(items, (QStringList{"alpha", "beta", "Q&Z RFID Tag Database", "Zeiterfassung"}));
    EXPECT_EQ(box->toolTip(), "ODBC-Datenquelle");
    EXPECT_EQ(box->statusTip(), "Name der zu verwendenden ODBC-Datenquelle.");
}

TEST(MainFrame, DataSourceBoxShowsTheBeginningOfALongNameHoweverItWasFilled) {
    COstrelDoc document;
    CRecordingSession session;
    CMainFrame frame(document, session, nullptr);
    ShowActive(frame);
    QComboBox* box = frame.DataSourceBox();
    box->setEnabled(true);
    const QString first = "Aufzeichnung der Tore in Halle 7 bis Halle 12, Spätschicht";
    const QString second = "Betriebsdatenerfassung Wareneingang Nord, Rampe 1 bis 9";
    box->addItems({first, second});
    // At start the box gets the stored name.
    box->setEditText(second);
    box->lineEdit()->setCursorPosition(0);
    const QImage atStart = box->lineEdit()->grab().toImage();

    // Picked from the opened list.
    box->showPopup();
    box->view()->setCurrentIndex(box->model()->index(box->findText(first), 0));
    TypeKey(box->view(), Qt::Key_Return);
    EXPECT_EQ(box->currentText(), first);
    EXPECT_EQ(box->lineEdit()->cursorPosition(), 0);
    // Chosen with the arrow key in the closed box: the same part as at start.
    box->setFocus();
    TypeKey(box, Qt::Key_Down);
    EXPECT_EQ(box->currentText(), second);
    EXPECT_EQ(box->lineEdit()->cursorPosition(), 0);
    box->clearFocus();
    EXPECT_EQ(box->lineEdit()->grab().toImage(), atStart);
}

TEST(MainFrame, RapidMessageTextsEndWithTheLastOneInThePane) {
    COstrelDoc document;
    CRecordingSession session;
    CMainFrame frame(document, session, nullptr);
    auto* message = frame.statusBar()->findChild<QLabel*>("messagePane");
    ASSERT_NE(message, nullptr);
    frame.SetMessageText("Datenbankzugriff...");
    EXPECT_EQ(message->text(), "Datenbankzugriff...") << "the first text shows at once";
    frame.SetMessageText("Bereit");
    frame.SetMessageText("Datenbankzugriff...");
    frame.SetMessageText("Bereit");
    EXPECT_EQ(frame.GetMessageText(), "Bereit");
    for (int i = 0; i < 5 && message->text() != "Bereit"; ++i) {
        QApplication::processEvents();
    }
    EXPECT_EQ(message->text(), "Bereit");
}

TEST(MainFrame, StatusBarPanes) {
    COstrelDoc document;
    CRecordingSession session;
    CMainFrame frame(document, session, nullptr);
    auto* message = frame.statusBar()->findChild<QLabel*>("messagePane");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), "Bereit");
    const char* names[] = {"indicator59137", "indicator59138", "indicator59139"};
    const char* texts[] = {"UF", "NUM", "RF"};
    for (int i = 0; i < 3; ++i) {
        auto* pane = frame.statusBar()->findChild<QLabel*>(names[i]);
        ASSERT_NE(pane, nullptr) << names[i];
        EXPECT_EQ(pane->property("indicatorText").toString(), texts[i]);
        EXPECT_GE(pane->minimumWidth(), pane->fontMetrics().horizontalAdvance(texts[i]));
    }
}

TEST(MainFrame, PromptsInTheStatusBarAndAsTooltips) {
    COstrelDoc document;
    CRecordingSession session;
    CMainFrame frame(document, session, nullptr);
    QAction* record = frame.CommandAction(RecordStartStop);
    EXPECT_EQ(record->statusTip(),
              "Beginnt/beendet das Schreiben von Tag-Ereignissen in die Datenbank.");
    EXPECT_EQ(record->toolTip(), "Aufzeichnung Start/Stop");
    // A prompt without a tooltip part gives only the status-bar text.
    EXPECT_EQ(frame.CommandAction(FitColumns)->statusTip(),
              "Passt die Breite der Tabellenspalten an ihren Inhalt an.");
}

TEST(MainFrame, CommandsWithoutHandlerAreGreyed) {
    COstrelDoc document;
    CRecordingSession session;
    CommandRecorder app({FileNew, FileOpen, FileSave, FileSaveAs});
    CMainFrame frame(document, session, &app);
    // Paste is greyed while the clipboard holds no text.
    QGuiApplication::clipboard()->clear();
    frame.UpdateCommandStates();
    for (unsigned id :
         {Properties, EditCut, EditCopy, EditPaste, EditClear, EditUndo, Browser, AppAbout, Help}) {
        EXPECT_FALSE(frame.CommandAction(id)->isEnabled()) << id;
        EXPECT_FALSE(frame.RouteCommand(id)) << id;
    }
    for (unsigned id : {FileNew, FileSave, NewDevice, EditSelectAll, FitColumns, ViewToolbar,
                        AppExit, RecordStartStop, EditDataSource, OtherDriver, LockSelection,
                        LoginRequired, Statistics, Import}) {
        EXPECT_TRUE(frame.CommandAction(id)->isEnabled()) << id;
    }
    EXPECT_FALSE(frame.CommandAction(Export)->isEnabled()) << "no row is selected";
}

TEST(MainFrame, ToolbarAndStatusBarSwitches) {
    COstrelDoc document;
    CRecordingSession session;
    CMainFrame frame(document, session, nullptr);
    frame.show();
    EXPECT_TRUE(frame.QueryCommand(ViewToolbar).checked);
    EXPECT_TRUE(frame.RouteCommand(ViewToolbar));
    EXPECT_TRUE(frame.ToolBar()->isHidden());
    EXPECT_FALSE(frame.CommandAction(ViewToolbar)->isChecked());
    EXPECT_TRUE(frame.RouteCommand(ViewStatusBar));
    EXPECT_TRUE(frame.statusBar()->isHidden());
    EXPECT_EQ(frame.QueryCommand(ViewStatusBar).checked, 0);
    frame.RouteCommand(ViewToolbar);
    frame.RouteCommand(ViewStatusBar);
    EXPECT_FALSE(frame.ToolBar()->isHidden());
    EXPECT_FALSE(frame.statusBar()->isHidden());
}

class WindowSizeTest : public ::testing::Test {
protected:
    // Cleared before the test, so that no size stored earlier shapes the first window, and again
    // afterwards. By then the windows of the test body are gone and can write nothing more.
    WindowSizeTest() { testenv::ResetSettings(); }
    ~WindowSizeTest() override { testenv::ResetSettings(); }
};

TEST_F(WindowSizeTest, StoredWhenClosedFromTheNormalStateAndUsedNextTime) {
    QSize outer;
    {
        COstrelDoc document;
        CRecordingSession session;
        CMainFrame frame(document, session, nullptr);
        frame.show();
        EXPECT_GT(frame.width(), 100);
        frame.resize(700, 450);
        QApplication::processEvents();
        outer = frame.frameGeometry().size();
        frame.close();
    }
    // The outer size, frame included.
    EXPECT_EQ(platform::GetProfileInt("Window", "SizeX", 0), outer.width());
    EXPECT_EQ(platform::GetProfileInt("Window", "SizeY", 0), outer.height());
    COstrelDoc document;
    CRecordingSession session;
    CMainFrame frame(document, session, nullptr);
    frame.show();
    QApplication::processEvents();
    EXPECT_EQ(frame.frameGeometry().size(), outer);
    EXPECT_EQ(frame.size(), QSize(700, 450));
}

TEST_F(WindowSizeTest, ClosingWhileMinimisedKeepsTheStoredSize) {
    platform::WriteProfileInt("Window", "SizeX", 640);
    platform::WriteProfileInt("Window", "SizeY", 480);
    COstrelDoc document;
    CRecordingSession session;
    CMainFrame frame(document, session, nullptr);
    frame.show();
    frame.resize(900, 700);
    frame.showMinimized();
    QApplication::processEvents();
    ASSERT_TRUE(frame.isMinimized());
    frame.close();
    EXPECT_EQ(platform::GetProfileInt("Window", "SizeX", 0), 640);
    EXPECT_EQ(platform::GetProfileInt("Window", "SizeY", 0), 480);
}

TEST_F(WindowSizeTest, SizeIsWrittenEvenWhenClosingIsCancelled) {
    COstrelDoc document;
    CRecordingSession session;
    CMainFrame frame(document, session, nullptr);
    frame.SetCloseHandler([] { return false; });
    frame.show();
    frame.resize(610, 410);
    QApplication::processEvents();
    EXPECT_FALSE(frame.close());
    EXPECT_TRUE(frame.isVisible());
    EXPECT_EQ(platform::GetProfileInt("Window", "SizeX", 0), frame.frameGeometry().width());
    EXPECT_GE(platform::GetProfileInt("Window", "SizeX", 0), 610);
}

// The keyboard: Tab switches between list and box; keys typed in the box stay there.
class FrameKeysTest : public ::testing::Test {
protected:
    // The members are built in the order of their declaration, so app exists before the frame
    // receives its address. The box has to be enabled here because it starts disabled and a
    // disabled widget cannot take the focus.
    FrameKeysTest() : app({FileNew}) {
        frame.DataSourceBox()->setEnabled(true);
        frame.DataSourceBox()->setEditText("Daten");
        ShowActive(frame);
        view = frame.GetActiveView();
        view->setFocus();
        QApplication::processEvents();
    }

    // Asked anew at each call, so TypeKey(Focus(), ...) sends the key to whichever widget has the
    // focus at that moment.
    QWidget* Focus() const { return QApplication::focusWidget(); }

    COstrelDoc document;
    CRecordingSession session;
    CommandRecorder app;
    CMainFrame frame{document, session, &app};
    COstrelView* view = nullptr;
};

TEST_F(FrameKeysTest, TabMovesTheFocusBetweenListAndBox) {
    ASSERT_EQ(Focus(), view);
    TypeKey(Focus(), Qt::Key_Tab);
    EXPECT_EQ(Focus(), frame.DataSourceBox());
    // Inside the box Tab is an ordinary key of the edit field.
    TypeKey(Focus(), Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(Focus(), frame.DataSourceBox());
    EXPECT_EQ(frame.DataSourceBox()->currentText(), "Daten");
    // Since Tab does not lead out of the box, the way back is tested through the handler itself:
    // called while the box has the focus, it returns it to the list.
    frame.OnSwitchFocus();
    EXPECT_EQ(Focus(), view);
}

TEST_F(FrameKeysTest, AcceleratorsWorkInTheListButNotInTheBox) {
    const std::string copied = "QZRD1\r\ntor1\t2683\t\t300\t1\t\t0x00\r\n";
    document.AddServer(MakeServer("tor1"));
    // With 2 the row comes in selected, so Return, Ctrl+C and Delete below have a server to act on
    // without a click.
    view->AddServerRow(document.servers.back().get(), 2);
    QGuiApplication::clipboard()->clear();
    int dialogs = 0;
    // The callback holds a reference to the local counter, so StopAllWatches() at the end has to
    // run before the counter goes out of scope.
    dbguitest::WhenModal<QDialog>([&dialogs](QDialog* dialog) {
        ++dialogs;
        dialog->reject();
    });
    TypeKey(Focus(), Qt::Key_Return);
    // Offscreen, nothing gives the window back its activation after the dialog.
    ShowActive(frame);
    view->setFocus();
    TypeKey(Focus(), Qt::Key_C, Qt::ControlModifier);
    TypeKey(Focus(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), copied);
    EXPECT_EQ(app.received, std::vector<unsigned>{FileNew});
    TypeKey(Focus(), Qt::Key_Delete);
    EXPECT_EQ(view->GetItemCount(), 0);
    app.received.clear();
    QGuiApplication::clipboard()->clear();
    // The restored row comes back selected. The keys typed in the box below would therefore have a
    // target in the list if they reached it.
    view->Editing().OnUndoDelete();
    ASSERT_EQ(view->SelectedCount(), 1);

    frame.DataSourceBox()->setFocus();
    QLineEdit* edit = frame.DataSourceBox()->lineEdit();
    // With the cursor at the front, Delete takes the D from "Daten" and leaves "aten". The same
    // key removed the row while the list had the focus.
    edit->setCursorPosition(0);
    TypeKey(Focus(), Qt::Key_Delete);
    EXPECT_EQ(edit->text(), "aten");
    edit->selectAll();
    TypeKey(Focus(), Qt::Key_C, Qt::ControlModifier);
    TypeKey(Focus(), Qt::Key_Return);
    TypeKey(Focus(), Qt::Key_N, Qt::ControlModifier);
    TypeKey(Focus(), Qt::Key_F1);
    // Ctrl+N reached the application from the list but must not do so from the box. Likewise
    // Return opens no second dialog, and the row survives the Delete typed in the field.
    EXPECT_TRUE(app.received.empty());
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(view->GetItemCount(), 1);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "aten") << "the box's own copy";
    EXPECT_EQ(frame.DataSourceBox()->count(), 0) << "typed text is not added as an entry";
    EXPECT_EQ(Focus(), frame.DataSourceBox());
    dbguitest::StopAllWatches();
}

TEST_F(FrameKeysTest, LeavingTheBoxPutsTheFocusOnTheList) {
    frame.DataSourceBox()->setFocus();
    ASSERT_EQ(Focus(), frame.DataSourceBox());
    // A third widget, owned by the frame, asks for the focus. The list still ends up with it, but
    // only after events have been processed, so checking straight after setFocus() would be too
    // early.
    auto* other = new QLineEdit(&frame);
    frame.statusBar()->addWidget(other);
    other->show();
    other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(Focus(), view);

    // Disabling the box while it has the focus (the selection gets locked) too.
    frame.DataSourceBox()->setFocus();
    frame.DataSourceBox()->setEnabled(false);
    QApplication::processEvents();
    EXPECT_EQ(Focus(), view);
}

} // namespace
