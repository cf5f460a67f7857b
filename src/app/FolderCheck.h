#pragma once

#include <QString>

namespace app {

class Prompt;

// Makes sure a file can be written at `path`: offers to create a missing folder, then writes
// and deletes a test file there. Tells the user what went wrong and returns false when it
// cannot. For conversation threads: it waits for the user's answers.
[[nodiscard]] bool CheckFolderWritable(const QString& path, Prompt& prompt);

} // namespace app
