#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <optional>

namespace validation {

// The validation log: one scrambled text line per Z-Test run, in 8-bit Windows-1252 text with
// CR LF line ends on every platform, so logs move freely between Windows and other systems.

// The nine field titles, TAB-separated, with the two empty lines that follow them in a new log.
[[nodiscard]] QString headerText();
// Viewer column widths of the nine fields.
inline constexpr int kFieldWidths[9] = {9, 17, 10, 10, 10, 8, 16, 8, 20};

// Character substitution over printable ASCII without the double quote; the space and every
// other character stay as they are. unscramble(scramble(t)) == t for every text.
[[nodiscard]] QString scramble(const QString& text);
[[nodiscard]] QString unscramble(const QString& text);

// Windows-1252 text. Characters it cannot hold become "?".
[[nodiscard]] QByteArray toWindows1252(const QString& text);
[[nodiscard]] QString fromWindows1252(const QByteArray& bytes);

// The log path: "Z-Test"/"Filename", or a per-user default when none is stored.
[[nodiscard]] QString defaultValidationLogPath();
[[nodiscard]] QString loadValidationLogPath(QSettings& settings);
void storeValidationLogPath(QSettings& settings, const QString& path);

// A field as a record holds it: TAB, CR, LF and the other control characters become spaces,
// since they would split the record into more fields or lines.
[[nodiscard]] QString recordField(const QString& text);

// Appends one record of nine fields, each taken through recordField; a new file starts with the
// header. Only ever writes at the end of the file. False when the record could not be written
// whole.
[[nodiscard]] bool appendRecord(const QString& path, const QStringList& fields);

// The log's lines, unscrambled; nothing when there is no log file.
[[nodiscard]] std::optional<QStringList> readLogLines(const QString& path);

// What the log viewer shows: every line as nine padded columns, or the no-log message.
[[nodiscard]] QString viewerText(const QString& path);
[[nodiscard]] QString viewerLine(const QString& line);

} // namespace validation
