#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace logger {

// The rows of a logging run as they go into the workbook: header blocks and data rows at their
// sheet rows. Rows are kept in memory in blocks that never change once full, so a save can
// write a snapshot on another thread while logging goes on.
class LogWorkbook {
public:
    static constexpr std::uint32_t kSheetRows = 1048576; // rows a sheet holds
    static constexpr std::uint32_t kFirstDataRow = 10;

    // `sheetRows` is smaller only in tests of the roll-over to a new sheet.
    explicit LogWorkbook(std::uint32_t sheetRows = kSheetRows);

    // A header block at the current row minus one (the run's first block).
    void startFirstBlock(const QStringList& titles);
    // After a selection change: an empty row, then a new header block.
    void startNewBlock(const QStringList& titles);
    // Gives the header block no data row has been written under yet other titles (the units
    // became known before the first row); false when the block has rows.
    [[nodiscard]] bool retitleEmptyBlock(const QStringList& titles);
    // One data row: date and time (serial number), elapsed seconds, the values; a value that is
    // not a number (not read) leaves its cell empty.
    void addRow(double serial, double elapsed, const std::vector<double>& values);

    [[nodiscard]] std::uint32_t currentRow() const { return m_row; }
    [[nodiscard]] int sheetCount() const { return m_sheet + 1; }
    [[nodiscard]] std::size_t rowCount() const;

    struct Row {
        std::uint32_t row = 0;    // 1-based sheet row
        std::uint16_t sheet = 0;  // 0-based sheet
        std::int32_t header = -1; // >= 0: a header row with these titles
        std::uint32_t offset = 0; // data row: serial, elapsed and values start here
        std::uint16_t count = 0;  // data row: number of values
    };
    struct Block {
        std::vector<Row> rows;
        std::vector<double> numbers;
    };
    // What a save writes: the full blocks as they are and a copy of the open one.
    struct Snapshot {
        std::vector<std::shared_ptr<const Block>> blocks;
        std::vector<QStringList> headers;
        int sheets = 1;
    };
    [[nodiscard]] Snapshot snapshot() const;

private:
    void writeHeader(const QStringList& titles);
    void append(const Row& row, const double* numbers, std::size_t count);

    std::uint32_t m_sheetRows;
    std::uint32_t m_row = kFirstDataRow;
    int m_sheet = 0;
    QStringList m_titles; // the block in force, repeated on a new sheet
    bool m_blockEmpty = false;
    std::vector<QStringList> m_headers;
    std::vector<std::shared_ptr<const Block>> m_full;
    Block m_open;
};

// Writes a snapshot as an .xlsx workbook: first to a new file in the same folder, which then
// replaces `fileName`, so a failed or interrupted save leaves the previous file as it was.
// `stopAfterRows` >= 0 makes the save fail after that many rows (for tests).
[[nodiscard]] bool saveWorkbook(const LogWorkbook::Snapshot& snapshot, const QString& fileName,
                                long long stopAfterRows = -1);

} // namespace logger
