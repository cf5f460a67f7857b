/*
 * Fills a certificate sheet inside an .xlsx template and converts the result to other formats
 * through an office program. certificateRecord picks the log line for a serial, and
 * certificateCells pairs its fields with what the meter reported as cell texts.
 * CertificateWorkbook::open reads the template with libzip, finds the sheet's XML entry through
 * workbook.xml and its relationships, checks the sheet protection against a password and keeps the
 * parsed sheet. setCell edits that tree, and save copies the template file and replaces only the
 * sheet entry in the copy. OfficeConverter runs LibreOffice headless with one private profile
 * shared by every conversion of the run, one conversion at a time.
 */
#include "validation/Certificate.h"

#include "tables/FileHelpers.h"
#include "tables/NumberFormat.h"
#include "validation/ValidationLog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <pugixml.hpp>
#include <zip.h>

#include <memory>
#include <mutex>

namespace validation {

namespace {

// The whole of one zip entry, or nothing.
std::optional<QByteArray> readEntry(zip_t* archive, const char* name) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The size must be known, because the buffer is allocated in full before reading.
    if (zip_stat(archive, name, 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0) {
        return std::nullopt;
    }
    zip_file_t* file = zip_fopen(archive, name, 0);
    if (file == nullptr) {
        return std::nullopt;
    }
    QByteArray data(static_cast<qsizetype>(stat.size), Qt::Uninitialized);
    const zip_int64_t got = zip_fread(file, data.data(), stat.size);
    zip_fclose(file);
    // A short read counts as failure, so a caller never gets a partial entry.
    if (got != static_cast<zip_int64_t>(stat.size)) {
        return std::nullopt;
    }
    return data;
}

// "C9" -> column 3, row 9.
bool splitReference(const QString& reference, int& column, int& row) {
    column = 0;
    qsizetype i = 0;
    while (i < reference.size() && reference.at(i).isLetter()) {
        // Letters are read as a base-26 number with A as 1: "AB12" gives 1*26+2 = 28 and row 12.
        // "$C$9" fails, since '$' is no letter, the column stays 0 and the rest does not parse as
        // a row.
        column = column * 26 + (reference.at(i).toUpper().unicode() - u'A' + 1);
        ++i;
    }
    bool ok = false;
    row = reference.mid(i).toInt(&ok);
    return ok && column > 0 && row > 0;
}

bool sha512Matches(const pugi::xml_node& protection, const QString& password) {
    const QByteArray salt =
        QByteArray::fromBase64(QByteArray(protection.attribute("saltValue").as_string()));
    const QByteArray expected =
        QByteArray::fromBase64(QByteArray(protection.attribute("hashValue").as_string()));
    // A missing spinCount means 100000 rounds.
    const unsigned spins = protection.attribute("spinCount").as_uint(100000);
    QByteArray utf16le;
    // The password is hashed as UTF-16 little-endian, low byte first, after the decoded salt.
    for (const QChar c : password) {
        utf16le.append(static_cast<char>(c.unicode() & 0xFF));
        utf16le.append(static_cast<char>(c.unicode() >> 8));
    }
    QByteArray hash = QCryptographicHash::hash(salt + utf16le, QCryptographicHash::Sha512);
    // Each round hashes the previous digest followed by the round number as four little-endian
    // bytes.
    for (unsigned i = 0; i < spins; ++i) {
        QByteArray counter(4, '\0');
        counter[0] = static_cast<char>(i & 0xFF);
        counter[1] = static_cast<char>((i >> 8) & 0xFF);
        counter[2] = static_cast<char>((i >> 16) & 0xFF);
        counter[3] = static_cast<char>((i >> 24) & 0xFF);
        hash = QCryptographicHash::hash(hash + counter, QCryptographicHash::Sha512);
    }
    // An empty or undecodable hashValue never matches, not even an empty password.
    return !expected.isEmpty() && hash == expected;
}

} // namespace

std::optional<QString> certificateRecord(const QStringList& lines, const QString& serial) {
    // The serial as a record holds it, so one with an odd character still finds its records.
    const QString field = recordField(serial);
    // Walks from the end, so the latest line for the serial wins when the log holds several.
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        if (tables::GetTabField(*it, 1) == field) {
            return *it;
        }
    }
    return std::nullopt;
}

CellTexts certificateCells(const std::optional<QString>& record, const MeterFacts& meter) {
    // Every field of a missing record reads as empty text.
    const auto field = [&record](int n) {
        return record ? tables::GetTabField(*record, n) : QString();
    };
    const QString none = QLatin1String(kNotRead);
    QString checkResult = none;
    if (meter.checkResult) {
        // Exactly 1 is a fail, any other value read is a pass, and an unread result shows
        // kNotRead.
        checkResult = *meter.checkResult == 1 ? QStringLiteral("Fail") : QStringLiteral("Pass");
    }
    // Without a record only C9 and E9 show kNotRead; the record's other cells are left empty.
    return {
        {QStringLiteral("C9"), record ? field(2) : none},
        {QStringLiteral("E9"), record ? field(3) : none},
        {QStringLiteral("C11"), meter.firmwareText.isEmpty() ? none : meter.firmwareText},
        {QStringLiteral("C13"), meter.serial},
        {QStringLiteral("C23"), field(4)},
        {QStringLiteral("C17"), field(5)},
        {QStringLiteral("C25"), field(6)},
        {QStringLiteral("C29"), field(7)},
        {QStringLiteral("C27"), field(8)},
        {QStringLiteral("C31"), field(9)},
        {QStringLiteral("C33"),
         meter.checkValue ? tables::MaskFormat(*meter.checkValue, u"0.00") : none},
        {QStringLiteral("C35"), checkResult},
        {QStringLiteral("C37"), meter.storedDateTime},
    };
}

QString storedDateTimeText(const QStringList& replies) {
    QStringList parts;
    // Replies beyond the sixth are ignored, and a missing one counts as blank.
    for (qsizetype i = 0; i < 6; ++i) {
        parts << (i < replies.size() ? replies.at(i).mid(6) : QString());
        if (parts.back().trimmed().isEmpty()) {
            return QLatin1String(kNotRead); // a stamp with a hole in it is no stamp
        }
    }
    // Reordered as month, day, year, then hour, minute, second, with each text kept as sent, so no
    // zero padding is added.
    return parts.at(1) + u'/' + parts.at(2) + u'/' + parts.at(0) + u' ' + parts.at(3) + u':' +
           parts.at(4) + u':' + parts.at(5);
}

QString certificateFileName(const QString& serial, const QString& extension) {
    return tables::fileNamePart(serial) + QStringLiteral("_Z_CHK_Cert") + extension;
}

QString certificatePdfPath(const QString& logPath, const QString& serial) {
    QString folder = tables::folderOf(logPath);
    // A folder text of at most one character, such as an empty one, becomes the root in the
    // platform's separator; the file name is appended straight to the folder text.
    if (folder.size() <= 1) {
        folder = QDir::toNativeSeparators(QStringLiteral("/"));
    }
    return folder + certificateFileName(serial, QStringLiteral(".pdf"));
}

QString legacySheetPasswordHash(const QString& password) {
    unsigned hash = 0;
    for (qsizetype i = 0; i < password.size(); ++i) {
        // Each character's low byte is shifted left by its position plus one, and bits from 15 up
        // are folded back into the low 15 bits before the XOR.
        unsigned value = static_cast<unsigned>(password.at(i).unicode() & 0xFF) << (i + 1);
        const unsigned rotated = value >> 15;
        value &= 0x7FFF;
        hash ^= (value | rotated);
    }
    hash ^= static_cast<unsigned>(password.size());
    // For "a": 0x61 << 1 = 0xC2, XOR length 1 gives 0xC3, XOR 0xCE4B gives 0xCE88, so "CE88".
    hash ^= 0xCE4B;
    // Upper-case hex without padding; open compares it to the file's text case-insensitively.
    return QString::number(hash, 16).toUpper();
}

CertificateWorkbook::Error CertificateWorkbook::open(const QString& templatePath,
                                                     const QString& sheetPassword) {
    // m_template is the file save later copies.
    m_template = templatePath;
    int error = 0;
    const QByteArray path = QFile::encodeName(templatePath);
    zip_t* archive = zip_open(path.constData(), ZIP_RDONLY, &error);
    if (archive == nullptr) {
        return Error::Unreadable;
    }
    // The archive is only read, so every return discards it without writing anything.
    std::unique_ptr<zip_t, decltype(&zip_discard)> closer(archive, &zip_discard);
    const auto workbookXml = readEntry(archive, "xl/workbook.xml");
    const auto relsXml = readEntry(archive, "xl/_rels/workbook.xml.rels");
    if (!workbookXml || !relsXml) {
        return Error::Unreadable;
    }
    pugi::xml_document workbook;
    pugi::xml_document rels;
    if (!workbook.load_buffer(workbookXml->constData(), workbookXml->size()) ||
        !rels.load_buffer(relsXml->constData(), relsXml->size())) {
        return Error::Unreadable;
    }
    QString relation;
    // The sheet is found by its display name, and its r:id names the relationship that points to
    // the sheet's XML part; with several matches the last wins.
    for (const pugi::xml_node sheet :
         workbook.child("workbook").child("sheets").children("sheet")) {
        if (QString::fromUtf8(sheet.attribute("name").as_string()) ==
            QLatin1String(kCertificateSheet)) {
            relation = QString::fromUtf8(sheet.attribute("r:id").as_string());
        }
    }
    if (relation.isEmpty()) {
        return Error::NoSheet;
    }
    QString target;
    for (const pugi::xml_node r : rels.child("Relationships").children("Relationship")) {
        if (QString::fromUtf8(r.attribute("Id").as_string()) == relation) {
            target = QString::fromUtf8(r.attribute("Target").as_string());
        }
    }
    if (target.isEmpty()) {
        return Error::NoSheet;
    }
    // A relative Target resolves against xl/, so "worksheets/sheet1.xml" becomes
    // "xl/worksheets/sheet1.xml"; a leading slash means a path from the archive root.
    m_sheetEntry = target.startsWith(u'/') ? target.mid(1) : QStringLiteral("xl/") + target;
    const auto sheetXml = readEntry(archive, m_sheetEntry.toUtf8().constData());
    if (!sheetXml) {
        return Error::Unreadable;
    }
    auto sheet = std::make_shared<pugi::xml_document>();
    if (!sheet->load_buffer(sheetXml->constData(), sheetXml->size())) {
        return Error::Unreadable;
    }
    const pugi::xml_node protection = sheet->child("worksheet").child("sheetProtection");
    // An unprotected sheet opens with any password. The legacy password attribute is tried before
    // hashValue, and a protection element with neither accepts any password.
    if (protection) {
        bool matches = true;
        if (protection.attribute("password")) {
            matches =
                QString::fromUtf8(protection.attribute("password").as_string())
                    .compare(legacySheetPasswordHash(sheetPassword), Qt::CaseInsensitive) == 0;
        } else if (protection.attribute("hashValue")) {
            matches = sha512Matches(protection, sheetPassword);
        }
        if (!matches) {
            return Error::WrongPassword;
        }
    }
    // m_sheet is set only after every check passes; until a successful open, setCell and cellText
    // do nothing and save fails.
    m_sheet = std::move(sheet);
    return Error::None;
}

void CertificateWorkbook::setCell(const QString& reference, const QString& text) {
    int column = 0;
    int row = 0;
    // Invalid references and calls before a successful open are ignored silently.
    if (!m_sheet || !splitReference(reference, column, row)) {
        return;
    }
    pugi::xml_node data = m_sheet->child("worksheet").child("sheetData");
    if (!data) {
        return;
    }
    // The row, found or put in its place among the others.
    pugi::xml_node rowNode;
    // Rows are taken to be in ascending r order: a new row goes before the first one with a higher
    // number, or at the end, so the order holds.
    for (pugi::xml_node r : data.children("row")) {
        const int number = r.attribute("r").as_int();
        if (number == row) {
            rowNode = r;
            break;
        }
        if (number > row) {
            rowNode = data.insert_child_before("row", r);
            rowNode.append_attribute("r") = row;
            break;
        }
    }
    if (!rowNode) {
        rowNode = data.append_child("row");
        rowNode.append_attribute("r") = row;
    }
    // The cell, likewise in column order.
    const QByteArray ref = reference.toUpper().toUtf8();
    pugi::xml_node cell;
    for (pugi::xml_node c : rowNode.children("c")) {
        int cColumn = 0;
        int cRow = 0;
        splitReference(QString::fromUtf8(c.attribute("r").as_string()), cColumn, cRow);
        if (cColumn == column) {
            cell = c;
            break;
        }
        if (cColumn > column) {
            cell = rowNode.insert_child_before("c", c);
            cell.append_attribute("r") = ref.constData();
            break;
        }
    }
    if (!cell) {
        cell = rowNode.append_child("c");
        cell.append_attribute("r") = ref.constData();
    }
    // Old content (value, formula or inline string) is removed, but other attributes such as the
    // style s stay, so the cell keeps its look.
    while (cell.first_child()) {
        cell.remove_child(cell.first_child());
    }
    cell.remove_attribute("t");
    cell.append_attribute("t") = "inlineStr";
    pugi::xml_node t = cell.append_child("is").append_child("t");
    // Keeps leading and trailing spaces of the text.
    t.append_attribute("xml:space") = "preserve";
    t.text().set(text.toUtf8().constData());
}

QString CertificateWorkbook::cellText(const QString& reference) const {
    if (!m_sheet) {
        return {};
    }
    // Only inline strings are read back, as setCell writes them; a cell holding a shared string or
    // a number gives empty text.
    const QByteArray ref = reference.toUpper().toUtf8();
    for (const pugi::xml_node r : m_sheet->child("worksheet").child("sheetData").children("row")) {
        for (const pugi::xml_node c : r.children("c")) {
            if (ref == c.attribute("r").as_string()) {
                return QString::fromUtf8(c.child("is").child("t").text().as_string());
            }
        }
    }
    return {};
}

CertificateWorkbook::Error CertificateWorkbook::save(const QString& path) const {
    if (!m_sheet) {
        return Error::WriteFailed;
    }
    // The sheet as filled, written once into the copy of the template.
    struct Writer : pugi::xml_writer {
        QByteArray bytes;
        void write(const void* data, size_t size) override {
            bytes.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
        }
    } sheetXml;
    // Raw format writes the XML without indentation.
    m_sheet->save(sheetXml, "", pugi::format_raw);
    // QFile::copy does not overwrite, so an existing file at path is removed first.
    QFile::remove(path);
    if (!QFile::copy(m_template, path)) {
        return Error::WriteFailed;
    }
    // The copy takes the template's permissions; the owner must be able to write so libzip can
    // rewrite the file.
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                               QFile::ReadOther);
    int error = 0;
    const QByteArray name = QFile::encodeName(path);
    zip_t* archive = zip_open(name.constData(), 0, &error);
    if (archive == nullptr) {
        return Error::WriteFailed;
    }
    const zip_int64_t index = zip_name_locate(archive, m_sheetEntry.toUtf8().constData(), 0);
    // With freep 0 libzip does not take the bytes, so sheetXml must live until zip_close; as a
    // local of this call it does.
    zip_source_t* source =
        index < 0 ? nullptr
                  : zip_source_buffer(archive, sheetXml.bytes.constData(),
                                      static_cast<zip_uint64_t>(sheetXml.bytes.size()), 0);
    if (source == nullptr ||
        zip_file_replace(archive, static_cast<zip_uint64_t>(index), source, 0) != 0) {
        // After a failed replace the source is still this code's to free.
        if (source != nullptr) {
            zip_source_free(source);
        }
        zip_discard(archive);
        // A failed write leaves no half-made certificate at path.
        QFile::remove(path);
        return Error::WriteFailed;
    }
    // Changes reach the file only in zip_close; if it fails, zip_discard releases the archive.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        QFile::remove(path);
        return Error::WriteFailed;
    }
    return Error::None;
}

QString OfficeConverter::findOffice() {
    // The PATH is searched first, then the usual install places in the listed order.
    for (const char* name : {"soffice", "libreoffice"}) {
        const QString found = QStandardPaths::findExecutable(QLatin1String(name));
        if (!found.isEmpty()) {
            return found;
        }
    }
    const QStringList usual = {
        QStringLiteral("C:/Program Files/LibreOffice/program/soffice.exe"),
        QStringLiteral("C:/Program Files (x86)/LibreOffice/program/soffice.exe"),
        QStringLiteral("/Applications/LibreOffice.app/Contents/MacOS/soffice"),
        QStringLiteral("/usr/lib/libreoffice/program/soffice"),
        QStringLiteral("/opt/libreoffice/program/soffice"),
    };
    for (const QString& path : usual) {
        if (QFileInfo(path).isExecutable()) {
            return path;
        }
    }
    return {};
}

bool OfficeConverter::available() const {
    // A program set by setOffice replaces the search.
    const QString office = m_office.isEmpty() ? findOffice() : m_office;
    return !office.isEmpty() && QFileInfo(office).isExecutable();
}

OfficeConverter::Result OfficeConverter::convert(const QString& input, const QString& outputFormat,
                                                 const QString& outDir, QString& output,
                                                 std::chrono::milliseconds timeLimit) {
    const QString office = m_office.isEmpty() ? findOffice() : m_office;
    if (office.isEmpty() || !QFileInfo(office).isExecutable()) {
        return Result::NoOffice;
    }
    // One profile for the program's run, made on the first conversion and kept warm after it.
    // Conversions take turns: a profile serves one office process at a time.
    static std::mutex turns;
    // Function-local statics: the profile folder is made on the first call and removed when
    // statics are destroyed at exit, and the mutex makes each office run exclusive for its whole
    // length.
    static QTemporaryDir profile(QDir::tempPath() + QStringLiteral("/kr420-office-XXXXXX"));
    std::lock_guard lock(turns);
    // A profile folder that could not be made fails every conversion of the run, since the static
    // is never made again.
    if (!profile.isValid()) {
        return Result::Failed;
    }
    QProcess process;
    process.setProgram(office);
    process.setArguments(
        {QStringLiteral("--headless"), QStringLiteral("--invisible"), QStringLiteral("--norestore"),
         QStringLiteral("--nolockcheck"), QStringLiteral("--nodefault"), QStringLiteral("--nologo"),
         QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
         QStringLiteral("--convert-to"), outputFormat, QStringLiteral("--outdir"), outDir, input});
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start();
    // A program that does not start within 10 s is reported as no office.
    if (!process.waitForStarted(10000)) {
        return Result::NoOffice;
    }
    // The limit is passed as int milliseconds; on timeout the process is killed and given up to 5
    // s to end.
    if (!process.waitForFinished(static_cast<int>(timeLimit.count()))) {
        process.kill();
        process.waitForFinished(5000);
        return Result::TimedOut;
    }
    // Office names the result after the input's complete base name: "/tmp/a.b.xlsx" with "pdf"
    // gives "<outDir>/a.b.pdf". output is set before the checks, so it holds this path even on
    // Failed.
    output = QDir(outDir).filePath(QFileInfo(input).completeBaseName() + u'.' + outputFormat);
    // A zero exit code alone is not enough: the output file must also exist and be non-empty.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 ||
        !QFileInfo(output).isFile() || QFileInfo(output).size() == 0) {
        return Result::Failed;
    }
    return Result::Done;
}

} // namespace validation
