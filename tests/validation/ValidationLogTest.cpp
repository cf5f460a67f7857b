// The validation log's file format, scramble, viewer columns, and the Z-Test's verdicts and
// record texts.

#include "validation/ValidationLog.h"
#include "validation/ZTest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace validation;

namespace {

// An unreadable file gives empty bytes, which then fail the comparisons that follow.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The verdict's trailing space matches what judgeZTest produces, and the " " comment is what
// recordedEntry writes for an empty entry.
QStringList record(const QString& serial, const QString& verdict = "Z-Test PASS ") {
    return {serial,    "March 05 2024", "14:07:31", "0.42", verdict,
            " 21.3 C", "QA team",       "TI-204",   " "};
}

} // namespace

TEST(ZTestVerdict, ValueAgainstLimitWarningAndSensorFailure) {
    struct Case {
        double value;
        double limit;
        bool sensorFailure;
        const char* result;
        const char* verdict;
    };
    // With limit 2, 0.8 still passes while 0.81 warns, and -2.0 fails. Whole numbers print as "0."
    // or "-2." with nothing after the point, and the sensor-failure verdict carries two spaces.
    const Case cases[] = {
        {0.8, 2, false, "Z-Test Pass (0.8)", "Z-Test PASS "},
        {0.81, 2, false, "Z-Test Warning (0.81)", "Z-Test WARNING "},
        {-2.0, 2, false, "Z-Test Fail (-2.)", "Z-Test FAIL "},
        {0, 0, false, "Z-Test Fail (0.)", "Z-Test FAIL "}, // no limit read: a fail
        {0, 2, false, "Z-Test Pass (0.)", "Z-Test PASS "},
        {0.1, 2, true, "Z-Test FAIL  (Sensor failure)", "Z-Test FAIL  "},
    };
    for (const Case& c : cases) {
        const Verdict v = judgeZTest(c.value, c.limit, c.sensorFailure, ".");
        EXPECT_EQ(v.result.toStdString(), c.result) << c.value;
        EXPECT_EQ(v.verdict.toStdString(), c.verdict) << c.value;
    }
    // The decimal separator is the fourth argument, and the value is rounded to two decimals:
    // -1.456 becomes "-1,46".
    EXPECT_EQ(judgeZTest(-1.456, 1, false, ",").result, "Z-Test Fail (-1,46)");
}

TEST(ZTestVerdict, OnlyWhatTheMeterSaidIsJudged) {
    struct Case {
        ZTestReadings readings;
        const char* result;
        const char* verdict; // empty: nothing to record
    };
    // Readings are value, status and limit. Each missing one yields its own "not completed" text
    // and an empty verdict, and that run is not logged.
    const Case cases[] = {
        {{0.42, 0, 2.0}, "Z-Test Pass (0.42)", "Z-Test PASS "},
        {{std::nullopt, 0, 2.0}, "Z-Test not completed (no value read), not recorded", ""},
        {{std::nullopt, 32, 2.0}, "Z-Test not completed (no value read), not recorded", ""},
        {{0.42, std::nullopt, 2.0}, "Z-Test not completed (no status read), not recorded", ""},
        {{0.42, 0, std::nullopt}, "Z-Test not completed (no limit read), not recorded", ""},
        // A sensor failure needs no limit.
        {{0.42, 4096 | 32, std::nullopt}, "Z-Test FAIL  (Sensor failure)", "Z-Test FAIL  "},
    };
    for (const Case& c : cases) {
        const Verdict v = judgeRun(c.readings, ".");
        EXPECT_EQ(v.result.toStdString(), c.result);
        EXPECT_EQ(v.verdict.toStdString(), c.verdict);
        // judged() must be true exactly when a verdict string was produced; *c.verdict != 0 tests
        // whether the C string is non-empty.
        EXPECT_EQ(v.judged(), *c.verdict != 0);
    }
}

TEST(ZTestTexts, TimeTemperatureDateAndWrites) {
    // Values are zero-padded to three digits, and longer numbers are shown whole.
    EXPECT_EQ(timeRemainingText(7).toStdString(), "007 s");
    EXPECT_EQ(timeRemainingText(1500), "1500 s");
    EXPECT_EQ(timeRemainingText(0), "000 s");

    // The text after "R 12 " is rounded to one decimal with a leading space; unit reply 1 gives C
    // and 0 gives F.
    EXPECT_EQ(temperatureText("R 12 21.347", "R 38 1"), " 21.3 C");
    EXPECT_EQ(temperatureText("R 12 21.347", "R 38 0"), " 21.3 F");
    // What the meter did not give is "----", never a unit of our own.
    const struct {
        const char* temperature;
        const char* unit;
        const char* text;
    } unread[] = {
        {"R 12 21.347", "", " 21.3 ----"},         // unit not answered
        {"R 12 21.347", "R 38 NaN", " 21.3 ----"}, // unit NaN
        {"R 12 21.347", "R 38 x", " 21.3 ----"},   // unit no number
        {"", "R 38 1", "----"},                    // temperature not answered
        {"R 12 NaN", "R 38 1", "----"},
        {"R 12 ", "R 38 0", "----"},
        {"", "", "----"},
    };
    for (const auto& c : unread) {
        EXPECT_EQ(temperatureText(c.temperature, c.unit).toStdString(), c.text)
            << c.temperature << " / " << c.unit;
    }

    const QDateTime end(QDate(2031, 3, 5), QTime(14, 7, 31));
    // Writes go to 257 to 262, separate from the 251 to 256 that are read. The year is taken
    // modulo 100 (2031 becomes 31), and each command ends in "\r".
    EXPECT_EQ(dateTimeWrites(end), QStringList({"S 257 31\r", "S 258 3\r", "S 259 5\r",
                                                "S 260 14\r", "S 261 7\r", "S 262 31\r"}));
    // The day is zero-padded, and the time is always two digits per part.
    EXPECT_EQ(recordDate(end, QLocale(QLocale::English)), "March 05 2031");
    EXPECT_EQ(recordTime(end), "14:07:31");
    EXPECT_EQ(recordTime(QDateTime(QDate(2031, 1, 1), QTime(9, 5, 0))), "09:05:00");
    EXPECT_EQ(recordedEntry(""), " ");
    EXPECT_EQ(recordedEntry("QA"), "QA");

    double n = -1;
    // The prefix "R nnn " is six characters, so a reply of six characters or fewer has no value,
    // and n is left unchanged.
    EXPECT_FALSE(replyNumber("R 268", n));
    EXPECT_FALSE(replyNumber("R 268 ", n)); // six characters: no value
    EXPECT_EQ(n, -1);
    EXPECT_TRUE(replyNumber("R 268 45", n));
    EXPECT_EQ(n, 45);
    // A value the meter could not give is no value, not 0.
    EXPECT_FALSE(replyNumber("R 266 NaN", n));
    EXPECT_FALSE(replyNumber("R 266  ", n));
    EXPECT_EQ(n, 45);
    // A leading sign and a missing integer part are accepted: "-.5" becomes -0.5.
    EXPECT_TRUE(replyNumber("R 266 -.5", n));
    EXPECT_EQ(n, -0.5);
}

TEST(ValidationLog, ScrambleRoundTripsAndKeepsWhatItDoesNotSubstitute) {
    const QString text =
        QStringLiteral("A6049\tMarch 05 2024\t\"quoted\" caf\u00e9 \u20ac 100%~\r\n");
    const QString scrambled = scramble(text);
    EXPECT_EQ(unscramble(scrambled), text);
    EXPECT_NE(scrambled, text);
    // The text is substituted character for character, so the length is kept and unscramble
    // restores it exactly.
    EXPECT_EQ(scrambled.size(), text.size());
    for (const QChar kept : {QChar(u' '), QChar(u'\t'), QChar(u'"'), QChar(u'\u00e9'),
                             QChar(u'\u20ac'), QChar(u'\r'), QChar(u'\n')}) {
        EXPECT_EQ(scramble(QString(kept)), QString(kept));
    }
    // Every other printable character is moved, and two never land on the same one.
    QString all;
    // Characters 33 to 126, except the double quote, which scramble keeps as it is.
    for (char16_t c = 33; c < 127; ++c) {
        if (c != u'"') {
            all += QChar(c);
        }
    }
    const QString moved = scramble(all);
    EXPECT_EQ(unscramble(moved), all);
    QString sorted = moved;
    std::sort(sorted.begin(), sorted.end());
    // all is in ascending order, so sorting the scrambled text back to it proves the moved
    // characters form a permutation of the same set.
    EXPECT_EQ(sorted, all);
}

TEST(ValidationLog, NewLogHasTheHeaderThenOneLinePerRecordInWindows1252) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Z-Test_log.txt");
    ASSERT_TRUE(appendRecord(path, record("A6049")));
    const QByteArray first = fileBytes(path);
    ASSERT_TRUE(appendRecord(path, record("B\u00e9\u20ac")));
    const QByteArray both = fileBytes(path);
    // Appending only adds bytes after what is already there.
    EXPECT_TRUE(both.startsWith(first)); // earlier records are never rewritten

    // Every line ends in CRLF, so splitting on '\n' leaves a trailing '\r' on each line and an
    // empty last piece.
    const QList<QByteArray> lines = both.split('\n');
    ASSERT_EQ(lines.size(), 6); // header, two empty lines, two records, nothing after the last
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(lines.at(i).endsWith('\r')) << i;
    }
    EXPECT_EQ(lines.at(1), "\r");
    EXPECT_EQ(lines.at(2), "\r");
    EXPECT_TRUE(lines.at(5).isEmpty());
    // 8-bit text: é is E9, € is 80, and the scrambled line carries them unchanged.
    EXPECT_TRUE(lines.at(4).startsWith(toWindows1252(scramble("B\u00e9\u20ac\t"))));
    EXPECT_TRUE(lines.at(4).contains("\xe9\x80"));

    const auto read = readLogLines(path);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->at(0), headerText().left(headerText().indexOf('\r')));
    EXPECT_EQ(read->at(3), record("A6049").join('\t'));
    EXPECT_EQ(read->at(4), record("B\u00e9\u20ac").join('\t'));
}

TEST(ValidationLog, ControlCharactersStayInsideTheirField) {
    QTemporaryDir dir;
    const QString path = dir.filePath("log.txt");
    QStringList fields = record("A6049");
    fields[6] = "QA\tteam";
    fields[8] = "two\r\nlines";
    ASSERT_TRUE(appendRecord(path, fields));
    const auto read = readLogLines(path);
    // Header, two empty lines and the single record: the CR and LF inside the comment did not
    // start a new line.
    ASSERT_EQ(read->size(), 4);
    const QStringList back = read->at(3).split('\t');
    ASSERT_EQ(back.size(), 9);
    // A tab inside a field becomes one space, and CR and LF each become a space, so the record
    // keeps nine fields.
    EXPECT_EQ(back.at(6), "QA team");
    EXPECT_EQ(back.at(8), "two  lines");
}

TEST(ValidationLog, FailedAppendSaysSo) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.txt"));
    // Appending fails when the path is a folder, or when the parent folder does not exist; it is
    // not created.
    EXPECT_FALSE(appendRecord(dir.filePath("taken.txt"), record("A6049")));
    EXPECT_FALSE(appendRecord(dir.filePath("missing/log.txt"), record("A6049")));
}

TEST(ValidationLog, ViewerColumns) {
    QTemporaryDir dir;
    EXPECT_EQ(viewerText(dir.filePath("none.txt")), "No Z-Test Log File Found");

    const QString path = dir.filePath("log.txt");
    ASSERT_TRUE(appendRecord(path, record("A6049")));
    const QStringList rows = viewerText(path).split("\r\n");
    // Rows are split on CRLF: header, two blank rows, the record, then an empty piece after the
    // last CRLF.
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows.at(0).toStdString(),
              "Ser.Nb   Date             Time      Verify    PASS/FAIL Temp    "
              "Perform by:     TAG     Comments            ");
    // Column widths are 9, 17, 10, 10, 10, 8, 16, 8 and 20, which total 108, so each blank row is
    // 108 spaces.
    EXPECT_EQ(rows.at(1), QString(108, ' '));
    EXPECT_EQ(rows.at(2), QString(108, ' '));
    // The 12-character verdict is shown whole and shifts the later columns.
    EXPECT_EQ(rows.at(3).toStdString(),
              "A6049    March 05 2024    14:07:31  0.42      Z-Test PASS  21.3 C "
              "QA team         TI-204                      ");
    EXPECT_TRUE(rows.at(4).isEmpty());
    // A short line repeats its last field in the remaining columns.
    EXPECT_EQ(viewerLine("A1\tB2"),
              "A1       " + QString("B2").leftJustified(17) + QString("B2").leftJustified(10) +
                  QString("B2").leftJustified(10) + QString("B2").leftJustified(10) +
                  QString("B2").leftJustified(8) + QString("B2").leftJustified(16) +
                  QString("B2").leftJustified(8) + QString("B2").leftJustified(20));
}
