#pragma once

#include <QString>
#include <QStringList>

namespace tables {

// Result codes of EnsureFolderPath.
enum FolderCode : int {
    FolderReady = 0,    // the folder exists or was created
    FolderRelative = 1, // the path is relative
    FolderNoDrive = 2,  // a Windows path without drive or network root
    FolderCreateFailed = 3,
    FolderNamesFile = 4, // the last part has a "." in it: a file, not a folder
    FolderUnreadable = 5,
};

// A folder path taken apart: its root and the names below it, outer first.
struct FolderPathParts {
    int code = FolderReady; // FolderReady, or the code that stops the path here
    QString root;
    QStringList names;
};

// Splits a folder path by the rules of Windows (drive or network root, either separator) or of
// the other platforms (an absolute path starts at "/"). Plain text work: nothing is touched.
[[nodiscard]] FolderPathParts parseFolderPath(const QString& path, bool windows);

// Makes sure the folder exists, creating its missing folders outer first.
[[nodiscard]] int EnsureFolderPath(const QString& path);

// The folder of a file name, up to and including its last separator ("/", and "\" on Windows).
[[nodiscard]] QString folderOf(const QString& fileName);

// Text from outside (a meter's serial number) made fit to be part of a file name on every
// platform: ASCII letters and digits, "-", "_" and "." stay, anything else (a separator, ":",
// "*", a control character) becomes "_"; a leading "." too. At most 64 characters.
[[nodiscard]] QString fileNamePart(const QString& text);

// Proves a folder writable by writing a short test file and deleting it again. The test file
// is "junk.txt"; when a file of that name is already there it is left alone and a name of the
// program's own is used instead.
[[nodiscard]] bool writeTestFile(const QString& folder, const QByteArray& line);

// A file of that name in the user's documents folder (the home folder when there is none).
[[nodiscard]] QString documentsFile(const QString& fileName);

// A field of a CSV file, quoted as RFC 4180 asks when it holds a comma, a quote or a line break.
// A text a spreadsheet would run as a formula (starting with "=", "+", "-", "@", TAB or CR, and
// not a number) is written as text: quoted, behind an apostrophe.
[[nodiscard]] QString csvField(const QString& text);

// Tab-separated fields, numbered from 1. A field past the last one gives the last one.
[[nodiscard]] QString GetTabField(const QString& line, int n);
// The field padded with spaces to `width` characters; a longer field is returned unchanged.
[[nodiscard]] QString PadTabField(const QString& line, int n, int width);

} // namespace tables
