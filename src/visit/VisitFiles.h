#pragma once

#include "visit/VisitState.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace visit {

// The SHA-256 of a file as lower-case hex, read in pieces; nothing when it cannot be read.
[[nodiscard]] std::optional<QString> fileSha256(const QString& path);

// Writes `data` as the folder's file `name`, whole or not at all, and returns its entry for the
// state file; nothing when it cannot be written.
[[nodiscard]] std::optional<FileEntry> writeFolderFile(const QString& folder, const QString& name,
                                                       const QByteArray& data);
// The entry of a file already in the folder (its digest and size as they are now).
[[nodiscard]] std::optional<FileEntry> entryOf(const QString& folder, const QString& name);

// Copies a file made elsewhere into the folder under a name of its own (a number is added when
// the name is taken); the name of the copy, or nothing when it could not be copied.
[[nodiscard]] std::optional<QString> copyIntoFolder(const QString& folder, const QString& source);

// Checks the folder's files against the state file: each must be there and, where the visit
// recorded its digest, unchanged. The files as they are now, and one line per fault.
struct FolderCheck {
    std::vector<FileEntry> files; // the state's files that are there, then the state file itself
    QStringList problems;
};
[[nodiscard]] FolderCheck checkFiles(const QString& folder, const VisitState& state);

// The list `sha256sum -c` reads: "<digest>  <name>" a line.
[[nodiscard]] QByteArray sha256Sums(const std::vector<FileEntry>& files);

// Checks the state file of a finished visit against the digest SHA256SUMS fixed for it when
// the visit ended; empty when it matches, else what is wrong, naming the file.
[[nodiscard]] QString checkFixedState(const QString& folder);

} // namespace visit
