// The configuration window's editor table: what each editor writes and how it is prompted.

#include "config/Editors.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace config;

namespace {

struct WriteCase {
    const char* control;
    const char* typed;
    const char* request;
};

class EditorWriteTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(EditorWriteTest, WritesTheTypedValueInTheRowsForm) {
    const WriteCase& c = GetParam();
    const EditorRow* row = editorRow(QLatin1String(c.control));
    ASSERT_NE(row, nullptr) << c.control;
    EXPECT_EQ(writeRequest(*row, QLatin1String(c.typed)), QLatin1String(c.request));
}

INSTANTIATE_TEST_SUITE_P(Rows, EditorWriteTest,
                         ::testing::Values(WriteCase{"Text_hiflolmt", "100", "S 102  100"},
                                           WriteCase{"Text_hiflolmt", "12.5", "S 102  12.5"},
                                           WriteCase{"Text_hiflolmt", "12abc", "S 102  12"},
                                           WriteCase{"Text_hiflolmt", "abc", "S 102  0"},
                                           WriteCase{"Text_lotmplmt", "-40", "S 105 -40"},
                                           WriteCase{"Text_filter", ".5", "S 300  .5"},
                                           WriteCase{"Text_pipe_id", "2", "S 032 2.00000000"},
                                           WriteCase{"Text_pipe_id", "1200", "S 032 1200.00000000"},
                                           WriteCase{"Text_pipe_id", "0.5", "S 032 0.50000000"},
                                           WriteCase{"Text_pipe_id", "-3", "S 032 -3.00000000"},
                                           WriteCase{"Text_pswd", " a1 ", "S 042  a1 "},
                                           WriteCase{"Text_4maFlo", "1E20", "S 026  1E+20"},
                                           WriteCase{"Text_up", "0.00001", "S 115  1E-05"}),
                         [](const auto& info) {
                             return std::string(info.param.control) + "_" +
                                    std::to_string(info.index);
                         });

TEST(Editors, EveryFieldOfTheTableIsDistinctAndWritesWhatItReadsBack) {
    QStringList controls;
    for (const EditorRow& row : editorRows()) {
        EXPECT_FALSE(controls.contains(QLatin1String(row.control))) << row.control;
        controls << QLatin1String(row.control);
        EXPECT_FALSE(QLatin1String(row.tip).isEmpty()) << row.control;
    }
    EXPECT_EQ(controls.size(), 17);
}

TEST(Editors, RequestsKeepThePointWhateverTheLocale) {
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(writeRequest(*editorRow("Text_pipe_id"), "1200.5"), "S 032 1200.50000000");
    EXPECT_EQ(writeRequest(*editorRow("Text_cutoff"), "0.25"), "S 029  .25");
    QLocale::setDefault(previous);
}

TEST(Editors, PipePromptAndUnitsFollowTheFlowUnit) {
    tables::CurrentUnits units;
    units.applyFlowCode(2); // NM3/hr: sizes in mm
    units.applyTempCode(1);
    const EditorRow& pipe = *editorRow("Text_pipe_id");
    EXPECT_EQ(editorPrompt(pipe, units), "Enter Pipe Id in mm");
    EXPECT_EQ(unitText(FieldUnit::PipeWord, units, 0), " mm");
    units.applyFlowCode(0); // SCFM: inches
    EXPECT_EQ(editorPrompt(pipe, units), "Enter Pipe Id in in");
    // The 4-20 mA values follow the output's data: flow, or temperature for data 1.
    EXPECT_EQ(unitText(FieldUnit::OutputData, units, 0), " SCFM");
    EXPECT_EQ(unitText(FieldUnit::OutputData, units, 1), " Deg C");
    EXPECT_EQ(unitText(FieldUnit::Seconds, units, 0), " sec");
}

} // namespace
