// The shutdown that a termination signal runs, on the application object: recording
// stops, settings are written, no question is asked, a modified configuration stays
// unsaved.
#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/ostrel_app.h"
#include "link/device_recorder.h"
#include "odbc_test_sources.h"
#include "platform/message_box.h"
#include "platform/messages.h"
#include "platform/profile.h"
#include "test_environment.h"
#include "ui/main_frame.h"

namespace {

class TerminationTest : public ::testing::Test {
protected:
    void SetUp() override {
        testenv::ResetSettings();
        previous = platform::SetMessageBoxHandler([this](unsigned, const std::string& text) {
            questions.push_back(text);
            return platform::IDYES;
        });
    }
    void TearDown() override {
        platform::SetMessageBoxHandler(previous);
        // The shutdown refused every later modal loop; a main loop that starts and ends
        // lets the next test open dialogs again.
        QTimer::singleShot(0, [] { QCoreApplication::quit(); });
        QApplication::exec();
    }

    std::vector<std::string> questions;
    platform::MessageBoxHandler previous;
};

TEST_F(TerminationTest, StopsRecordingWritesSettingsAndLeavesTheModifiedFileUnsaved) {
    const std::string dataSource = dbtest::AddSqliteDataSource("term");
    platform::WriteProfileString("Settings", "DataSource", dataSource);
    const std::string path = testenv::MakeTempDir("term") + "/halle.ini";
    const std::string original = "QZRD1\r\n127.0.0.1\t1\t\t300\t2\tTor\t0x00\r\n";
    testenv::WriteFile(path, original);

    COstrelApp app;
    ASSERT_TRUE(app.InitInstance({"-R", path}));
    platform::DeliverPostedMessages();
    ASSERT_EQ(app.RecordingFlag(), 1);
    app.Document().servers[0]->comment = "geändert";
    app.Document().SetModifiedFlag(true);

    app.EndOnTerminationSignal();
    EXPECT_EQ(app.RecordingFlag(), 0);
    EXPECT_EQ(recorderList, nullptr);
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(testenv::ReadFile(path), original);
    EXPECT_EQ(platform::GetProfileString("Settings", "DataSource", ""), dataSource);
    EXPECT_EQ(platform::GetProfileString("Settings", "UserName", "none"), "");
    app.ExitInstance();
}

} // namespace
