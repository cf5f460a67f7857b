#include "app/FolderCheck.h"

#include "app/Prompt.h"
#include "tables/FileHelpers.h"

#include <QDir>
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
    const QString folder = tables::folderOf(path);
    if (!QFileInfo(folder.isEmpty() ? QStringLiteral(".") : folder).isDir() &&
        OfferToCreateFolder(folder, path.size(), prompt) != FolderOffer::Created) {
        return false;
    }
    if (tables::writeTestFile(folder.isEmpty() ? QStringLiteral(".") : folder, "Write Data")) {
        return true;
    }
    prompt.message(QStringLiteral("Error Creating Test File in Folder:") + folder +
                       QStringLiteral(".\r Please Change Filename or Folder."),
                   PromptIcon::Error, QStringLiteral("Error"));
    return false;
}

} // namespace app
