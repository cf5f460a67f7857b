#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace pugi {
class xml_document;
}

namespace validation {

inline constexpr auto kCertificateSheet = "Z-Test Certificate";

// What a cell shows for something the meter did not tell, or a record that is not there.
inline constexpr auto kNotRead = "----";

// The record a certificate is made from: the last log line whose serial number field is the
// meter's serial number, exactly.
[[nodiscard]] std::optional<QString> certificateRecord(const QStringList& lines,
                                                       const QString& serial);

// What the meter tells the certificate besides the record. A read that failed stays empty and
// shows as not read.
struct MeterFacts {
    QString firmwareText;              // reply to "R 23" from its 6th character
    QString serial;                    // reply to "R 034" from its 6th character
    std::optional<double> checkValue;  // parameter 274
    std::optional<double> checkResult; // parameter 276: 1 is a fail
    QString storedDateTime;            // the meter's stamp of its last test, "N/A" or not read
};

// The cells of the certificate in the order they are filled, with their texts.
using CellTexts = std::vector<std::pair<QString, QString>>;
[[nodiscard]] CellTexts certificateCells(const std::optional<QString>& record,
                                         const MeterFacts& meter);

// "3/5/24 14:7:31" from the six stamp replies (year, month, day, hour, minute, second), each
// taken from its 7th character as the meter sent it; not read when any of them is missing.
[[nodiscard]] QString storedDateTimeText(const QStringList& replies);

// serial + "_Z_CHK_Cert" + extension, with the serial made fit for a file name.
[[nodiscard]] QString certificateFileName(const QString& serial, const QString& extension);
// Beside the validation log: its folder + the certificate's file name with ".pdf".
[[nodiscard]] QString certificatePdfPath(const QString& logPath, const QString& serial);

// The legacy 16-bit sheet-protection hash as a workbook stores it ("CBEB").
[[nodiscard]] QString legacySheetPasswordHash(const QString& password);

// The template, copied and filled: the sheet's XML is edited inside the workbook's zip.
class CertificateWorkbook {
public:
    enum class Error {
        None,
        Unreadable,    // not a workbook we can open
        NoSheet,       // no sheet of the certificate's name
        WrongPassword, // the sheet password does not match the template's protection
        WriteFailed,
    };

    // Reads `templatePath` (an .xlsx) and finds the certificate sheet; checks the password.
    Error open(const QString& templatePath, const QString& sheetPassword);
    // Sets a cell's text, keeping its look.
    void setCell(const QString& reference, const QString& text);
    // Writes the filled workbook to `path`; the template is never written.
    [[nodiscard]] Error save(const QString& path) const;

    // The text of a cell as filled (tests).
    [[nodiscard]] QString cellText(const QString& reference) const;

private:
    QString m_template;
    QString m_sheetEntry;                        // "xl/worksheets/sheet1.xml"
    std::shared_ptr<pugi::xml_document> m_sheet; // the certificate sheet, as filled
};

// LibreOffice headless, with a profile of the program's own so a user's open office session
// neither blocks it nor is disturbed.
class OfficeConverter {
public:
    // The office program: found on the PATH or in its usual install places; empty if none.
    [[nodiscard]] static QString findOffice();

    enum class Result { Done, NoOffice, Failed, TimedOut };
    // Converts `input` into `outputFormat` ("pdf", "xlsx") in `outDir`; the new file's path
    // is set on Done.
    Result convert(const QString& input, const QString& outputFormat, const QString& outDir,
                   QString& output, std::chrono::milliseconds timeLimit);

    // The program to use instead of the one found (tests).
    void setOffice(const QString& program) { m_office = program; }
    [[nodiscard]] bool available() const;

private:
    QString m_office;
};

} // namespace validation
