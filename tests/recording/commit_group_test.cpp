// When what waits in the journal is stored: at once without grouping; with it once the
// group its first entry began is due or large; a backlog due at once but left to the
// ticks; and how much one drain takes.
#include <gtest/gtest.h>

#include <chrono>
#include <limits>

#include "recording/commit_group.h"

using recording::CCommitGroup;
using std::chrono::milliseconds;

namespace {

const CCommitGroup::Clock::time_point kStart{std::chrono::hours(1)};
constexpr std::size_t kAll = std::numeric_limits<std::size_t>::max();

TEST(CommitGroup, WithoutGroupingEveryEntryIsStoredAtOnce) {
    CCommitGroup group;
    group.Begin(0);
    group.Appended(kStart, 1, true);
    EXPECT_TRUE(group.StoreAtOnce(kStart, 1));
    EXPECT_TRUE(group.DueBy(kStart, 1));
    EXPECT_FALSE(group.DueBy(kStart, 0));
    EXPECT_EQ(group.DrainLimit(1, false), kAll);
}

TEST(CommitGroup, AGroupIsDueWhenItsFirstEntryIsOldEnoughOrItIsLarge) {
    CCommitGroup group;
    group.Begin(500);
    group.Appended(kStart, 1, true);
    // A later entry does not move the group's end.
    group.Appended(kStart + milliseconds(300), 2, false);
    const struct {
        milliseconds at;
        bool due;
    } cases[] = {
        {milliseconds(0), false},
        {milliseconds(499), false},
        {milliseconds(500), true},
        {milliseconds(900), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(group.DueBy(kStart + c.at, 2), c.due) << c.at.count();
        EXPECT_EQ(group.StoreAtOnce(kStart + c.at, 2), c.due) << c.at.count();
    }
    // The group is what waits now, but at the stop everything.
    EXPECT_EQ(group.DrainLimit(2, false), 2u);
    EXPECT_EQ(group.DrainLimit(2, true), kAll);

    // A group of kMaxRows is due at once, also for the ticks after it.
    group.Appended(kStart + milliseconds(10), CCommitGroup::kMaxRows, true);
    EXPECT_TRUE(group.StoreAtOnce(kStart + milliseconds(10), CCommitGroup::kMaxRows));
    EXPECT_TRUE(group.DueBy(kStart + milliseconds(10), CCommitGroup::kMaxRows - 1));
}

TEST(CommitGroup, ABacklogIsDueAtOnceButLeftToTheTicksUntilTheJournalIsEmpty) {
    CCommitGroup group;
    group.Begin(500);
    // What an earlier run left is due at once.
    EXPECT_TRUE(group.DueBy(kStart, 3));
    group.MarkBacklog();
    group.Appended(kStart, 4, false);
    EXPECT_FALSE(group.StoreAtOnce(kStart + milliseconds(600), 4));
    EXPECT_EQ(group.DrainLimit(4, false), kAll);
    group.Drained(1);
    EXPECT_TRUE(group.Backlog());
    group.Drained(0);
    EXPECT_FALSE(group.Backlog());
    EXPECT_EQ(group.DrainLimit(4, false), 4u);

    // Also without grouping the backlog is the ticks' work.
    group.Begin(0);
    group.MarkBacklog();
    EXPECT_FALSE(group.StoreAtOnce(kStart, 1));
    EXPECT_TRUE(group.DueBy(kStart, 1));
    group.Begin(0);
    EXPECT_FALSE(group.Backlog());
}

} // namespace
