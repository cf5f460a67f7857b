// The service visit without a meter: what counts as a changed setting, the state file, and the
// check of a folder's files against the digests the visit recorded.

#include "config/MeterConfig.h"
#include "visit/Changes.h"
#include "visit/VisitFiles.h"
#include "visit/VisitState.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

config::MeterConfig meterWith(std::vector<config::SettingValue> settings) {
    config::MeterConfig c;
    c.model = QStringLiteral("KR420");
    c.flowUnit = QStringLiteral("SCFM");
    c.temperatureUnit = QStringLiteral("Deg F");
    c.pressureUnit = QStringLiteral("PSIA");
    c.settings = std::move(settings);
    return c;
}

QString rowsText(const std::vector<visit::ChangeRow>& rows) {
    QStringList lines;
    for (const visit::ChangeRow& r : rows) {
        lines << QStringLiteral("%1:%2 %3>%4 %5")
                     .arg(r.parameter)
                     .arg(r.found, r.foundUnit, r.left, r.leftUnit)
                     .trimmed();
    }
    return lines.join(u'|');
}

} // namespace

TEST(VisitChanges, OnlyValuesThatDifferWithTheirUnits) {
    // Flow code 0 (SCFM), temperature code 0 (Deg F).
    const config::MeterConfig found =
        meterWith({{22, "0"}, {38, "0"}, {102, "100.0"}, {104, "150"}, {29, "0.5"}, {186, "10.0"}});
    struct Case {
        const char* what;
        std::vector<config::SettingValue> left;
        const char* rows;
    };
    const Case cases[] = {
        {"nothing changed; a number written otherwise is the same value",
         {{22, "0"}, {38, "0"}, {102, "100"}, {104, "150.000"}, {29, "0.5"}, {186, "10"}},
         ""},
        {"one value, in its unit",
         {{22, "0"}, {38, "0"}, {102, "120"}, {104, "150"}, {29, "0.5"}, {186, "10.0"}},
         "102:100.0 SCFM>120 SCFM"},
        {"a mix component under the other firmware's numbers is the same setting",
         {{22, "0"}, {38, "0"}, {102, "100"}, {104, "150"}, {29, "0.5"}, {498, "10.0"}},
         ""},
        {"a setting the meter no longer has, and one it has now",
         {{22, "0"}, {38, "0"}, {102, "100"}, {104, "150"}, {186, "10.0"}, {419, "5"}},
         "29:0.5 SCFM>|419: >5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rowsText(visit::changedSettings(found, meterWith(c.left))), QString(c.rows))
            << c.what;
    }
}

TEST(VisitChanges, ThePasswordIsNeverInTheChanges) {
    // The configuration files keep nothing of it: the changes neither show nor guess it.
    const config::MeterConfig found = meterWith({{102, "100"}});
    const QByteArray json = config::toJson(found);
    EXPECT_FALSE(json.contains("password"));
    const auto rows = visit::changedSettings(found, meterWith({{102, "120"}}));
    EXPECT_FALSE(visit::changesCsv(rows).contains("Meter password"));
    EXPECT_EQ(rows.size(), 1u);
}

TEST(VisitState, RoundTripAndRefusedFiles) {
    visit::VisitState s;
    s.model = "KR420";
    s.serial = "KR-1";
    s.technician = "Ann, \"the\" tech";
    s.started = QDateTime(QDate(2024, 3, 5), QTime(14, 7), QTimeZone(3600));
    s.stage = visit::Stage::Left;
    s.files = {{"as-found.json", "ab12", 10}, {"trace.txt", {}, 0}};
    s.zTests.push_back({s.started, true, true, "PASS", "0.42", "05/03/2024", "14:10", "PASS", "l"});
    QString error;
    const auto back = visit::fromJson(visit::toJson(s), error);
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(back->technician, s.technician);
    EXPECT_EQ(back->started, s.started);
    EXPECT_EQ(back->stage, visit::Stage::Left);
    ASSERT_EQ(back->files.size(), 2u);
    EXPECT_EQ(back->files.at(0).sha256, "ab12");
    ASSERT_EQ(back->zTests.size(), 1u);
    EXPECT_EQ(back->zTests.at(0).verdict, "PASS");

    // A state file names only files of its own folder, and says what it is.
    for (const QByteArray& bad :
         {visit::toJson(s).replace("as-found.json", "../../etc/passwd"),
          visit::toJson(s).replace("as-found.json", "/tmp/x"), visit::toJson(s).left(100),
          visit::toJson(s).replace("\"stage\": \"as left\"", "\"stage\": \"later\"")}) {
        error.clear();
        EXPECT_FALSE(visit::fromJson(bad, error)) << bad.toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(VisitState, TraceStopIsKeptAndOlderStateFilesReadWithoutIt) {
    visit::VisitState s;
    s.serial = "KR-1";
    s.started = QDateTime(QDate(2024, 3, 5), QTime(14, 7), QTimeZone(3600));
    QString error;
    // Written before the trace could stop, and by the visits of older versions: no such field.
    const QByteArray older = visit::toJson(s);
    EXPECT_FALSE(older.contains("traceStopped"));
    const auto plain = visit::fromJson(older, error);
    ASSERT_TRUE(plain) << error.toStdString();
    EXPECT_FALSE(plain->traceStopped);

    s.traceStopped = visit::TraceStop{s.started.addSecs(125), "No space left on device"};
    const auto back = visit::fromJson(visit::toJson(s), error);
    ASSERT_TRUE(back) << error.toStdString();
    ASSERT_TRUE(back->traceStopped);
    EXPECT_EQ(back->traceStopped->time, s.traceStopped->time);
    EXPECT_EQ(back->traceStopped->error, "No space left on device");
}

TEST(VisitState, EveryNameItGivesIsAPlainFileOfTheFolder) {
    // The copies of certificates and workbooks are names of the folder too; their sources are
    // only notes of where they were made.
    struct Case {
        const char* what;
        const char* file; // an entry of the files list
        const char* copy; // a workbook's copy
        bool refused;
    };
    const Case cases[] = {
        {"plain names", "day-log.xlsx", "day-log.xlsx", false},
        {"a copy not made", "as-found.json", "", false},
        {"a copy up the tree", "as-found.json", "../victim.txt", true},
        {"an absolute copy", "as-found.json", "/tmp/victim.txt", true},
        {"a copy in a sub-folder", "as-found.json", "sub/x.pdf", true},
        {"a Windows separator", "..\\victim.txt", "", true},
        {"the parent itself", "..", "", true},
        {"a hidden file", ".profile", "", true},
        {"a copy over the visit's own file", "as-found.json", "as-found.json", true},
        {"the state file among the files", "visit.json", "", true},
        {"the sums among the files", "SHA256SUMS", "", true},
    };
    for (const Case& c : cases) {
        visit::VisitState s;
        s.serial = "KR-1";
        s.started = QDateTime::currentDateTime();
        s.files = {{QString::fromUtf8(c.file), "ab", 2}};
        s.workbooks = {{s.started, "/home/ann/day-log.xlsx", QString::fromUtf8(c.copy)}};
        QString error;
        const auto back = visit::fromJson(visit::toJson(s), error);
        EXPECT_EQ(!back, c.refused) << c.what;
        if (c.refused) {
            // The name is given, so the technician finds what was edited.
            const QString named = QString::fromUtf8(*c.copy != 0 ? c.copy : c.file);
            EXPECT_TRUE(error.contains(named)) << c.what << ": " << error.toStdString();
        }
    }
}

TEST(VisitFiles, CheckNamesMissingAndAlteredFiles) {
    QTemporaryDir dir;
    const QString folder = dir.path();
    visit::VisitState s;
    for (const char* name : {"a.json", "b.csv", "c.csv"}) {
        const auto entry = visit::writeFolderFile(folder, name, QByteArray("data of ") + name);
        ASSERT_TRUE(entry);
        EXPECT_EQ(*visit::fileSha256(QDir(folder).filePath(name)), entry->sha256);
        visit::setFile(s, *entry);
    }
    visit::setFile(s, {"trace.txt", {}, 0}); // still growing: only its presence is checked
    ASSERT_TRUE(visit::writeFolderFile(folder, "trace.txt", "R 0"));
    ASSERT_TRUE(visit::writeState(folder, s));
    EXPECT_TRUE(visit::checkFiles(folder, s).problems.isEmpty());

    QFile::remove(QDir(folder).filePath("b.csv"));
    QFile c(QDir(folder).filePath("c.csv"));
    ASSERT_TRUE(c.open(QIODevice::Append));
    c.write("x");
    c.close();
    const visit::FolderCheck check = visit::checkFiles(folder, s);
    ASSERT_EQ(check.problems.size(), 2);
    EXPECT_TRUE(check.problems.at(0).startsWith("b.csv is missing"));
    EXPECT_TRUE(check.problems.at(1).startsWith("c.csv is damaged"));
    // What is there is listed as it is now, the state file last.
    ASSERT_EQ(check.files.size(), 3u);
    EXPECT_EQ(check.files.back().name, "visit.json");

    // A copy never takes a name already in the folder.
    EXPECT_EQ(visit::copyIntoFolder(folder, QDir(folder).filePath("a.json")), QString("a-2.json"));
    // Nor a name the visit writes later.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(visit::writeFolderFile(elsewhere.path(), "report.pdf", "a certificate"));
    EXPECT_EQ(visit::copyIntoFolder(folder, QDir(elsewhere.path()).filePath("report.pdf")),
              QString("report-2.pdf"));
}
