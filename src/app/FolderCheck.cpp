#include "app/FolderCheck.h"

#include "app/Prompt.h"
#include "tables/FileHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace app {

FolderOffer OfferToCreateFolder(const QString& folder, qsizetype nameLength, Prompt& prompt) {
    if (!prompt.question(QStringLiteral("Directory Does Dot Exist, Create a new one?"))) {
        return FolderOffer::Declined;
    }
    const int code = tables::EnsureFolderPath(folder);
    if (code != tables::FolderReady || nameLength < 3) {
        prompt.message(QStringLiteral("Error in Creating Folder, Err =") +
                       QStringLiteral("%1").arg(code, 4, 10, QLatin1Char('0')));
        return FolderOffer::Failed;
    }
    return FolderOffer::Created;
}

bool CheckFolderWritable(const QString& path, Prompt& prompt) {
    const auto refuse = [&prompt](const QString& text) {
        prompt.message(text + QStringLiteral(".\r Please Change Filename or Folder."),
                       PromptIcon::Error, QStringLiteral("Error"));
        return false;
    };
    const QString folder = tables::folderOf(path);
    // A name with no file in it (empty, or ending in a separator) or the name of a folder
    // passes no folder test, but no record could be written to it.
    if (path.isEmpty()) {
        return refuse(QStringLiteral("No log file is named"));
    }
    if (path.size() == folder.size() || QFileInfo(path).isDir()) {
        return refuse(QStringLiteral("The log file name is a folder:") + path);
    }
    if (!QFileInfo(folder.isEmpty() ? QStringLiteral(".") : folder).isDir() &&
        OfferToCreateFolder(folder, path.size(), prompt) != FolderOffer::Created) {
        return false;
    }
    if (!tables::writeTestFile(folder.isEmpty() ? QStringLiteral(".") : folder, "Write Data")) {
        return refuse(QStringLiteral("Error Creating Test File in Folder:") + folder);
    }
    // The file itself: an existing one must open for appending (nothing is written to it), a
    // new one must be possible under this name (it is made and removed again).
    QFile file(path);
    const bool existed = QFileInfo::exists(path);
    if (!file.open(existed ? QIODevice::WriteOnly | QIODevice::Append
                           : QIODevice::WriteOnly | QIODevice::NewOnly)) {
        return refuse(QStringLiteral("The log file cannot be written:") + path);
    }
    file.close();
    if (!existed) {
        file.remove();
    }
    return true;
}

} // namespace app
