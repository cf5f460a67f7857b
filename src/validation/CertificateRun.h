#pragma once

#include "validation/Certificate.h"

#include <QString>

#include <chrono>

namespace meterlink {
class SerialLink;
class ParameterAccess;
} // namespace meterlink
namespace app {
class Prompt;
}

namespace validation {

struct CertificateRequest {
    QString logPath;
    QString templatePath; // empty: not found beside the program
    QString sheetPassword;
    std::chrono::milliseconds timeLimit{60000}; // for the office conversion
};

struct CertificateOutcome {
    enum class End {
        Made,          // the PDF is at pdfPath
        NoSerial,      // the meter did not answer
        TemplateFault, // missing, unreadable, no sheet, wrong sheet password
        NoOffice,      // no LibreOffice to make the PDF
        PdfInUse,      // the old PDF could not be replaced
        ExportFailed,  // no PDF; workbookPath is set when the operator asked to view it
    };
    End end = End::NoSerial;
    QString pdfPath;
    QString workbookPath; // the filled workbook to open instead of the PDF
    // Where the time went (ms).
    double meterMs = 0;
    double fillMs = 0;
    double convertMs = 0;
};

// The template beside the program (.xlsx, else .xls), or in the data folder it is installed
// with; empty when there is none. The first form looks from the running program's folder.
[[nodiscard]] QString findCertificateTemplate();
[[nodiscard]] QString findCertificateTemplate(const QString& programFolder);

// The certificate procedure as sequential code for a conversation thread: the meter's serial
// number, the record, the meter reads, the filled template and its PDF beside the log. Tells the
// operator what went wrong; opening the PDF or the workbook is left to the caller.
[[nodiscard]] CertificateOutcome makeCertificate(meterlink::SerialLink& link,
                                                 meterlink::ParameterAccess& params,
                                                 app::Prompt& prompt, OfficeConverter& office,
                                                 const CertificateRequest& request);

} // namespace validation
