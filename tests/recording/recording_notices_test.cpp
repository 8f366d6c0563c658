// What the recording tells the user and how often: the database's status text for each
// state, passed on only when it or its count changes; the messages shown once per run;
// one posted dialog that later failures join; and the reasons a journal cannot be written.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "recording/recording_notices.h"
#include "res/strings.h"

using recording::CRecordingNotices;
using recording::DatabaseState;

namespace {

TEST(RecordingNotices, EachStateHasItsTextAndAllIsWellHasNone) {
    const struct {
        DatabaseState state;
        int waiting;
        unsigned stringId;
    } cases[] = {
        {DatabaseState::Storing, 0, 0},
        {DatabaseState::Storing, 3, res::str::DatabaseCatchingUp},
        {DatabaseState::Held, 0, 0},
        {DatabaseState::Held, 3, res::str::EventsWaitForRestart},
        {DatabaseState::Reconnecting, 0, res::str::DatabaseUnreachable},
        {DatabaseState::Retrying, 0, res::str::DatabaseRefusing},
        {DatabaseState::NotAnswering, 0, res::str::DatabaseNotAnswering},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CRecordingNotices::StateText(c.state, c.waiting), c.stringId)
            << static_cast<int>(c.state) << " " << c.waiting;
    }
}

TEST(RecordingNotices, AStateTextIsPassedOnOnlyWhenItOrItsCountChanges) {
    // Each step: the state and waiting events reported, and what is passed on (-1: nothing).
    const struct {
        DatabaseState state;
        int waiting;
        long passed;
    } steps[] = {
        {DatabaseState::Storing, 0, -1}, // all is well: nothing to tell at the start
        {DatabaseState::Held, 1, res::str::EventsWaitForRestart},
        {DatabaseState::Reconnecting, 5, res::str::DatabaseUnreachable},
        {DatabaseState::Reconnecting, 5, -1},
        {DatabaseState::Reconnecting, 6, res::str::DatabaseUnreachable},
        {DatabaseState::Storing, 6, res::str::DatabaseCatchingUp},
        {DatabaseState::Storing, 0, 0},
        {DatabaseState::Held, 0, -1}, // no text either
    };
    CRecordingNotices notices;
    notices.Begin();
    notices.ForgetShownState();
    for (const auto& step : steps) {
        unsigned stringId = 99;
        const bool passed = notices.StateChanged(step.state, step.waiting, stringId);
        EXPECT_EQ(passed ? static_cast<long>(stringId) : -1L, step.passed)
            << static_cast<int>(step.state) << " " << step.waiting;
    }
    // At the end of the run a shown text is taken back once; none shown, nothing.
    EXPECT_FALSE(notices.TakeShownState());
    unsigned stringId = 0;
    notices.StateChanged(DatabaseState::Retrying, 1, stringId);
    EXPECT_TRUE(notices.TakeShownState());
    EXPECT_FALSE(notices.TakeShownState());
}

TEST(RecordingNotices, MessagesShownOncePerRunComeAgainInTheNextRun) {
    CRecordingNotices notices;
    notices.Begin();
    EXPECT_FALSE(notices.TakeJournalFailure());
    notices.JournalFailed();
    EXPECT_TRUE(notices.TakeJournalFailure());
    notices.JournalFailed();
    EXPECT_FALSE(notices.TakeJournalFailure());
    EXPECT_TRUE(notices.FirstFindings());
    EXPECT_FALSE(notices.FirstFindings());
    EXPECT_TRUE(notices.FirstRejection());
    EXPECT_FALSE(notices.FirstRejection());

    notices.Begin();
    // A failure before the new run began is forgotten with it.
    EXPECT_FALSE(notices.TakeJournalFailure());
    notices.JournalFailed();
    EXPECT_TRUE(notices.TakeJournalFailure());
    EXPECT_TRUE(notices.FirstFindings());
    EXPECT_TRUE(notices.FirstRejection());
}

TEST(RecordingNotices, APostedDialogTakesTheFirstFailureAndWarningsComeInOrder) {
    CRecordingNotices notices;
    EXPECT_TRUE(notices.PostStatementFailure("first"));
    EXPECT_FALSE(notices.PostStatementFailure("second"));
    EXPECT_EQ(notices.TakeStatementFailure(), "first");
    EXPECT_TRUE(notices.PostStatementFailure("third"));
    EXPECT_EQ(notices.TakeStatementFailure(), "third");

    notices.Queue("a");
    notices.Queue("b");
    std::vector<std::string> shown;
    for (std::string text; notices.Next(text);) {
        shown.push_back(text);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"a", "b"}));
}

TEST(RecordingNotices, AJournalFailureNamesTheFolderAndTheReason) {
    const struct {
        int error;
        unsigned reason;
    } cases[] = {
        {ENOSPC, res::str::JournalDiskFull},     {EDQUOT, res::str::JournalDiskFull},
        {EACCES, res::str::JournalNoPermission}, {EROFS, res::str::JournalNoPermission},
        {ENOENT, res::str::JournalNoFolder},     {ENOTDIR, res::str::JournalNoFolder},
    };
    for (const auto& c : cases) {
        const std::string text = CRecordingNotices::JournalFailureText("/j/folder", c.error);
        EXPECT_NE(text.find("/j/folder\n" + res::LoadStr(c.reason)), std::string::npos)
            << c.error << ": " << text;
    }
    // Any other error by its number.
    const std::string other = CRecordingNotices::JournalFailureText("/j/folder", EIO);
    EXPECT_NE(other.find(std::to_string(EIO)), std::string::npos) << other;
    EXPECT_EQ(other.find("%d"), std::string::npos) << other;
}

} // namespace
