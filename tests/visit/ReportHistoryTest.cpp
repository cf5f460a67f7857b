// The visit report's history page: there when the validation log holds runs of the visited
// meter from before the visit, absent otherwise.

#include "visit/ReportHistory.h"
#include "validation/ValidationLog.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QStringList record(const QString& serial, const QString& date, const QString& value,
                   const QString& comments = QStringLiteral(" ")) {
    return {serial, date, "10:00:00", value, "Z-Test PASS ", " 21.3 C", "Ann", "FT-101", comments};
}

visit::VisitState visitOn(const QString& serial, const QDateTime& started, const QString& log) {
    visit::VisitState s;
    s.serial = serial;
    s.started = started;
    visit::ZTestNote z;
    z.logPath = log;
    s.zTests.push_back(z);
    return s;
}

} // namespace

TEST(ReportHistory, APageOnlyWhenTheLogHoldsEarlierRuns) {
    QTemporaryDir dir;
    const QString log = dir.filePath("Z-Test_log.txt");
    const QDateTime visitDay(QDate(2024, 3, 5), QTime(9, 0));
    ASSERT_TRUE(validation::appendRecord(log, record("KR-1", "March 05 2024", "0.42")));
    ASSERT_TRUE(validation::appendRecord(log, record("KR-2", "March 01 2022", "0.10")));

    // Only the visit's own run of KR-1: no page.
    EXPECT_FALSE(visit::visitHistory(visitOn("KR-1", visitDay, log), {log}));
    EXPECT_EQ(visit::visitLogs(visitOn("KR-1", visitDay, log)), QStringList{log});

    // Two earlier runs: a page with all three, newest first, and the trend.
    ASSERT_TRUE(validation::appendRecord(log, record("KR-1", "March 01 2022", "0.10")));
    ASSERT_TRUE(
        validation::appendRecord(log, record("KR-1", "March 02 2023", "0.25", "<b>ok</b>")));
    const auto h = visit::visitHistory(visitOn("KR-1", visitDay, log), {log});
    ASSERT_TRUE(h);
    EXPECT_EQ(h->runs.size(), 3U);
    EXPECT_EQ(h->earlier, 2);
    EXPECT_EQ(h->runs.front().date, QDate(2024, 3, 5));
    EXPECT_EQ(h->trend.kind, validation::Trend::Kind::Drift);
    const QString html = visit::historyPageHtml(*h);
    EXPECT_TRUE(html.contains("page-break-before: always"));
    EXPECT_TRUE(html.contains("3 runs of meter KR-1"));
    EXPECT_TRUE(html.contains("2 of them before this visit"));
    EXPECT_TRUE(html.contains("Drift +0."));
    EXPECT_TRUE(html.indexOf("2024-03-05 10:00:00") < html.indexOf("2022-03-01 10:00:00"));
    EXPECT_TRUE(html.contains("&lt;b&gt;ok&lt;/b&gt;")); // the log's texts stay text
}
