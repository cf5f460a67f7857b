/*
 * Keeps a logging run's header and data rows in memory and writes them to an .xlsx file with
 * libxlsxwriter. LogWorkbook turns the block and row calls into Row records placed at a sheet row
 * and a sheet, and appends each to an open Block whose number list holds serial, elapsed seconds
 * and values side by side. A block that reaches kBlockRows rows is frozen as a shared const block,
 * so a snapshot copies only the open one. saveWorkbook walks a snapshot's blocks in order and
 * writes headers and numbers to their sheets in a hidden partial file, which is renamed over the
 * target only when every step succeeded.
 */
#include "logger/LogWorkbook.h"

#include "platform/Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <cmath>
#include <filesystem>
#include <system_error>

namespace logger {

namespace {

// Rows an open block takes before it is frozen; this bounds what each snapshot has to copy.
constexpr std::size_t kBlockRows = 8192;

} // namespace

LogWorkbook::LogWorkbook(std::uint32_t sheetRows) : m_sheetRows(sheetRows) {}

// Counts header rows as well as data rows, since both are entries of the blocks.
std::size_t LogWorkbook::rowCount() const {
    std::size_t n = m_open.rows.size();
    for (const auto& block : m_full) {
        n += block->rows.size();
    }
    return n;
}

void LogWorkbook::append(const Row& row, const double* numbers, std::size_t count) {
    Row r = row;
    // Where this row's numbers begin in the block's number list; a header row gets an offset too
    // but adds no numbers.
    r.offset = static_cast<std::uint32_t>(m_open.numbers.size());
    m_open.numbers.insert(m_open.numbers.end(), numbers, numbers + count);
    m_open.rows.push_back(r);
    if (m_open.rows.size() >= kBlockRows) {
        m_full.push_back(std::make_shared<const Block>(std::move(m_open)));
        // The moved-from block is reset so the next row starts a fresh, empty open block.
        m_open = Block{};
    }
}

void LogWorkbook::writeHeader(const QStringList& titles) {
    m_titles = titles;
    m_headers.push_back(titles);
    Row r;
    // The header sits one row above m_row, so the first data row under it takes m_row itself: with
    // m_row 10 the header is on sheet row 9.
    r.row = m_row - 1;
    r.sheet = static_cast<std::uint16_t>(m_sheet);
    r.header = static_cast<std::int32_t>(m_headers.size() - 1);
    append(r, nullptr, 0);
}

void LogWorkbook::startFirstBlock(const QStringList& titles) {
    m_row = kFirstDataRow;
    writeHeader(titles);
    m_blockEmpty = true;
}

bool LogWorkbook::retitleEmptyBlock(const QStringList& titles) {
    // The header row refers to m_headers.back() by index, so replacing those titles is enough for
    // a snapshot to write the new ones.
    if (!m_blockEmpty || m_headers.empty()) {
        return false;
    }
    m_headers.back() = titles;
    m_titles = titles;
    return true;
}

void LogWorkbook::startNewBlock(const QStringList& titles) {
    // Leaves the row after the last data row empty: last data on row 14 gives m_row 17, a blank
    // row 15 and the header on 16.
    m_row += 2;
    if (m_row > m_sheetRows) {
        ++m_sheet;
        m_row = kFirstDataRow;
    }
    writeHeader(titles);
    m_blockEmpty = true;
}

void LogWorkbook::addRow(double serial, double elapsed, const std::vector<double>& values) {
    m_blockEmpty = false;
    // With sheetRows 12, a block whose data starts at row 10 fills rows 10 to 12; the fourth row
    // goes to row 10 of the next sheet, under a repeated header on row 9.
    if (m_row > m_sheetRows) {
        // The sheet is full: the run goes on on a new sheet with its own header block.
        ++m_sheet;
        m_row = kFirstDataRow;
        writeHeader(m_titles);
    }
    std::vector<double> numbers;
    numbers.reserve(values.size() + 2);
    numbers.push_back(serial);
    numbers.push_back(elapsed);
    numbers.insert(numbers.end(), values.begin(), values.end());
    Row r;
    r.row = m_row;
    r.sheet = static_cast<std::uint16_t>(m_sheet);
    // The count leaves out the serial and elapsed numbers that come first.
    r.count = static_cast<std::uint16_t>(values.size());
    append(r, numbers.data(), numbers.size());
    ++m_row;
}

LogWorkbook::Snapshot LogWorkbook::snapshot() const {
    Snapshot s;
    // Full blocks are shared as they are; the open one is copied, so rows added later never reach
    // a save already under way.
    s.blocks = m_full;
    if (!m_open.rows.empty()) {
        s.blocks.push_back(std::make_shared<const Block>(m_open));
    }
    s.headers = m_headers;
    s.sheets = m_sheet + 1;
    return s;
}

bool saveWorkbook(const LogWorkbook::Snapshot& snapshot, const QString& fileName,
                  long long stopAfterRows) {
    const QFileInfo target(fileName);
    // A name of its own in the target's folder: the finished file then replaces the old one in
    // one step.
    QString partial;
    {
        QTemporaryFile reserve(target.absoluteDir().filePath(
            QStringLiteral(".") + target.fileName() + QStringLiteral(".XXXXXX")));
        // The reserved file is kept when the object closes; only its name is used, and the writer
        // opens it again by path.
        reserve.setAutoRemove(false);
        if (!reserve.open()) {
            return false;
        }
        partial = reserve.fileName();
    }
    // The new file gets the old one's permissions, or those of an ordinary new file.
    QFile::setPermissions(partial, target.exists() ? QFile::permissions(target.absoluteFilePath())
                                                   : QFile::ReadOwner | QFile::WriteOwner |
                                                         QFile::ReadUser | QFile::WriteUser |
                                                         QFile::ReadGroup | QFile::ReadOther);
    const QByteArray partialPath = QFile::encodeName(partial);
    const QByteArray tmpDir = QFile::encodeName(target.absolutePath());

    // The writer prints its numbers with the C library: "." whatever the desktop's locale.
    const platform::CNumbersOnThisThread cNumbers;
    lxw_workbook_options options{};
    // Constant-memory mode writes rows as they come and keeps its temporary files in the target's
    // folder; a snapshot's rows rise on each sheet, the order this mode needs.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(tmpDir.constData());
    lxw_workbook* workbook = workbook_new_opt(partialPath.constData(), &options);
    if (workbook == nullptr) {
        QFile::remove(partial);
        return false;
    }
    lxw_format* centred = workbook_add_format(workbook);
    format_set_align(centred, LXW_ALIGN_CENTER);
    lxw_format* stamp = workbook_add_format(workbook);
    format_set_align(stamp, LXW_ALIGN_CENTER);
    format_set_num_format(stamp, "m/d/yy h:mm:ss");

    std::vector<lxw_worksheet*> sheets;
    for (int i = 0; i < snapshot.sheets; ++i) {
        lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
        worksheet_set_column(sheet, 0, 0, 18, nullptr);
        worksheet_set_column(sheet, 1, 5, 11, nullptr);
        sheets.push_back(sheet);
    }

    bool ok = true;
    long long written = 0;
    for (const auto& block : snapshot.blocks) {
        for (const LogWorkbook::Row& row : block->rows) {
            // Header rows count too; with stopAfterRows 0 the very first row already fails.
            if (stopAfterRows >= 0 && written++ >= stopAfterRows) {
                ok = false;
                break;
            }
            lxw_worksheet* sheet = sheets.at(row.sheet);
            // Row records are 1-based, the writer's rows 0-based.
            const lxw_row_t r = row.row - 1;
            if (row.header >= 0) {
                const QStringList titles =
                    QStringList{QStringLiteral("Time Stamp"), QStringLiteral("Time (sec)")} +
                    snapshot.headers.at(static_cast<std::size_t>(row.header));
                for (qsizetype c = 0; c < titles.size(); ++c) {
                    const QByteArray text = titles.at(c).toUtf8();
                    ok = ok && worksheet_write_string(sheet, r, static_cast<lxw_col_t>(c),
                                                      text.constData(), centred) == LXW_NO_ERROR;
                }
                continue;
            }
            const double* numbers = block->numbers.data() + row.offset;
            ok = ok && worksheet_write_number(sheet, r, 0, numbers[0], stamp) == LXW_NO_ERROR;
            // Columns 1 to count+1 hold elapsed seconds and the values; column 0 was the time
            // stamp.
            for (int c = 1; c < row.count + 2; ++c) {
                // A value the meter did not give leaves its cell empty: no number stands for it.
                if (std::isnan(numbers[c])) {
                    continue;
                }
                ok = ok && worksheet_write_number(sheet, r, static_cast<lxw_col_t>(c), numbers[c],
                                                  centred) == LXW_NO_ERROR;
            }
        }
        if (!ok) {
            break;
        }
    }
    if (!ok) {
        // The workbook is given up: nothing of it replaces the saved file.
        workbook_close(workbook);
        QFile::remove(partial);
        return false;
    }
    if (workbook_close(workbook) != LXW_NO_ERROR) {
        QFile::remove(partial);
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(partial.toStdU16String()),
                            std::filesystem::path(target.absoluteFilePath().toStdU16String()), ec);
    if (ec) {
        QFile::remove(partial);
        return false;
    }
    return true;
}

} // namespace logger
