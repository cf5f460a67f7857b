// Writes the Z-Test certificate template: one protected sheet, "Z-Test Certificate", with the
// labels and the layout of the certificate and an empty, framed cell for every value the
// program fills in. Print range A1:H44 on one A4 page.
//   make_certificate_template OUTPUT.xlsx SHEET-PASSWORD

#include <xlsxwriter.h>

#include <cstdio>

namespace {

// One labelled value row of the certificate: the label goes in column B of the cell's row, and the
// value cell is merged from `cell` to column H. Values are filled in at these addresses, so moving
// a row here moves where its value must be written.
struct Line {
    const char* label;
    const char* cell; // where the program writes the value
};

// Label in column B, value cell at `cell`, merged to column H.
constexpr Line kLines[] = {
    {"Firmware Version", "C11"},
    {"Serial Number", "C13"},
    {"Z-Test Result", "C17"},
    {"Z-Test Value", "C23"},
    {"Gas Temperature", "C25"},
    {"Meter TAG", "C27"},
    {"Performed By", "C29"},
    {"Comments", "C31"},
    {"Meter Check Value", "C33"},
    {"Meter Check Result", "C35"},
    {"Test Date and Time in Meter", "C37"},
};

} // namespace

// Exits with 2 on wrong arguments and with 1 when the workbook cannot be created or written. All
// formats are made up front from the workbook, which owns them.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_certificate_template OUTPUT.xlsx SHEET-PASSWORD\n");
        return 2;
    }
    lxw_workbook* workbook = workbook_new(argv[1]);
    if (workbook == nullptr) {
        return 1;
    }
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Z-Test Certificate");

    lxw_format* title = workbook_add_format(workbook);
    format_set_bold(title);
    format_set_font_size(title, 20);
    format_set_align(title, LXW_ALIGN_CENTER);
    format_set_align(title, LXW_ALIGN_VERTICAL_CENTER);
    format_set_font_color(title, 0x123456);

    lxw_format* subtitle = workbook_add_format(workbook);
    format_set_font_size(subtitle, 12);
    format_set_align(subtitle, LXW_ALIGN_CENTER);

    lxw_format* note = workbook_add_format(workbook);
    format_set_italic(note);
    format_set_font_size(note, 9);
    format_set_align(note, LXW_ALIGN_CENTER);
    format_set_text_wrap(note);

    lxw_format* label = workbook_add_format(workbook);
    format_set_bold(label);
    format_set_font_size(label, 11);
    format_set_align(label, LXW_ALIGN_VERTICAL_CENTER);

    lxw_format* value = workbook_add_format(workbook);
    format_set_font_size(value, 11);
    format_set_align(value, LXW_ALIGN_LEFT);
    format_set_align(value, LXW_ALIGN_VERTICAL_CENTER);
    format_set_bottom(value, LXW_BORDER_THIN);
    format_set_text_wrap(value);

    lxw_format* rule = workbook_add_format(workbook);
    format_set_bottom(rule, LXW_BORDER_MEDIUM);
    format_set_bottom_color(rule, 0x123456);

    lxw_format* signature = workbook_add_format(workbook);
    format_set_top(signature, LXW_BORDER_THIN);
    format_set_font_size(signature, 9);

    worksheet_set_column(sheet, 0, 0, 2, nullptr);  // A: margin
    worksheet_set_column(sheet, 1, 1, 28, nullptr); // B: labels
    worksheet_set_column(sheet, 2, 7, 11, nullptr); // C to H: values
    // All 44 printed rows get the same height so the page layout is fixed; row 1 is then made
    // taller for the title.
    for (lxw_row_t r = 0; r < 44; ++r) {
        worksheet_set_row(sheet, r, 18, nullptr);
    }
    worksheet_set_row(sheet, 0, 36, nullptr);

    // Row and column numbers are zero-based: row 0 is sheet row 1 and column 7 is H, so each merge
    // spans the full width A:H.
    worksheet_merge_range(sheet, 0, 0, 0, 7, "Z-Test Validation Certificate", title);
    worksheet_merge_range(sheet, 2, 0, 2, 7, "KR420 Thermal Mass Flow Meter", subtitle);
    worksheet_merge_range(sheet, 4, 0, 5, 7,
                          "This certificate records the result of the meter's built-in "
                          "calibration validation test (Z-Test), as logged at the end of the test.",
                          note);
    // Blank cells carry only a format, so writing them with the rule format draws a medium line
    // under row 7 across all eight columns.
    for (lxw_col_t c = 0; c < 8; ++c) {
        worksheet_write_blank(sheet, 6, c, rule);
    }

    // Date (C9) and time (E9) of the test, as logged.
    worksheet_write_string(sheet, 8, 1, "Test Date and Time", label);
    // Empty merged strings still apply the value format, which gives the framed cells C9:D9 and
    // E9:F9.
    worksheet_merge_range(sheet, 8, 2, 8, 3, "", value);
    worksheet_merge_range(sheet, 8, 4, 8, 5, "", value);
    for (const Line& line : kLines) {
        // lxw_name_to_row and lxw_name_to_col turn an A1 address into zero-based indices; for
        // example, "C11" gives row 10 and column 2.
        const lxw_row_t row = lxw_name_to_row(line.cell);
        const lxw_col_t col = lxw_name_to_col(line.cell);
        worksheet_write_string(sheet, row, 1, line.label, label);
        worksheet_merge_range(sheet, row, col, row, 7, "", value);
    }

    worksheet_write_string(sheet, 40, 1, "Signature", signature);
    worksheet_merge_range(sheet, 40, 4, 40, 7, "Date", signature);
    worksheet_merge_range(sheet, 43, 0, 43, 7, "Made with KR420 View", note);

    // Row 43 and column 7 give the A1:H44 range named at the top. Together with fitting to one
    // page wide and one page tall, this makes the sheet print on a single A4 page.
    worksheet_print_area(sheet, 0, 0, 43, 7);
    worksheet_set_paper(sheet, 9); // A4
    worksheet_set_portrait(sheet);
    worksheet_fit_to_pages(sheet, 1, 1);
    worksheet_set_margins(sheet, 0.6, 0.6, 0.75, 0.75);
    worksheet_center_horizontally(sheet);
    worksheet_gridlines(sheet, LXW_HIDE_ALL_GRIDLINES);
    // The sheet password comes from the second command-line argument.
    worksheet_protect(sheet, argv[2], nullptr);

    // The file is written out only at this call, so a failed write shows up here and becomes exit
    // code 1.
    return workbook_close(workbook) == LXW_NO_ERROR ? 0 : 1;
}
