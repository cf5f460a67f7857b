#include "link/Protocol.h"

#include <gtest/gtest.h>

using namespace meterlink;

TEST(Checksum, KnownValues) {
    EXPECT_EQ(ComputeChecksum("R 059\r"), "43");
    EXPECT_EQ(ComputeChecksum("R 106\r"), "48");
    EXPECT_EQ(ComputeChecksum("R 000\r"), "4F");
    EXPECT_EQ(ComputeChecksum("S 57 2\r"), "6E");
    // Only characters up to the first CR count.
    EXPECT_EQ(ComputeChecksum("R 059\r43"), "43");
}

TEST(Checksum, VerifyIsExactAndNeedsFiveCharacters) {
    EXPECT_TRUE(VerifyChecksum("R 000\r4F"));
    EXPECT_FALSE(VerifyChecksum("R 000\r4f"));   // lower case is not accepted
    EXPECT_FALSE(VerifyChecksum("R 000\r4F\n")); // anything after the checksum spoils it
    EXPECT_FALSE(VerifyChecksum("R\r"));
    EXPECT_FALSE(VerifyChecksum(""));
}

TEST(Request, OnlyWellFormedRequestsMaySeeTheWire) {
    struct Case {
        const char* request;
        long long parameter; // -1: not sendable
    };
    const Case cases[] = {
        {"R 059\r", 59},
        {"R 23\r", 23},
        // A number that is not plain digits is read as a number text.
        {"R 5.6\r", 6},
        {"R 1e2\r", 100},
        {"R 08x\r", 8},
        {"R 000\r", 0},
        {"S 57 2\r", 57},
        {"S 024 5093\r", 24},
        {"R 800\r", 800},
        {"R 801\r", -1},
        {"R 0591\r", -1},
        {"S 1024 1\r", -1},
        {"R059\r", -1},
        {" R 59\r", -1},
        // 30 characters before the checksum, CR included, is the limit.
        {"S 45 1234567890123456789012345\r", -1},
        {"S 45 123456789012345678901234\r", 45},
        // One line of printable ASCII only.
        {"S 282 K\xc3\xbchlraum\r", -1},
        {"S 282 A\nB\r", -1},
    };
    for (const auto& c : cases) {
        const auto parameter = requestParameter(c.request);
        if (c.parameter < 0) {
            EXPECT_FALSE(parameter.has_value()) << c.request;
        } else {
            ASSERT_TRUE(parameter.has_value()) << c.request;
            EXPECT_EQ(*parameter, c.parameter) << c.request;
        }
    }
}

TEST(Reply, EchoIsComparedAsANumber) {
    EXPECT_TRUE(replyMatches("R 059\r", "R 59 KR420"));
    EXPECT_TRUE(replyMatches("R 000\r", "R 0 12.5"));
    EXPECT_TRUE(replyMatches("S 024 5093\r", "S 24 5093"));
    EXPECT_FALSE(replyMatches("R 059\r", "R 58 KR420"));
    EXPECT_FALSE(replyMatches("R 059\r", "S 59 KR420"));
    EXPECT_FALSE(replyMatches("R 059\r", "R59 KR420"));
    EXPECT_FALSE(replyMatches("R 059\r", "R 5900 1"));                   // second space too far
    EXPECT_FALSE(replyMatches("R 059\r", "R 59"));                       // no second space
    EXPECT_FALSE(replyMatches("R 000\r", "R 0 " + QByteArray(27, '7'))); // 31 characters
    EXPECT_TRUE(replyMatches("R 000\r", "R 0 " + QByteArray(26, '7')));  // 30 characters
    EXPECT_FALSE(replyMatches("R 801\r", "R 801 1"));
}

TEST(Reply, AbsurdRepliesAreBad) {
    const QByteArray longValue(4000, '7');
    const QByteArray manyDigits(400, '9');
    const QByteArray cases[] = {
        "R 59 " + longValue, // a 4,000-character value
        "R 0 " + manyDigits, // a number with 400 digits
        "R 59 KR\x01"
        "420",          // a control character
        "R 59 KR\t420", // a tab
        "R 59 KR\x7f"
        "420",          // delete
        "R 59 caf\xe9", // 8-bit text
        QByteArray("R 59 KR\0"
                   "420",
                   10), // a NUL inside
    };
    for (const QByteArray& reply : cases) {
        EXPECT_FALSE(replyMatches("R 059\r", reply)) << reply.left(20).toStdString();
    }
    EXPECT_TRUE(replyMatches("R 059\r", "R 59 ~KR-420 V2.10!"));
}

TEST(Request, ReadAndSetTextsAndReplyDigits) {
    EXPECT_EQ(readRequest(29), "R 029\r");
    EXPECT_EQ(readRequest(496), "R 496\r");
    EXPECT_EQ(setRequest(54, "4"), "S 054 4\r");
    EXPECT_EQ(readRequest(Parameter::SerialNumber), "R 034\r");
    // The plain forms keep the texts the windows have always sent.
    EXPECT_EQ(plainReadRequest(Parameter::FirmwareVersion), "R 23\r");
    EXPECT_EQ(plainReadRequest(Parameter::Flow), "R 0\r");
    EXPECT_EQ(plainSetRequest(Parameter::FlowUnit, 15), "S 22 15\r");
    EXPECT_EQ(plainSetRequest(54, "-1"), "S 54 -1\r");
    EXPECT_EQ(commandRequest(MeterCommand::ResetTotal), "S 57 2\r");
    EXPECT_EQ(commandRequest(MeterCommand::SetDatabaseCrc), "S 57 159\r");
    // The 6th character on: the value after a two-digit echo, the space before it after three.
    EXPECT_EQ(valueAtSixth("R 23 V2.10"), "V2.10");
    EXPECT_EQ(valueAtSixth("R 125 5"), " 5");
    EXPECT_EQ(valueAtSixth("R 52 31", 1), "3");
    EXPECT_EQ(valueAtSixth("R 5"), "");
    EXPECT_EQ(digitAt("R 125 5", 7), 5);
    EXPECT_EQ(digitAt("R 52 3", 6), 3);
    EXPECT_EQ(digitAt("R 125", 7), 0); // too short
    EXPECT_EQ(digitAt("R 125 x", 7), 0);
    EXPECT_EQ(digitAt("", 7), 0);
}

TEST(Request, AValueTextGoesOnlyAsItIsAndWhole) {
    // "S 282 " and a CR leave 23 characters of a 30-character line; the longest passes.
    EXPECT_EQ(maxValueLength(282), 23);
    const QString longest(23, u'x');
    EXPECT_EQ(checkValueText(282, longest), ValueText::Fits);
    EXPECT_TRUE(isValidRequest(setRequest(282, longest).toLatin1()));
    EXPECT_EQ(checkValueText(282, longest + u'x'), ValueText::TooLong);
    EXPECT_FALSE(isValidRequest(setRequest(282, longest + u'x').toLatin1()));
    EXPECT_EQ(checkValueText(42, u" a1~ "), ValueText::Fits);
    // Characters that would reach the meter changed ("?" on the wire) or as line control.
    for (const QString& text : {QStringLiteral("Kühlraum"), QStringLiteral("5€"),
                                QStringLiteral("a\tb"), QStringLiteral("a\rb")}) {
        EXPECT_EQ(checkValueText(42, text), ValueText::NotPrintable) << text.toStdString();
    }
}

TEST(Reply, CompleteAtCarriageReturnPlusTwo) {
    EXPECT_FALSE(isReplyComplete("R 0 1", false));
    EXPECT_FALSE(isReplyComplete("R 0 1\r", false));
    EXPECT_FALSE(isReplyComplete("R 0 1\r4", false));
    EXPECT_TRUE(isReplyComplete("R 0 1\r4F", false));
    EXPECT_TRUE(isReplyComplete("R 0 1\r", true));
}

TEST(Trace, PasswordsAreMasked) {
    EXPECT_EQ(traceText("S 24 5093\r3A"), "S 24 ****");
    EXPECT_EQ(traceText("S 024 6582"), "S 024 ****");
    EXPECT_EQ(traceText("R 42 1234"), "R 42 ****");
    EXPECT_EQ(traceText("S 57 4\r"), "S 57 4<CR>");
    EXPECT_FALSE(traceText("S 024 5093").contains("5093"));
}

TEST(Trace, BytesOutsidePrintableAsciiAreWrittenOut) {
    EXPECT_EQ(traceText("R 0 1.5"), "R 0 1.5");
    EXPECT_EQ(traceText(QByteArray("R 0 \x1b\xff\x00x", 8)), "R 0 <1B><FF><00>x");
    EXPECT_EQ(traceText("R 0 1\n"), "R 0 1<0A>");
}

TEST(CutAtCR, CutsBeforeTheFirstCarriageReturn) {
    QByteArray a("R 0 1\r4F");
    CutAtCR(a);
    EXPECT_EQ(a, "R 0 1");
    QString s("no cr");
    CutAtCR(s);
    EXPECT_EQ(s, "no cr");
}
