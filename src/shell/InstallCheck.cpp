/*
 * Reports on the given stream where the certificate template and LibreOffice were found, or that
 * either is missing, with the exit code raised to 2 for each one missing. Both checks always run,
 * so a missing template does not hide the LibreOffice line.
 */
#include "shell/InstallCheck.h"

#include "platform/Platform.h"
#include "validation/Certificate.h"
#include "validation/CertificateRun.h"

#include <QDir>

namespace shell {

int checkInstall(const QString& programFolder, QTextStream& out) {
    int rc = 0;
    const QString found = validation::findCertificateTemplate(programFolder);
    if (!found.isEmpty()) {
        out << "Certificate template: " << QDir::toNativeSeparators(found) << Qt::endl;
    } else {
        // The missing line names each folder that platform::dataFolders gives for the program
        // folder, in its order, so the user sees where the template was expected.
        QStringList looked;
        for (const QString& folder : platform::dataFolders(programFolder)) {
            looked << QDir::toNativeSeparators(folder);
        }
        out << "Certificate template: missing (looked in " << looked.join(QStringLiteral(", "))
            << "); reinstall the program." << Qt::endl;
        rc = 2;
    }
    const QString office = validation::OfficeConverter::findOffice();
    if (!office.isEmpty()) {
        out << "LibreOffice: " << QDir::toNativeSeparators(office) << Qt::endl;
    } else {
        out << "LibreOffice: missing; the Z-Test certificate's PDF needs LibreOffice Calc "
               "(on Debian: apt install libreoffice-calc-nogui)."
            << Qt::endl;
        rc = 2;
    }
    return rc;
}

} // namespace shell
