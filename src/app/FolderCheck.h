#pragma once

#include <QString>

namespace app {

class Prompt;

enum class FolderOffer { Created, Declined, Failed };

// Asks "Directory Does Dot Exist, Create a new one?" and, on Yes, creates the folder with its
// missing parents. A failure (or a file name shorter than 3 characters) is told with its code.
// For conversation threads.
[[nodiscard]] FolderOffer OfferToCreateFolder(const QString& folder, qsizetype nameLength,
                                              Prompt& prompt);

// Makes sure a file can be written at `path`: refuses a path that names no file or names a
// folder, offers to create a missing folder, writes and deletes a test file there, and checks
// that the file itself can be appended to (or created). Tells the user what went wrong and
// returns false when it cannot. For conversation threads: it waits for the user's answers.
[[nodiscard]] bool CheckFolderWritable(const QString& path, Prompt& prompt);

} // namespace app
