// How long the loop waits for a drain it handed over: the whole budget at first, less
// once it is spent and refilled with half the time that passes, never beyond its size,
// and not at all once the database's single rows are slow on their running mean.
#include <gtest/gtest.h>

#include <chrono>

#include "recording/wait_budget.h"

using recording::CWaitBudget;
using std::chrono::milliseconds;

namespace {

const CWaitBudget::Clock::time_point kStart{std::chrono::hours(1)};

TEST(WaitBudget, SpentWaitsRefillWithHalfThePassingTime) {
    // Each step: when the drain is handed over (from the start), how long the loop then
    // waits, and how long it may wait.
    const struct {
        milliseconds at;
        milliseconds waited;
        milliseconds wait;
    } steps[] = {
        {milliseconds(0), milliseconds(30), milliseconds(51)},
        // 20 left, nothing refilled in the 30 waited.
        {milliseconds(30), milliseconds(20), milliseconds(21)},
        // Spent: no wait, however often asked at once.
        {milliseconds(50), milliseconds(0), milliseconds(0)},
        {milliseconds(50), milliseconds(0), milliseconds(0)},
        // 40 later: 20 refilled.
        {milliseconds(90), milliseconds(0), milliseconds(21)},
        // An hour idle refills no more than the budget.
        {milliseconds(3600000), milliseconds(0), milliseconds(51)},
    };
    CWaitBudget budget;
    budget.Reset(kStart);
    for (const auto& step : steps) {
        EXPECT_EQ(budget.WaitNow(kStart + step.at), step.wait) << step.at.count();
        budget.Waited(step.waited);
    }
    EXPECT_LE(budget.Left(), CWaitBudget::kBudget);
}

TEST(WaitBudget, OneSlowCommitKeepsTheWaitingADatabaseThatStaysSlowEndsIt) {
    CWaitBudget budget;
    budget.Reset(kStart);
    budget.NoteSingleRow(milliseconds(100));
    EXPECT_GT(budget.WaitNow(kStart), milliseconds(0));
    budget.NoteSingleRow(milliseconds(100));
    EXPECT_EQ(budget.WaitNow(kStart), milliseconds(0));
    // Quick rows bring it back below kQuickStore.
    for (int row = 0; row < 10; ++row) {
        budget.NoteSingleRow(milliseconds(1));
    }
    EXPECT_LE(budget.SingleRowMean(), CWaitBudget::kQuickStore);
    EXPECT_GT(budget.WaitNow(kStart), milliseconds(0));
    // A new run forgets the slow database.
    budget.NoteSingleRow(milliseconds(500));
    budget.Reset(kStart);
    EXPECT_EQ(budget.WaitNow(kStart), milliseconds(51));
}

} // namespace
