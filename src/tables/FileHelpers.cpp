/*
 * Path, file and text helpers for files. EnsureFolderPath looks at the path with std::filesystem.
 * When the folder is not there, it takes the path apart with parseFolderPath and makes each
 * missing level, from the root down. folderOf, fileNamePart, csvField and the tab-field functions
 * work on text alone. writeTestFile and documentsFile reach the disk through Qt.
 */
#include "tables/FileHelpers.h"

#include <QLocale>

#include "platform/Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <filesystem>
#include <system_error>

namespace tables {

namespace {

// The state of a path: a folder, something else, nothing, or a failure to look.
enum class PathState { Folder, Other, Missing, Unreadable };

PathState pathState(const QString& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(std::filesystem::path(path.toStdU16String()), ec);
    if (ec) {
        // A missing part of the path, or a file standing where a folder belongs (not_a_directory),
        // counts as Missing. Any other error, such as denied access, counts as Unreadable.
        return ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory
                   ? PathState::Missing
                   : PathState::Unreadable;
    }
    // An absent path can be reported either way, and both end as Missing.
    if (status.type() == std::filesystem::file_type::not_found) {
        return PathState::Missing;
    }
    return status.type() == std::filesystem::file_type::directory ? PathState::Folder
                                                                  : PathState::Other;
}

} // namespace

FolderPathParts parseFolderPath(const QString& path, bool windows) {
    FolderPathParts parts;
    const QChar sep = windows ? u'\\' : u'/';
    QString p = path;
    if (windows) {
        p.replace(u'/', u'\\');
    }
    // One trailing separator goes: "C:\a\b\" becomes "C:\a\b".
    if (p.endsWith(sep)) {
        p.chop(1);
    }
    const auto lastSep = p.lastIndexOf(sep);
    const auto lastDot = p.lastIndexOf(u'.');
    // Only a dot after the last separator counts. "C:\data\log.txt" and "C:\my.folder" both stop
    // here, while "C:\a.b\c" goes on.
    if (lastSep >= 0 && lastDot > lastSep) {
        parts.code = FolderNamesFile;
        return parts;
    }
    QString rest;
    if (windows) {
        if (p.startsWith(QLatin1String("\\\\"))) {
            // A network path: the root is the server and share names.
            int seen = 0;
            qsizetype cut = p.size();
            for (qsizetype i = 0; i < p.size(); ++i) {
                // The fourth backslash ends the root. "\\server\share\logs\day" gives root
                // "\\server\share" and names logs and day. With fewer than four backslashes, the
                // whole path is the root and no names follow.
                if (p.at(i) == u'\\' && ++seen == 4) {
                    cut = i;
                    break;
                }
            }
            parts.root = p.left(cut);
            rest = p.mid(cut + 1);
        } else {
            const auto colon = p.indexOf(u':');
            if (colon < 0) {
                parts.code = FolderNoDrive;
                return parts;
            }
            // For "C:\a\b" the colon is at 1, so the root is "C:" and the rest, skipping the
            // separator after the colon, is "a\b".
            parts.root = p.left(colon + 1);
            rest = p.mid(colon + 2);
        }
    } else {
        if (!p.startsWith(u'/') && !path.startsWith(u'/')) {
            parts.code = FolderRelative;
            return parts;
        }
        parts.root = QStringLiteral("/");
        rest = p.mid(1);
    }
    // SkipEmptyParts drops the empty names that doubled separators would give ("a\\b").
    parts.names = rest.split(sep, Qt::SkipEmptyParts);
    return parts;
}

int EnsureFolderPath(const QString& path) {
    if (!path.isEmpty()) {
        const PathState state = pathState(path);
        // Unreadable is tested before relative, and an empty path counts as relative.
        if (state == PathState::Unreadable) {
            return FolderUnreadable;
        }
        if (QDir::isRelativePath(path)) {
            return FolderRelative;
        }
        // For a Missing path, or something other than a folder, the path is parsed and its levels
        // are made.
        if (state == PathState::Folder) {
            return FolderReady;
        }
    } else {
        return FolderRelative;
    }
    const FolderPathParts parts = parseFolderPath(path, platform::kWindows);
    if (parts.code != FolderReady) {
        return parts.code;
    }
    QString current = parts.root;
    for (const QString& name : parts.names) {
        // Roots such as "C:" or "\\server\share" get a separator before the first name; "/"
        // already ends in one.
        if (!current.endsWith(u'/') && !current.endsWith(u'\\')) {
            current += platform::kWindows ? u'\\' : u'/';
        }
        current += name;
        const PathState state = pathState(current);
        if (state == PathState::Unreadable) {
            return FolderUnreadable;
        }
        // mkdir makes only one level, which is why the names are walked outer first. A level that
        // already exists as a folder is kept.
        if (state != PathState::Folder && !QDir().mkdir(current)) {
            return FolderCreateFailed;
        }
    }
    return FolderReady;
}

QString folderOf(const QString& fileName) {
    // On Windows "C:\logs\a.csv" gives "C:\logs\". A name with no separator gives an empty text.
    qsizetype last = fileName.lastIndexOf(u'/');
    if (platform::kWindows) {
        last = std::max(last, fileName.lastIndexOf(u'\\'));
    }
    return last < 0 ? QString() : fileName.left(last + 1);
}

QString fileNamePart(const QString& text) {
    constexpr qsizetype kMaxLength = 64;
    // The text is cut to 64 before characters are replaced, and replacing keeps the length. For
    // example, "SN 12/34" becomes "SN_12_34".
    QString part = text.trimmed().left(kMaxLength);
    for (QChar& c : part) {
        const bool plain = c.unicode() < 128 && c.isLetterOrNumber();
        if (!plain && c != u'-' && c != u'_' && c != u'.') {
            c = u'_';
        }
    }
    if (part.startsWith(u'.')) {
        part[0] = u'_'; // neither hidden nor ".."
    }
    return part;
}

bool writeTestFile(const QString& folder, const QByteArray& line) {
    const QString junk = QDir(folder).filePath(QStringLiteral("junk.txt"));
    if (!QFileInfo::exists(junk)) {
        QFile file(junk);
        if (!file.open(QIODevice::WriteOnly) || file.write(line + '\n') < 0) {
            return false;
        }
        file.close();
        // Success means the file was written, is there, and was removed again.
        return QFileInfo::exists(junk) && QFile::remove(junk);
    }
    // The user's own "junk.txt" stays as it is.
    QTemporaryFile file(QDir(folder).filePath(QStringLiteral("junk-XXXXXX.txt")));
    // QTemporaryFile puts unique characters in place of XXXXXX and by default removes its file
    // when it goes out of scope. flush checks that the line reached the file.
    return file.open() && file.write(line + '\n') >= 0 && file.flush();
}

QString documentsFile(const QString& fileName) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty()) {
        folder = QDir::homePath();
    }
    return QDir(folder).filePath(fileName);
}

QString csvField(const QString& text) {
    // A spreadsheet runs a field that starts with one of these as a formula ("=2+3", "@SUM(..)").
    // A number such as "-12.5" stays a number; any other such text gets a leading apostrophe,
    // which the spreadsheet shows as text.
    bool formula = false;
    // "-12.5" parses as a number in the C locale and stays as it is. "-foo" is treated as a
    // formula and becomes "\"'-foo\"".
    if (!text.isEmpty() && QStringView(u"=+-@\t\r").contains(text.front())) {
        bool number = false;
        (void)QLocale::c().toDouble(text, &number);
        formula = !number;
    }
    if (!formula && !text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') &&
        !text.contains(u'\r')) {
        return text;
    }
    QString quoted = formula ? u'\'' + text : text;
    // Quotes inside are doubled: a"b is written as "a""b".
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString GetTabField(const QString& line, int n) {
    qsizetype start = 0;
    // n of 1 or less gives the first field. With "a\tb\tc", n 2 gives "b" and n 5 stops at the
    // last tab and gives "c".
    for (int i = 1; i < n; ++i) {
        const auto tab = line.indexOf(u'\t', start);
        if (tab < 0) {
            break;
        }
        start = tab + 1;
    }
    const auto end = line.indexOf(u'\t', start);
    return end < 0 ? line.mid(start) : line.mid(start, end - start);
}

QString PadTabField(const QString& line, int n, int width) {
    QString field = GetTabField(line, n);
    if (field.size() < width) {
        field += QString(width - field.size(), u' ');
    }
    return field;
}

} // namespace tables
