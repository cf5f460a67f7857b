/*
 * Makes a meter's Z-Test certificate as a PDF placed beside the validation log. It reads the
 * serial number first and stops without it. It then checks the template, the office converter and
 * the sheet password before anything is written. It finds the serial's last log record, reads
 * firmware, check values and the stored test stamp from the meter, fills the workbook and converts
 * it to PDF in a temporary folder. Each early return sets the outcome's end and tells the operator
 * through the prompt. The time spent is split into meter, fill and conversion buckets.
 */
#include "validation/CertificateRun.h"

#include "app/AppInfo.h"
#include "app/Prompt.h"
#include "link/ParameterAccess.h"
#include "link/Protocol.h"
#include "link/SerialLink.h"
#include "platform/Platform.h"
#include "tables/NumberFormat.h"
#include "validation/ValidationLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace validation {

using meterlink::Parameter;

namespace {

const QString kTemplateName = QStringLiteral("Z_Test_Certificate_Template");

// Moves a finished file into place, across file systems too.
bool moveInto(const QString& from, const QString& to) {
    // A rename is tried first. It fails when the two paths are on different file systems, so the
    // file is then copied and the source removed.
    if (QFile::rename(from, to)) {
        return true;
    }
    if (QFile::copy(from, to)) {
        QFile::remove(from);
        return true;
    }
    // Reached when the copy also fails, for example when the target still exists, because
    // QFile::copy does not overwrite.
    return false;
}

} // namespace

QString findCertificateTemplate() {
    return findCertificateTemplate(QCoreApplication::applicationDirPath());
}

QString findCertificateTemplate(const QString& programFolder) {
    // Folders are searched in the order the platform gives them, and the first hit wins. Within
    // each folder the .xlsx form is tried before the .xls one.
    for (const QString& place : platform::dataFolders(programFolder)) {
        for (const char* extension : {".xlsx", ".xls"}) {
            const QString path = QDir(place).filePath(kTemplateName + QLatin1String(extension));
            if (QFileInfo(path).isFile()) {
                return QDir::cleanPath(path);
            }
        }
    }
    // An empty path means no template anywhere. The request passes it on, and makeCertificate then
    // reports a template fault.
    return {};
}

CertificateOutcome makeCertificate(meterlink::SerialLink& link, meterlink::ParameterAccess& params,
                                   app::Prompt& prompt, OfficeConverter& office,
                                   const CertificateRequest& request) {
    CertificateOutcome outcome;
    QElapsedTimer clock;
    // restart() returns the milliseconds since the last start and starts again. Each bucket below
    // therefore gets only the time of its own phase.
    clock.start();

    // 1. Without a serial number every log line would match: no certificate at all.
    const QString serial =
        meterlink::valueAtSixth(link.replyTo(meterlink::readRequest(Parameter::SerialNumber)));
    // The serial read is counted as meter time even when it comes back empty.
    outcome.meterMs += static_cast<double>(clock.restart());
    if (serial.trimmed().isEmpty()) {
        outcome.end = CertificateOutcome::End::NoSerial;
        prompt.message(QStringLiteral("The meter did not answer with its serial number, so no "
                                      "certificate was made.\rCheck the connection to the meter "
                                      "and try again."),
                       app::PromptIcon::Warning);
        return outcome;
    }

    // 2. The template: found, readable, with its sheet and a matching sheet password. An .xls
    // template is converted to .xlsx first.
    QTemporaryDir work;
    // The working folder is removed when `work` goes out of scope. The converted template and the
    // filled workbook live only as long as this call.
    if (!work.isValid()) {
        outcome.end = CertificateOutcome::End::ExportFailed;
        prompt.message(QStringLiteral("No room for the certificate's working files in ") +
                           QDir::tempPath(),
                       app::PromptIcon::Error, QStringLiteral("Error"));
        return outcome;
    }
    // Returns a copy of the outcome with TemplateFault set, so each template check can end the
    // procedure with a single return.
    const auto templateFault = [&](const QString& text) {
        outcome.end = CertificateOutcome::End::TemplateFault;
        prompt.message(text, app::PromptIcon::Error, QStringLiteral("Error"));
        return outcome;
    };
    if (request.templatePath.isEmpty() || !QFileInfo(request.templatePath).isFile()) {
        return templateFault(
            QStringLiteral("The certificate template was not found. It is installed with "
                           "the program as ") +
            kTemplateName + QStringLiteral(".xlsx.\rReinstall the program to restore it."));
    }
    // Everything the PDF needs is checked before anything is replaced.
    if (!office.available()) {
        outcome.end = CertificateOutcome::End::NoOffice;
        prompt.message(QStringLiteral("LibreOffice was not found, so no PDF certificate can be "
                                      "made.\rInstall LibreOffice Calc and try again."),
                       app::PromptIcon::Error, QStringLiteral("Error"));
        return outcome;
    }
    // Starts as the given template. For an .xls file it is replaced by the converted .xlsx path
    // written into the working folder.
    QString workbookTemplate = request.templatePath;
    if (request.templatePath.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive)) {
        QString converted;
        const auto result = office.convert(request.templatePath, QStringLiteral("xlsx"),
                                           work.path(), converted, request.timeLimit);
        // NoOffice is told apart from other conversion failures, so the operator is sent to
        // install LibreOffice rather than to reinstall the template.
        if (result == OfficeConverter::Result::NoOffice) {
            outcome.end = CertificateOutcome::End::NoOffice;
            prompt.message(QStringLiteral("LibreOffice was not found: it is needed to read the "
                                          ".xls certificate template and to make the PDF.\r"
                                          "Install LibreOffice Calc and try again."),
                           app::PromptIcon::Error, QStringLiteral("Error"));
            return outcome;
        }
        if (result != OfficeConverter::Result::Done) {
            return templateFault(QStringLiteral("The certificate template could not be read:\r") +
                                 request.templatePath);
        }
        workbookTemplate = converted;
    }
    CertificateWorkbook workbook;
    // The sheet password is checked here, before the log is read or the meter is asked for
    // anything else.
    switch (workbook.open(workbookTemplate, request.sheetPassword)) {
    case CertificateWorkbook::Error::None:
        break;
    case CertificateWorkbook::Error::NoSheet:
        return templateFault(QStringLiteral("The certificate template has no sheet named \"") +
                             QLatin1String(kCertificateSheet) + QStringLiteral("\":\r") +
                             request.templatePath +
                             QStringLiteral("\rReinstall the program to restore the template."));
    case CertificateWorkbook::Error::WrongPassword:
        return templateFault(
            QStringLiteral("The certificate sheet password in the settings does not match the "
                           "template's protection.\rSet the certificate sheet password to the "
                           "one of this template, or restore the template that came with the "
                           "program."));
    default:
        return templateFault(QStringLiteral("The certificate template could not be read:\r") +
                             request.templatePath);
    }

    // 3. The record: the last log line with the serial number.
    const std::optional<QStringList> lines = readLogLines(request.logPath);
    // An unreadable log gives no lines and therefore no record. The certificate is still made,
    // with certificateCells receiving an empty optional.
    const std::optional<QString> record =
        lines ? certificateRecord(*lines, serial) : std::optional<QString>();
    // Fill time covers the template checks, any .xls conversion and the log read.
    outcome.fillMs += static_cast<double>(clock.restart());

    // 4 to 7. What the meter adds; what it does not answer shows as not read.
    MeterFacts facts;
    facts.serial = serial;
    facts.firmwareText = meterlink::valueAtSixth(
        link.replyTo(meterlink::plainReadRequest(Parameter::FirmwareVersion)));
    // These two values are read by parameter number rather than by named Parameter.
    facts.checkValue = params.readNumberIfAny(274);
    facts.checkResult = params.readNumberIfAny(276);
    const QString firmwareText = meterlink::valueAtSixth(
        link.replyTo(meterlink::plainReadRequest(Parameter::FirmwareVersion)));
    const double firmware = app::Get_Firmware_Version_Number(firmwareText);
    // Which branch runs depends on the firmware answer. A blank answer gives the not-read text. A
    // version of 8.3 or above reads the stamp from the meter. A lower version gives "N/A".
    if (firmwareText.trimmed().isEmpty()) {
        facts.storedDateTime = QLatin1String(kNotRead); // whether it keeps a stamp is unknown
    } else if (firmware >= 8.3) {
        QStringList stamp;
        const int first = meterlink::number(Parameter::LastZTestStamp);
        // Six consecutive parameters, from `first` to `first + 5`, are read. Their raw replies are
        // joined in that order for storedDateTimeText.
        for (int p = first; p < first + 6; ++p) {
            stamp << link.replyTo(meterlink::plainReadRequest(p));
        }
        facts.storedDateTime = storedDateTimeText(stamp);
    } else {
        facts.storedDateTime = QStringLiteral("N/A");
    }
    outcome.meterMs += static_cast<double>(clock.restart());
    // Each cell and text pair from certificateCells is written into the open workbook, overwriting
    // what the template held there.
    for (const auto& [cell, text] : certificateCells(record, facts)) {
        workbook.setCell(cell, text);
    }

    // 8 and 9. The PDF beside the log; an old one is replaced, or the operator is told.
    outcome.pdfPath = certificatePdfPath(request.logPath, serial);
    // The old PDF is removed up front, so moveInto later meets a free target name. A file that
    // cannot be removed, such as one held open by a viewer, stops the procedure before any
    // conversion work is done.
    if (QFileInfo::exists(outcome.pdfPath) && !QFile::remove(outcome.pdfPath)) {
        outcome.end = CertificateOutcome::End::PdfInUse;
        prompt.message(
            QStringLiteral("Certificate file is currently open, please close to overwrite it."));
        return outcome;
    }

    // 10 and 11. The filled workbook, then its PDF.
    const QString filled =
        QDir(work.path()).filePath(certificateFileName(serial, QStringLiteral(".xlsx")));
    // The filled workbook is named after the serial and saved in the working folder, not beside
    // the log.
    bool made = workbook.save(filled) == CertificateWorkbook::Error::None;
    outcome.fillMs += static_cast<double>(clock.restart());
    // Starts as Failed, so a failed save skips the NoOffice branch below and ends as ExportFailed.
    OfficeConverter::Result converted = OfficeConverter::Result::Failed;
    if (made) {
        const QString outDir = QDir(work.path()).filePath(QStringLiteral("pdf"));
        QDir().mkpath(outDir);
        QString pdf;
        converted = office.convert(filled, QStringLiteral("pdf"), outDir, pdf, request.timeLimit);
        // Success needs both a finished conversion and a successful move into pdfPath.
        made = converted == OfficeConverter::Result::Done && moveInto(pdf, outcome.pdfPath);
    }
    outcome.convertMs += static_cast<double>(clock.restart());
    if (made) {
        outcome.end = CertificateOutcome::End::Made;
        return outcome;
    }
    if (converted == OfficeConverter::Result::NoOffice) {
        outcome.end = CertificateOutcome::End::NoOffice;
        // The path is cleared on every failure so the caller never opens a PDF that was not made.
        outcome.pdfPath.clear();
        prompt.message(QStringLiteral("LibreOffice was not found, so no PDF could be made.\r"
                                      "Install LibreOffice Calc and try again."),
                       app::PromptIcon::Error, QStringLiteral("Error"));
        return outcome;
    }
    outcome.end = CertificateOutcome::End::ExportFailed;
    outcome.pdfPath.clear();
    if (prompt.question(QStringLiteral(
            "Error Detected in trying to created PDF, Do you want to view as Excel?"))) {
        // The filled workbook outlives this procedure: the operator opens it.
        QTemporaryDir keep(QDir::tempPath() + QStringLiteral("/kr420-certificate-XXXXXX"));
        keep.setAutoRemove(false);
        const QString kept = QDir(keep.path()).filePath(QFileInfo(filled).fileName());
        // workbookPath is set only when the copy succeeded. A failed copy leaves it empty, and the
        // caller then opens nothing.
        if (keep.isValid() && QFile::copy(filled, kept)) {
            outcome.workbookPath = kept;
        }
    }
    return outcome;
}

} // namespace validation
