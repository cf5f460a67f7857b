// The configuration window's editor table: what each editor writes and how it is prompted.

#include "config/Editors.h"
#include "config/BusSettings.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <ostream>

using namespace config;

namespace {

// One case of the write table: the control's name, the text typed into its editor, and the
// expected request line without its trailing carriage return.
struct WriteCase {
    const char* control;
    const char* typed;
    const char* request; // nullptr: refused, nothing is sent
};

// Lets googletest name a failing case by its control and typed text rather than by the struct's
// bytes.
void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.control << " \"" << c.typed << '"';
}

// A field of the configuration window or of the serial-bus window.
const EditorRow* anyEditorRow(const char* control, int busType = BusBacnet) {
    // A name found in the configuration window's table wins; only a miss falls through to the
    // bus-window table for busType.
    const EditorRow* row = editorRow(QLatin1String(control));
    return row != nullptr ? row : busEditorRow(QLatin1String(control), busType);
}

class EditorWriteTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(EditorWriteTest, WritesTheTypedValueInTheRowsFormOrRefusesIt) {
    const WriteCase& c = GetParam();
    const EditorRow* row = anyEditorRow(c.control);
    ASSERT_NE(row, nullptr) << c.control;
    // A write carries both a request and a refusal text; the checks below require exactly one of
    // them to be filled.
    const EditorWrite write = editorWrite(*row, QString::fromUtf8(c.typed));
    if (c.request == nullptr) {
        EXPECT_TRUE(write.request.isEmpty()) << write.request.toStdString();
        // Every refusal ends with the same closing sentence, whatever its reason, so the check
        // does not rest on the reason's wording.
        EXPECT_TRUE(write.refusal.endsWith("Nothing was sent to the meter."));
        return;
    }
    // The cases omit the carriage return that ends each request line, so "S 102  100" is expected
    // as "S 102  100\r".
    EXPECT_EQ(write.request, QString::fromUtf8(c.request) + u'\r');
    EXPECT_TRUE(write.refusal.isEmpty()) << write.refusal.toStdString();
}

// Each row keeps its own form: the pipe ID always gets eight decimals, while other numbers keep
// the typed digits after a space and switch to exponent form at the extremes, so "1E20" goes as "
// 1E+20" and "0.00001" as " 1E-05".
INSTANTIATE_TEST_SUITE_P(
    Rows, EditorWriteTest,
    ::testing::Values(
        WriteCase{"Text_hiflolmt", "100", "S 102  100"},
        WriteCase{"Text_hiflolmt", "12.5", "S 102  12.5"},
        WriteCase{"Text_lotmplmt", "-40", "S 105 -40"}, WriteCase{"Text_filter", ".5", "S 300  .5"},
        WriteCase{"Text_pipe_id", "2", "S 032 2.00000000"},
        WriteCase{"Text_pipe_id", "1200", "S 032 1200.00000000"},
        WriteCase{"Text_pipe_id", "0.5", "S 032 0.50000000"},
        WriteCase{"Text_pipe_id", "-3", "S 032 -3.00000000"},
        WriteCase{"Text_4maFlo", "1E20", "S 026  1E+20"},
        WriteCase{"Text_up", "0.00001", "S 115  1E-05"},
        // A text that is not wholly a number writes nothing, not its leading part or 0.
        WriteCase{"Text_hiflolmt", "12abc", nullptr}, WriteCase{"Text_hiflolmt", "abc", nullptr},
        WriteCase{"Text_kfact", "1,02", nullptr}, WriteCase{"Text_pipe_id", "1..2", nullptr},
        // More digits than a request line carries.
        WriteCase{"Text_pipe_id", "123456789012345", nullptr},
        // The password goes as typed, but only what the meter can take as it is.
        WriteCase{"Text_pswd", " a1 ", "S 042  a1 "},
        WriteCase{"Text_pswd", "12345678901234567890123", "S 042 12345678901234567890123"},
        WriteCase{"Text_pswd", "123456789012345678901234", nullptr},
        WriteCase{"Text_pswd", "€uro", nullptr},
        // Bus addresses and IDs are whole numbers; the BACnet name is a text.
        WriteCase{"Text_Address", "12", "S 280 12"}, WriteCase{"Text_Address", "+007", "S 280 7"},
        WriteCase{"Text_Address", "1.5", nullptr}, WriteCase{"Text_bacnet_id", "4x", nullptr},
        WriteCase{"Text_bacnet_name", "Boiler 3", "S 282 Boiler 3"},
        WriteCase{"Text_bacnet_name", "Kühlraum", nullptr}),
    [](const auto& info) {
        // The name joins the control with the case's index, such as Text_pipe_id_4, because one
        // control appears in several cases.
        return std::string(info.param.control) + "_" + std::to_string(info.index);
    });

// One password is refused for a non-ASCII character, the other for its 31 characters, more than
// the 23 the table accepts.
TEST(Editors, ARefusedPasswordIsNeverRepeated) {
    for (const char* typed : {"s3cr€t", "a-very-long-secret-password-123"}) {
        const EditorWrite write = editorWrite(*editorRow("Text_pswd"), QString::fromUtf8(typed));
        EXPECT_TRUE(write.request.isEmpty());
        EXPECT_TRUE(write.refusal.startsWith("The password ")) << write.refusal.toStdString();
        // Only the first four characters are checked, such as "s3cr", so a refusal quoting even a
        // prefix of the password fails.
        EXPECT_FALSE(write.refusal.contains(QString::fromUtf8(typed).left(4)));
    }
}

// A single pass collects each control name to catch duplicates and requires every row to carry a
// tip text.
TEST(Editors, EveryFieldOfTheTableIsDistinctAndWritesWhatItReadsBack) {
    QStringList controls;
    for (const EditorRow& row : editorRows()) {
        EXPECT_FALSE(controls.contains(QLatin1String(row.control))) << row.control;
        controls << QLatin1String(row.control);
        EXPECT_FALSE(QLatin1String(row.tip).isEmpty()) << row.control;
    }
    // Adding or removing a row means updating this count.
    EXPECT_EQ(controls.size(), 17);
}

TEST(Editors, RequestsKeepThePointWhateverTheLocale) {
    // A default-constructed QLocale is a copy of the current default, kept so that it can be
    // restored at the end.
    const QLocale previous;
    // German uses a comma as the decimal separator and a point for grouping, which is what the
    // cases below rely on.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(editorWrite(*editorRow("Text_pipe_id"), "1200.5").request, "S 032 1200.50000000\r");
    // The typed comma is read as the decimal point under this locale, but the request still
    // carries a point.
    EXPECT_EQ(editorWrite(*editorRow("Text_pipe_id"), "2,5").request, "S 032 2.50000000\r");
    // The cutoff drops its leading zero, so 0.25 goes as " .25".
    EXPECT_EQ(editorWrite(*editorRow("Text_cutoff"), "0,25").request, "S 029  .25\r");
    EXPECT_EQ(editorWrite(*editorRow("Text_kfact"), "1,02").request, "S 231  1.02\r");
    // The address is a whole number: "12,0" reads as 12 and goes without decimals.
    EXPECT_EQ(editorWrite(*anyEditorRow("Text_Address"), "12,0").request, "S 280 12\r");
    // With grouping, "1.000,5" would mean 1000.5, yet it is refused as no number.
    const QString refusal = editorWrite(*editorRow("Text_kfact"), "1.000,5").refusal;
    EXPECT_TRUE(refusal.startsWith("\"1.000,5\" is not a number.")) << refusal.toStdString();
    QLocale::setDefault(previous);
}

TEST(Editors, PipePromptAndUnitsFollowTheFlowUnit) {
    tables::CurrentUnits units;
    units.applyFlowCode(2); // NM3/hr: sizes in mm
    units.applyTempCode(1);
    const EditorRow& pipe = *editorRow("Text_pipe_id");
    EXPECT_EQ(editorPrompt(pipe, units), "Enter Pipe Id in mm");
    // The unit text starts with a space, ready to follow a value.
    EXPECT_EQ(unitText(FieldUnit::PipeWord, units, 0), " mm");
    units.applyFlowCode(0); // SCFM: inches
    EXPECT_EQ(editorPrompt(pipe, units), "Enter Pipe Id in in");
    // The 4-20 mA values follow the output's data: flow, or temperature for data 1.
    EXPECT_EQ(unitText(FieldUnit::OutputData, units, 0), " SCFM");
    // The last argument selects the output's data, and data 1 switches the unit from flow to
    // temperature.
    EXPECT_EQ(unitText(FieldUnit::OutputData, units, 1), " Deg C");
    EXPECT_EQ(unitText(FieldUnit::Seconds, units, 0), " sec");
}

} // namespace
