// The validation certificate: the record and meter values at their cells of our own template,
// the PDF made by LibreOffice and read back with pdftotext, what the meter did not answer, and
// every way it can fail.

#include "../shell/MeterFixture.h"
#include "ZTestControls.h"

#include "validation/Certificate.h"
#include "validation/CertificateRun.h"
#include "validation/Form_ZCHK.h"
#include "validation/ValidationLog.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <zip.h>

using validation::CertificateOutcome;
using End = CertificateOutcome::End;

// Tests the certificate procedure from its pure helpers up to a full button press. The helpers
// covered are record selection, stamp text, PDF path building and cell mapping. The workbook
// wrapper is tested on the bundled template, and Form_ZCHK is driven against the simulated meter
// in MeterFixture, with the PDF read back through pdftotext. OpenCertificate stores the log path
// in the settings before start-up, opens the window on the template and catches file-open requests
// instead of launching a viewer; make() then clicks the button and waits for certificateFinished.
// Template digests are compared before and after to show the template file is only read. The
// data-driven failure test injects one fault per row and checks the outcome, the prompt text and
// which PDF, if any, is left behind.
class CertificateTest : public QObject {
    Q_OBJECT
private slots:
    void recordPathsAndStamp();
    void templateSheetAndPassword();
    void recordFieldsReachThePdf();
    void unreadValuesAndOddSerialsSayNoMoreThanTheMeter();
    void noLogStillGivesAPdf();
    void xlsTemplateIsConvertedFirst();
    void failuresSayWhatToDo_data();
    void failuresSayWhatToDo();
};

namespace {

// The path is fixed at build time; every test that fills a certificate reads this file, and
// several compare its SHA-256 afterwards.
const QString kTemplate = QStringLiteral(KR420_CERTIFICATE_TEMPLATE);

// A file that cannot be opened yields an empty QByteArray rather than a failure, so the
// comparisons rely on the file existing.
QByteArray digest(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly)
               ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
               : QByteArray();
}

// "-" sends the text to standard output, and -layout keeps the columns on their lines. If
// pdftotext is missing or overruns the 30 s wait, whatever was read (possibly nothing) is
// returned, and the contains() checks then fail with the text printed.
QString pdfText(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The nine fields come in log order: serial, date, time, check value, verdict, temperature,
// performed by, tag and comment. Index 8 is the comment that a later test overwrites.
QStringList record(const QString& serial, const QString& date, const QString& verdict) {
    return {serial, date, "14:07:31", "0.42", verdict, " 21.3 C", "QA team", "TI-204", "bench"};
}

// Renames the workbook's sheets in its xl/workbook.xml.
bool renameSheet(const QString& path, const char* name) {
    int error = 0;
    // Flags 0 open an existing archive only; a missing file gives nullptr and false.
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), 0, &error);
    if (archive == nullptr) {
        return false;
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The entry's uncompressed size sizes the buffer that zip_fread fills.
    zip_stat(archive, "xl/workbook.xml", 0, &stat);
    QByteArray xml(static_cast<qsizetype>(stat.size), '\0');
    zip_file_t* file = zip_fopen(archive, "xl/workbook.xml", 0);
    zip_fread(file, xml.data(), stat.size);
    zip_fclose(file);
    // zip_source_buffer is given freep 0, so libzip neither copies nor frees this data and reads
    // it when zip_close writes the archive; the bytes must therefore still be alive at that point.
    static QByteArray edited;
    // Only the exact attribute text is replaced. A workbook without it is written back unchanged,
    // and the function still reports success.
    edited = xml.replace("name=\"Z-Test Certificate\"", QByteArray("name=\"") + name + '"');
    zip_source_t* source =
        zip_source_buffer(archive, edited.constData(), static_cast<zip_uint64_t>(edited.size()), 0);
    // The entry is replaced at the index found by its name, so the rest of the archive is kept as
    // it was.
    const bool ok =
        zip_file_replace(archive,
                         static_cast<zip_uint64_t>(zip_name_locate(archive, "xl/workbook.xml", 0)),
                         source, 0) == 0;
    // Changes reach the disk only in zip_close, which needs a writable file; both the replace and
    // the close must succeed.
    return zip_close(archive) == 0 && ok;
}

// Holds a started MeterFixture and the Z-Test window for one test, with every path the window
// asked to open.
struct OpenCertificate {
    explicit OpenCertificate(const QString& logPath) {
        // Written before open() starts the application, so the window starts with this log path;
        // noLogStillGivesAPdf reads it back through logPath().
        QSettings().setValue("Z-Test/Filename", logPath);
    }
    bool open() {
        // A failed start-up or window open both leave window null, and open() reports false.
        window = f.startUp() ? f.openZTest() : nullptr;
        if (window == nullptr) {
            return false;
        }
        window->setCertificateTemplate(kTemplate);
        // The opener only records the path, so no PDF viewer starts and tests can compare the
        // exact list. The lambda captures this, so the object must stay in place while the window
        // exists.
        window->setFileOpener([this](const QString& path) { opened << path; });
        return true;
    }
    // Presses "View Certificate" and waits for the procedure's end.
    int make() {
        // The spy exists before the click, so an emission made during the click itself is still
        // caught.
        QSignalSpy finished(window, &validation::Form_ZCHK::certificateFinished);
        ZTestControls{window}.certificate()->click();
        // Two minutes leave room for the LibreOffice conversion; a timeout returns -1 instead of
        // an End value.
        if (!finished.wait(120000)) {
            return -1;
        }
        // The End is taken from the first emission's outcome and cast to int, to match the data
        // table's int column.
        return static_cast<int>(finished.first().first().value<CertificateOutcome>().end);
    }

    // Its meter, prompt and services members are what tests change to inject answers and faults.
    MeterFixture f;
    validation::Form_ZCHK* window = nullptr;
    // Paths in call order; an empty list means the procedure never reached the point of opening a
    // file.
    QStringList opened;
};

} // namespace

void CertificateTest::recordPathsAndStamp() {
    const QStringList lines = {"header",
                               "A6049\tMarch 01 2024\tx",
                               "B7\tMarch 02 2024\tx",
                               "A6049\tMarch 03 2024\tx",
                               "A60491\tMarch 04 2024\tx",                 // another meter's serial
                               "B7\tMarch 05 2024\tby A6049\tx"};          // names it in a comment
    QCOMPARE(*validation::certificateRecord(lines, "A6049"), lines.at(3)); // the later one
    QVERIFY(!validation::certificateRecord(lines, "a6049"));               // case counts
    QVERIFY(!validation::certificateRecord(lines, "A604"));
    // The replies for 251 to 256 carry 24, 3, 5, 14, 7 and 31. The text is month/day/year from
    // 252/253/251, then hour:minute:second with no zero padding, which gives "3/5/24 14:7:31".
    const QStringList stamp = {"R 251 24", "R 252 3", "R 253 5", "R 254 14", "R 255 7", "R 256 31"};
    QCOMPARE(validation::storedDateTimeText(stamp), QString("3/5/24 14:7:31"));
    // Blanking any one of the six replies makes the whole stamp "----" rather than a partial date.
    for (int unanswered = 0; unanswered < 6; ++unanswered) {
        QStringList holed = stamp;
        holed[unanswered] = QString();
        QCOMPARE(validation::storedDateTimeText(holed), QString("----"));
    }
    // Pinned to a fixed four-hex-digit result so that any change to the hashing shows up here.
    QCOMPARE(validation::legacySheetPasswordHash("password"), QString("83AF"));

    // The serial number comes from the meter: only what a file name may hold reaches the path.
    const struct {
        const char* logPath;
        const char* serial;
        const char* pdf;
    } paths[] = {
        {"/data/cal/log.txt", "A6049", "/data/cal/A6049_Z_CHK_Cert.pdf"},
        {"/log.txt", "A6049", "/A6049_Z_CHK_Cert.pdf"},
        {"/data/cal/log.txt", "../../etc/x", "/data/cal/_._.._etc_x_Z_CHK_Cert.pdf"},
        {"/data/cal/log.txt", "C:\\KR 4*2?", "/data/cal/C__KR_4_2__Z_CHK_Cert.pdf"},
        {"/data/cal/log.txt", " A6049 ", "/data/cal/A6049_Z_CHK_Cert.pdf"},
    };
    for (const auto& c : paths) {
        QCOMPARE(validation::certificatePdfPath(c.logPath, c.serial), QString(c.pdf));
    }

    validation::MeterFacts facts;
    facts.checkValue = 1.234;
    facts.checkResult = 1.0;
    facts.storedDateTime = "N/A";
    // With no log record, the record-based cells come out "----", C9 first. The check value is
    // formatted with two decimals in the current locale, so 1.234 becomes "1.23".
    const auto cells = validation::certificateCells(std::nullopt, facts);
    QCOMPARE(cells.front().first, QString("C9"));
    QCOMPARE(cells.front().second, QString("----"));
    QCOMPARE(cells.at(1).second, QString("----"));
    QCOMPARE(cells.at(2), std::make_pair(QString("C11"), QString("----"))); // R 23 unanswered
    QCOMPARE(cells.at(5), std::make_pair(QString("C17"), QString()));
    QCOMPARE(cells.at(10).second, QString("1" + QLocale().decimalPoint() + "23"));
    QCOMPARE(cells.at(11).second, QString("Fail"));
    // Of 0, 1 and 2, only a check result of exactly 1.0 gives "Fail".
    for (const double result : {0.0, 2.0}) {
        facts.checkResult = result;
        QCOMPARE(validation::certificateCells(std::nullopt, facts).at(11).second, QString("Pass"));
    }
    // Unanswered reads are not read, never a result.
    facts.checkValue.reset();
    facts.checkResult.reset();
    const auto unread = validation::certificateCells(std::nullopt, facts);
    QCOMPARE(unread.at(10), std::make_pair(QString("C33"), QString("----")));
    QCOMPARE(unread.at(11), std::make_pair(QString("C35"), QString("----")));
}

void CertificateTest::templateSheetAndPassword() {
    QVERIFY(QFileInfo(kTemplate).isFile());
    const QByteArray before = digest(kTemplate);
    // The wrapper is reused after the failed first open, so a failed open must leave it usable for
    // the next one.
    validation::CertificateWorkbook book;
    QCOMPARE(book.open(kTemplate, "wrong1"), validation::CertificateWorkbook::Error::WrongPassword);
    QCOMPARE(book.open(kTemplate, app::AccessSettings::load().certificateSheetPassword),
             validation::CertificateWorkbook::Error::None);
    book.setCell("C13", "A6049");
    book.setCell("C9", "March 05 2024");
    // setCell must create cells the template lacks, not only overwrite existing ones.
    book.setCell("G12", "new cell"); // a cell the template does not have
    QTemporaryDir dir;
    QCOMPARE(book.save(dir.filePath("filled.xlsx")), validation::CertificateWorkbook::Error::None);
    validation::CertificateWorkbook filled;
    // The saved copy is reopened with a literal password, so saving keeps a sheet protection that
    // this password opens.
    QCOMPARE(filled.open(dir.filePath("filled.xlsx"), "KRcert"),
             validation::CertificateWorkbook::Error::None);
    QCOMPARE(filled.cellText("C13"), QString("A6049"));
    QCOMPARE(filled.cellText("C9"), QString("March 05 2024"));
    QCOMPARE(filled.cellText("G12"), QString("new cell"));
    // Open and save work on a copy in memory; the template's bytes stay the same.
    QCOMPARE(digest(kTemplate), before);

    QFile junk(dir.filePath("junk.xlsx"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("not a workbook");
    junk.close();
    // A file that is not a workbook is reported as Unreadable, not as a wrong password.
    QCOMPARE(book.open(junk.fileName(), "KRcert"),
             validation::CertificateWorkbook::Error::Unreadable);
}

void CertificateTest::recordFieldsReachThePdf() {
    QTemporaryDir dir;
    const QString log = dir.filePath("Z-Test_log.txt");
    // Two serials alternate, so the latest KR-004217 record (March 03, PASS) sits between the
    // other meter's lines.
    QVERIFY(validation::appendRecord(log, record("KR-004217", "March 01 2024", "Z-Test FAIL ")));
    QVERIFY(validation::appendRecord(log, record("OTHER-1", "March 02 2024", "Z-Test FAIL ")));
    QVERIFY(validation::appendRecord(log, record("KR-004217", "March 03 2024", "Z-Test PASS ")));
    QVERIFY(validation::appendRecord(log, record("OTHER-1", "March 04 2024", "Z-Test FAIL ")));
    const QByteArray templateBefore = digest(kTemplate);

    OpenCertificate c(log);
    // 23 is the firmware text, 274 the check value, 276 the check result, and 251 to 256 the
    // stored stamp.
    c.f.meter.setValue(23, "KR420 V8.3");
    c.f.meter.setValue(274, "1.234");
    c.f.meter.setValue(276, "1.0");
    const QStringList stamp = {"24", "3", "5", "14", "7", "31"};
    for (int i = 0; i < 6; ++i) {
        c.f.meter.setValue(251 + i, stamp.at(i));
    }
    QVERIFY(c.open());
    QCOMPARE(c.make(), static_cast<int>(End::Made));
    // The serial is not set here, so this name comes from the fixture meter's own serial.
    const QString pdf = dir.filePath("KR-004217_Z_CHK_Cert.pdf");
    QCOMPARE(c.opened, QStringList({pdf}));
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains("Z-Test Validation Certificate"), qPrintable(text));
    QVERIFY(text.contains("March 03 2024"));
    QVERIFY(!text.contains("March 01 2024"));
    QVERIFY(text.contains("Z-Test PASS"));
    QVERIFY(text.contains("KR420 V8.3"));
    QVERIFY(text.contains("KR-004217"));
    QVERIFY(text.contains("TI-204"));
    QVERIFY(text.contains("QA team"));
    QVERIFY(text.contains("1" + QLocale().decimalPoint() + "23"));
    // The meter's result 1.0 prints "Fail" although the chosen record says PASS; the two come from
    // separate sources.
    QVERIFY(text.contains("Fail"));
    QVERIFY(text.contains("3/5/24 14:7:31"));
    QCOMPARE(digest(kTemplate), templateBefore);
    // The busy cursor shown during the run must be restored once the procedure ends.
    QVERIFY(c.window->cursor().shape() != Qt::BusyCursor);

    // Made again: the old PDF is replaced.
    const QDateTime first = QFileInfo(pdf).lastModified();
    QCOMPARE(c.make(), static_cast<int>(End::Made));
    // >= is used because a file time may not advance within the timestamp's resolution; the second
    // opener call shows the run completed.
    QVERIFY(QFileInfo(pdf).lastModified() >= first);
    QCOMPARE(c.opened.size(), 2);
}

void CertificateTest::unreadValuesAndOddSerialsSayNoMoreThanTheMeter() {
    QTemporaryDir dir;
    const QString log = dir.filePath("Z-Test_log.txt");
    const QString serial = "KR/004217";
    QVERIFY(validation::appendRecord(log, record(serial, "March 03 2024", "Z-Test WARNING ")));
    // serial + "0" is a longer serial and must not be chosen, and the B7 record below names the
    // serial only in its comment.
    QVERIFY(validation::appendRecord(log, record(serial + "0", "March 04 2024", "Z-Test FAIL ")));
    QStringList namedInComment = record("B7", "March 05 2024", "Z-Test FAIL ");
    namedInComment[8] = "swapped for " + serial;
    QVERIFY(validation::appendRecord(log, namedInComment));

    OpenCertificate c(log);
    c.f.meter.setValue(34, serial);
    c.f.meter.setValue(23, "KR420 V8.3");
    QVERIFY(c.open());
    // Set after open() so that start-up still reads these values, and only the certificate's reads
    // go unanswered.
    for (const int parameter : {274, 253}) {
        c.f.meter.setUnanswered(parameter, true);
    }
    c.f.meter.setValue(276, "NaN"); // answered, but with no number in it
    QCOMPARE(c.make(), static_cast<int>(End::Made));
    // The serial's "/" does not reach the file system as a folder.
    const QString pdf = dir.filePath("KR_004217_Z_CHK_Cert.pdf");
    QCOMPARE(c.opened, QStringList({pdf}));
    // No folder may appear, so the "/" was replaced in the file name rather than followed as a
    // path.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains("March 03 2024"), qPrintable(text));
    QVERIFY(text.contains("Z-Test WARNING"));
    QVERIFY(!text.contains("March 04 2024"));
    QVERIFY(!text.contains("March 05 2024"));
    // C33 and C37 were not answered, C35 was no number.
    QCOMPARE(text.count("----"), 3);
    // With 276 answering NaN, neither verdict word may be printed for the check result.
    QVERIFY(!text.contains("Pass"));
    QVERIFY(!text.contains("Fail"));
    QVERIFY(!text.contains("1000000000"));
    QVERIFY(!text.contains("//"));
}

void CertificateTest::noLogStillGivesAPdf() {
    // A log named without a folder lives in the working folder, and its certificate beside it.
    QTemporaryDir dir;
    // The working folder is process-wide; the scope guard restores it even when a QVERIFY returns
    // early.
    const QString workingFolder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    const auto restore = qScopeGuard([&workingFolder] { QDir::setCurrent(workingFolder); });
    OpenCertificate c("no-log.txt");
    c.f.meter.setValue(23, "KR420 V8.2");
    // Result 2 prints "Pass", while with no log there is no recorded "Z-Test PASS" verdict to
    // print.
    c.f.meter.setValue(276, "2");
    QVERIFY(c.open());
    QCOMPARE(c.make(), static_cast<int>(End::Made));
    QCOMPARE(QDir::fromNativeSeparators(c.window->logPath()), dir.filePath("no-log.txt"));
    const QString text = pdfText(dir.filePath("KR-004217_Z_CHK_Cert.pdf"));
    QCOMPARE(text.count("----"), 2);
    QVERIFY(text.contains("N/A"));
    QVERIFY(text.contains("Pass"));
    QVERIFY(!text.contains("Z-Test PASS"));
}

void CertificateTest::xlsTemplateIsConvertedFirst() {
    QTemporaryDir dir;
    validation::OfficeConverter office;
    QString xls;
    // Converts the bundled template into an .xls in the temporary folder; the output path comes
    // back through xls.
    QCOMPARE(office.convert(kTemplate, "xls", dir.path(), xls, std::chrono::seconds(60)),
             validation::OfficeConverter::Result::Done);
    const QByteArray before = digest(xls);
    OpenCertificate c(dir.filePath("log.txt"));
    QVERIFY(c.open());
    c.window->setCertificateTemplate(xls);
    // The .xls is converted to a workbook first, and that copy is filled, so the .xls file's
    // digest stays the same.
    QCOMPARE(c.make(), static_cast<int>(End::Made));
    QVERIFY(pdfText(dir.filePath("KR-004217_Z_CHK_Cert.pdf")).contains("KR-004217"));
    QCOMPARE(digest(xls), before);
}

void CertificateTest::failuresSayWhatToDo_data() {
    // fault picks the injection below, end is the expected End as int, and message is a substring
    // the prompt must contain.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("message");
    QTest::newRow("no serial") << "serial" << static_cast<int>(End::NoSerial)
                               << "The meter did not answer with its serial number";
    QTest::newRow("PDF open") << "pdf" << static_cast<int>(End::PdfInUse)
                              << "Certificate file is currently open, please close to overwrite "
                                 "it.";
    QTest::newRow("no template") << "template" << static_cast<int>(End::TemplateFault)
                                 << "The certificate template was not found";
    // Three different template problems all end as TemplateFault and are told apart only by their
    // messages.
    QTest::newRow("wrong password") << "password" << static_cast<int>(End::TemplateFault)
                                    << "The certificate sheet password in the settings does not "
                                       "match";
    QTest::newRow("no sheet") << "sheet" << static_cast<int>(End::TemplateFault)
                              << "The certificate template has no sheet named \"Z-Test "
                                 "Certificate\"";
    QTest::newRow("no LibreOffice")
        << "office" << static_cast<int>(End::NoOffice) << "LibreOffice was not found";
}

void CertificateTest::failuresSayWhatToDo() {
    QFETCH(QString, fault);
    QFETCH(int, end);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString log = dir.filePath("log.txt");
    // A matching record exists, so each run fails only through the fault injected below.
    QVERIFY(validation::appendRecord(log, record("KR-004217", "March 03 2024", "Z-Test PASS ")));
    const QString pdf = dir.filePath("KR-004217_Z_CHK_Cert.pdf");
    OpenCertificate c(log);
    QVERIFY(c.open());
    if (fault == "serial") {
        c.f.meter.setValue(34, "");
    } else if (fault == "pdf") {
        // A folder with content sits at the PDF path, so the old "file" cannot be removed and the
        // run must report PdfInUse.
        QVERIFY(QDir().mkpath(pdf + "/in-use")); // something that cannot be removed
    } else if (fault == "template") {
        c.window->setCertificateTemplate(dir.filePath("missing.xlsx"));
    } else if (fault == "password") {
        c.f.services->access.certificateSheetPassword = "other1";
    } else if (fault == "sheet") {
        QFile book(dir.filePath("book.xlsx"));
        QVERIFY(QFile::copy(kTemplate, book.fileName()));
        // The copy keeps the template's permissions, which may be read-only; renameSheet needs to
        // write to it.
        QFile::setPermissions(book.fileName(), QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY(renameSheet(book.fileName(), "Other")); // the same workbook, its sheet renamed
        c.window->setCertificateTemplate(book.fileName());
    } else if (fault == "office") {
        // A PDF from an earlier run is planted first; when LibreOffice is missing, it must survive
        // byte for byte.
        QFile old(pdf);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("%PDF old certificate");
        old.close();
        c.window->setOfficeProgram(dir.filePath("no-such-office"));
    }
    QCOMPARE(c.make(), end);
    // All prompts shown are joined, so the message may appear in any of them; on failure they are
    // printed.
    QVERIFY2(c.f.prompt.askedTexts().join('\n').contains(message),
             qPrintable(c.f.prompt.askedTexts().join('\n')));
    QVERIFY(c.opened.isEmpty());
    if (fault == "office") {
        QCOMPARE(digest(pdf),
                 QCryptographicHash::hash("%PDF old certificate", QCryptographicHash::Sha256));
    } else if (fault != "pdf") {
        QVERIFY(!QFileInfo::exists(pdf));
    }
}

// The .moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(CertificateTest)
#include "CertificateTest.moc"
