// Parameter reads against the software meter.

#include "link/ParameterAccess.h"
#include "link/SerialLink.h"
#include "tables/NumberFormat.h"

#include "VirtualMeter.h"

#include <QLocale>
#include <QStringList>

#include <gtest/gtest.h>

#include <deque>
#include <future>
#include <optional>
#include <thread>

using virtualmeter::Fault;
using virtualmeter::VirtualMeter;

namespace {

// Answers the link's questions from a list and records what was asked.
struct ScriptedDialogs {
    std::deque<bool> answers; // a question without a queued answer gets Yes
    QStringList questions;
    QStringList messages;

    meterlink::UserDialogs dialogs() {
        return {[this](const QString& text) {
                    questions << text;
                    if (answers.empty()) {
                        return true;
                    }
                    const bool answer = answers.front();
                    answers.pop_front();
                    return answer;
                },
                [this](const QString& text) { messages << text; }};
    }
};

class ParameterAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(meter.start());
        ASSERT_TRUE(link.openPort(meter.devicePath()));
        meter.setValue(21, "12.3");
    }

    VirtualMeter meter;
    meterlink::SerialLink link;
    ScriptedDialogs script;
    meterlink::ParameterAccess params{link, script.dialogs()};
};

TEST_F(ParameterAccessTest, NumberAndTextReadsWriteTheirRequestsDifferently) {
    meter.setValue(20, "1520.5");
    EXPECT_DOUBLE_EQ(params.ReadNumber(20), 1520.5);
    params.RefreshUnitNames();
    meter.clearLog();
    // The total is numeric: formatted with its display row's mask and the total unit.
    EXPECT_EQ(params.ReadText(20, tables::DisplayRows::kTotal), "1520.5 SCF");
    // The elapsed-time row ends in a single space; callers add their own hour label.
    EXPECT_EQ(params.ReadText(21, tables::DisplayRows::kElapsedTime), "12.3 ");
    EXPECT_EQ(meter.requests(), QStringList({"R 020", "R 021"}));
}

TEST_F(ParameterAccessTest, NoAnswerAndEmptyValues) {
    meter.setValue(20, "");
    EXPECT_EQ(params.ReadNumber(20), tables::kNoAnswer);
    EXPECT_EQ(params.ReadText(20, tables::DisplayRows::kTotal), "????");

    meter.setValue(20, "abc");
    EXPECT_EQ(params.ReadNumber(20), 0);

    meter.injectFault(Fault::NoReply, -1);
    EXPECT_EQ(params.ReadNumber(0), tables::kNoAnswer);
    EXPECT_EQ(params.ReadText(0, tables::DisplayRows::kFlow), "no_resp/");
    EXPECT_EQ(params.ReadDisplayValue(0, tables::DisplayRows::kFlow), "0.00000");
}

// What the meter said, or why it said no number: the same reason for a number read and a
// display read, and 0 only when the meter said 0.
TEST_F(ParameterAccessTest, ReadingsCarryWhyTheyWereNotRead) {
    using meterlink::NotRead;
    struct Case {
        const char* value; // what the meter holds for the parameter; nullptr: no reply
        std::optional<NotRead> notRead;
        double number;
    };
    const Case cases[] = {
        {"123.456", std::nullopt, 123.456}, {"0", std::nullopt, 0},
        {"-3.5E2", std::nullopt, -350},     {"NaN", NotRead::NaN, 0},
        {"Nan", NotRead::NaN, 0},           {"abc", NotRead::NotANumber, 0},
        {"1e999", NotRead::NotANumber, 0},  {"", NotRead::NoAnswer, 0},
        {nullptr, NotRead::NoAnswer, 0},
    };
    script.answers.assign(20, false); // the NaN question is answered No each time
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value == nullptr ? "no reply" : c.value);
        meter.setValue(102, c.value == nullptr ? "1" : c.value);
        meter.setUnanswered(102, c.value == nullptr);
        const meterlink::MeterValue v = params.readValue(102);
        EXPECT_EQ(v.notRead, c.notRead);
        EXPECT_EQ(v.read(), !c.notRead);
        if (v.read()) {
            EXPECT_DOUBLE_EQ(v.value, c.number);
            EXPECT_EQ(v.why(), "");
        } else {
            EXPECT_EQ(v.number(), std::nullopt);
            EXPECT_TRUE(v.why().startsWith("Not read: ")) << v.why().toStdString();
        }
        const meterlink::DisplayText shown = params.displayValue(102, tables::DisplayRows::kFlow);
        EXPECT_EQ(shown.notRead, c.notRead);
        // The older reads keep their meaning.
        const double number = params.ReadNumber(102);
        if (c.notRead == NotRead::NoAnswer) {
            EXPECT_EQ(number, tables::kNoAnswer);
        }
    }
    meter.setUnanswered(102, false);
    EXPECT_EQ(meterlink::notReadText(NotRead::NaN), "Not read: the meter answered NaN");
}

TEST_F(ParameterAccessTest, ReadDisplayValueMasksByMagnitude) {
    meter.setValue(102, "56789.67");
    EXPECT_EQ(params.ReadDisplayValue(102, tables::DisplayRows::kFlow),
              tables::MaskFormat(56789.67, u"0"));
    meter.setValue(102, "-3");
    EXPECT_EQ(params.ReadDisplayValue(102, tables::DisplayRows::kFlow),
              tables::MaskFormat(-3, u"0.00000"));
}

TEST_F(ParameterAccessTest, DecimalCommaLocaleShowsTheWholeReading) {
    // The display uses the regional separator; the value must not be read back from it.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    meter.setValue(0, "12.345");
    params.RefreshUnitNames();
    EXPECT_EQ(params.ReadText(0, tables::DisplayRows::kFlow), "12,345 SCFM");
    EXPECT_EQ(params.ReadDisplayValue(0, tables::DisplayRows::kFlow), "12,345");
    QLocale::setDefault(previous);
}

TEST_F(ParameterAccessTest, NanQuestionIsAskedUntilSwitchedOff) {
    meter.setNaN(0, true);
    const QString question =
        "Invalid value detected (NaN), Index =0     Do you want to disable Nan Detect ?";
    script.answers.push_back(false); // No: keep asking
    EXPECT_EQ(params.ReadNumber(0), 0);
    script.answers.push_back(true); // Yes: switch it off for the run
    EXPECT_EQ(params.ReadNumber(0), 0);
    EXPECT_EQ(params.ReadText(0, tables::DisplayRows::kFlow), "0. ");
    EXPECT_EQ(params.ReadNumber(0), 0);
    EXPECT_EQ(script.questions, QStringList({question, question}));
    EXPECT_TRUE(params.NanDetectOff());
}

TEST_F(ParameterAccessTest, NanWrittenAsNanReadsAsNaN) {
    meter.setValue(12, "Nan");
    EXPECT_EQ(params.ReadText(12, tables::DisplayRows::kGasTemp), "NaN");
    EXPECT_TRUE(script.questions.empty());
}

TEST_F(ParameterAccessTest, RefreshUnitNamesReadsTheThreeCodes) {
    meter.setValue(22, "15");
    meter.setValue(38, "1");
    meter.setValue(36, "2");
    params.RefreshUnitNames();
    auto units = params.units();
    EXPECT_EQ(units.FlowUnit, "MMSCFD");
    EXPECT_EQ(units.TotalUnit, "MMSCF");
    EXPECT_EQ(units.SizeUnit, "In");
    EXPECT_EQ(units.TempUnit, "Deg C");
    EXPECT_EQ(units.PressUnit, "Bara");
    EXPECT_EQ(meter.requests(), QStringList({"R 022", "R 038", "R 036"}));

    // Unknown codes leave the names as they were.
    meter.setValue(22, "40");
    meter.setValue(38, "2");
    params.RefreshUnitNames();
    units = params.units();
    EXPECT_EQ(units.FlowUnit, "MMSCFD");
    EXPECT_EQ(units.TempUnitCode, 2);
    EXPECT_EQ(units.TempUnit, "Deg C");

    // A unit the meter did not tell (no answer, NaN) keeps the one it told last, never the
    // list's first entry.
    meter.setUnanswered(38, true);
    meter.setNaN(36, true);
    params.RefreshUnitNames();
    units = params.units();
    EXPECT_EQ(units.TempUnitCode, 2);
    EXPECT_EQ(units.PressUnitCode, 2);
    EXPECT_EQ(units.PressUnit, "Bara");
}

// A message box that stays open until the test lets go.
struct HeldMessage {
    meterlink::UserDialogs dialogs() {
        return {{}, [this](const QString& text) {
                    texts.push_back(text);
                    opened.set_value();
                    release.get_future().wait();
                }};
    }
    std::vector<QString> texts;
    std::promise<void> opened;
    std::promise<void> release;
};

TEST_F(ParameterAccessTest, UnitErrorDoesNotStackWhileOneIsOpen) {
    HeldMessage held;
    meterlink::ParameterAccess access(link, held.dialogs());
    meter.injectFault(Fault::NoReply, -1);
    std::thread first([&] { access.RefreshUnitNames(); });
    held.opened.get_future().wait();
    access.RefreshUnitNames(); // the box is still open: no second one
    held.release.set_value();
    first.join();
    EXPECT_EQ(held.texts, std::vector<QString>{"Error in updating unit string"});
}

} // namespace
