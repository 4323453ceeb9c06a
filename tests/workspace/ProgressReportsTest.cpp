// The download reports' way from the transfer threads to the lesson window.

#include "workspace/ProgressReports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

ResProgressInfo Report(const std::string& zyid, int percent)
{
    ResProgressInfo report;
    report.zyid = zyid;
    report.percent = percent;
    report.finished = percent >= 100 || percent < 0;
    return report;
}

std::vector<std::string> Describe(const std::vector<ResProgressInfo>& reports)
{
    std::vector<std::string> described;
    for (const ResProgressInfo& report : reports)
        described.push_back(report.zyid + " " + std::to_string(report.percent) + (report.finished ? " last" : ""));
    return described;
}

} // namespace

// Reports of one material merge into its newest until the window takes them, in the order the materials
// first reported; a done or failed report stays, and the transfer that follows it queues behind it.
TEST(ProgressReportQueueTest, ReportsMergeIntoTheMaterialsNewestButALastReportIsNeverMergedAway)
{
    ProgressReportQueue queue;
    EXPECT_TRUE(queue.Add(Report("m1", 10))) << "the first report wakes the window";
    EXPECT_FALSE(queue.Add(Report("m2", 5)));
    EXPECT_FALSE(queue.Add(Report("m1", 20)));
    EXPECT_FALSE(queue.Add(Report("m2", -1)));
    EXPECT_FALSE(queue.Add(Report("m1", 100)));
    EXPECT_FALSE(queue.Add(Report("m1", 0)));
    EXPECT_FALSE(queue.Add(Report("m2", 0)));
    EXPECT_FALSE(queue.Add(Report("m1", 30)));
    EXPECT_EQ((std::vector<std::string>{"m1 100 last", "m2 -1 last", "m1 30", "m2 0"}), Describe(queue.Take()));

    EXPECT_TRUE(Describe(queue.Take()).empty());
    EXPECT_TRUE(queue.Add(Report("m2", 40))) << "a report after the take wakes the window again";
    EXPECT_FALSE(queue.Add(Report("m2", 50)));
    queue.WakeUpFailed();
    EXPECT_TRUE(queue.Add(Report("m2", 60))) << "a wake-up that could not be posted is tried again";
    EXPECT_EQ((std::vector<std::string>{"m2 60"}), Describe(queue.Take()));
}
