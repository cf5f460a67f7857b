/*
 * Reads and writes the validation log. Each record's fields are joined with TAB, passed through a
 * fixed character substitution and stored as Windows-1252 bytes with CR LF ends; reading undoes
 * these steps in reverse order. The substitution tables are built once, on first use, from two
 * strings of equal length. Windows-1252 is converted by hand through a 32-entry table for the
 * bytes that differ from Latin-1. The file also supplies the stored or default log path, and turns
 * the log into padded columns for the viewer.
 */
#include "validation/ValidationLog.h"

#include "platform/Platform.h"
#include "tables/FileHelpers.h"

#include <QFile>
#include <QFileInfo>

#include <array>

namespace validation {

namespace {

// Printable ASCII from the space to the tilde, without the double quote: 94 characters.
constexpr char kPlain[] = " !#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
                          "abcdefghijklmnopqrstuvwxyz{|}~";
// The same characters in a fixed order of our own; the space stays first.
constexpr char kScrambled[] = " \\8z,eiusmhQ>pJV-@|X(7t[Fwn6H&:k=S?^RNy]#<)3WZ*5+GbBEOcjqf'TI;!"
                              "aAo_9rC/4lM1{YLg2$`Kd~0}v.UDPx%";
// The assert checks lengths only; unscramble inverts scramble as long as kScrambled holds the same
// characters as kPlain, each once.
static_assert(sizeof(kPlain) == 95 && sizeof(kScrambled) == 95);

struct Table {
    std::array<char16_t, 128> forward{};
    std::array<char16_t, 128> backward{};
    Table() {
        // Every ASCII code first maps to itself, so controls, the double quote and the space pass
        // through both ways unchanged.
        for (char16_t c = 0; c < 128; ++c) {
            forward.at(c) = c;
            backward.at(c) = c;
        }
        // Index 0, the space, is skipped; entries 1 to 93 cover the rest.
        for (std::size_t i = 1; i < 94; ++i) {
            forward.at(static_cast<unsigned char>(kPlain[i])) =
                static_cast<char16_t>(kScrambled[i]);
            backward.at(static_cast<unsigned char>(kScrambled[i])) =
                static_cast<char16_t>(kPlain[i]);
        }
    }
};

const Table& table() {
    // Built once, on the first call, and shared by both directions.
    static const Table t;
    return t;
}

QString substitute(const QString& text, const std::array<char16_t, 128>& map) {
    QString out = text;
    for (QChar& c : out) {
        // Only characters below 128 are looked up; anything else, accented letters included, is
        // kept as it is.
        if (c.unicode() < 128) {
            c = QChar(map.at(c.unicode()));
        }
    }
    return out;
}

// Windows-1252 bytes 0x80 to 0x9F; 0 where the code page leaves a byte unused.
constexpr std::array<char16_t, 32> kHigh{
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

const QString kCrLf = QStringLiteral("\r\n");

} // namespace

QString headerText() {
    return QStringLiteral("Ser.Nb\tDate\tTime\tVerify\tPASS/FAIL\tTemp\tPerform by:\tTAG\t"
                          "Comments\r\n\r\n");
}

QString scramble(const QString& text) {
    return substitute(text, table().forward);
}

QString unscramble(const QString& text) {
    return substitute(text, table().backward);
}

QByteArray toWindows1252(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Below 0x80, and from 0xA0 to 0xFF, Windows-1252 and Unicode agree, so the code point is
        // the byte.
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out.append(static_cast<char>(u));
            continue;
        }
        char byte = '?';
        // Everything else is searched for in kHigh, and the byte is 0x80 plus its position, so
        // U+20AC at position 0 becomes 0x80. C1 controls, other characters and each half of a
        // surrogate pair become "?".
        for (std::size_t i = 0; i < kHigh.size(); ++i) {
            if (kHigh.at(i) != 0 && kHigh.at(i) == u) {
                byte = static_cast<char>(0x80 + i);
                break;
            }
        }
        out.append(byte);
    }
    return out;
}

QString fromWindows1252(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    for (const char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        if (u >= 0x80 && u < 0xA0) {
            const char16_t mapped = kHigh.at(u - 0x80);
            // A byte the code page leaves unused becomes the code point of the same number;
            // writing it back gives "?", not the byte.
            out.append(QChar(mapped != 0 ? mapped : u));
        } else {
            out.append(QChar(u));
        }
    }
    return out;
}

QString defaultValidationLogPath() {
    if constexpr (platform::kWindows) {
        return QStringLiteral("c:\\users\\") + platform::userName() +
               QStringLiteral("\\Documents\\Z-Test_log.txt");
    } else {
        return tables::documentsFile(QStringLiteral("Z-Test_log.txt"));
    }
}

QString loadValidationLogPath(QSettings& settings) {
    const QString stored = settings.value(QStringLiteral("Z-Test/Filename")).toString();
    // A missing key reads as an empty string, so both a missing and an empty setting fall back to
    // the default.
    return stored.isEmpty() ? defaultValidationLogPath() : stored;
}

void storeValidationLogPath(QSettings& settings, const QString& path) {
    settings.setValue(QStringLiteral("Z-Test/Filename"), path);
}

QString recordField(const QString& text) {
    QString field = text;
    for (QChar& c : field) {
        // TAB, CR, LF and DEL are replaced too, and the field keeps its length.
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
            c = u' ';
        }
    }
    return field;
}

bool appendRecord(const QString& path, const QStringList& fields) {
    QFile file(path);
    // Append mode: whatever happens, the records already there are never rewritten.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        return false;
    }
    QByteArray bytes;
    // Size 0 marks a new or empty file. The header's own two line ends plus kCrLf give the title
    // line followed by two empty lines.
    if (file.size() == 0) { // a new log starts with its header
        bytes += toWindows1252(scramble(headerText()) + kCrLf);
    }
    QStringList record;
    for (const QString& field : fields) {
        record << recordField(field);
    }
    // Scrambling leaves TAB, CR and LF unchanged, so the record still splits into fields and lines
    // after unscramble.
    bytes += toWindows1252(scramble(record.join(QLatin1Char('\t'))) + kCrLf);
    const bool written = file.write(bytes) == bytes.size();
    const bool flushed = file.flush();
    file.close();
    // The error is checked after close too, so a failure while closing also counts.
    return written && flushed && file.error() == QFileDevice::NoError;
}

std::optional<QStringList> readLogLines(const QString& path) {
    QFile file(path);
    // A directory or a missing path gives nullopt; an empty file gives an empty list.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QStringList lines;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        // A line ends at LF; the CR before it belongs to the line end.
        if (line.endsWith('\n')) {
            line.chop(1);
        }
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        // Decoding comes first and unscrambling after, the reverse of appendRecord's order.
        lines << unscramble(fromWindows1252(line));
    }
    return lines;
}

QString viewerLine(const QString& line) {
    QString row;
    for (int n = 1; n <= 9; ++n) {
        row += tables::PadTabField(line, n, kFieldWidths[n - 1]);
    }
    return row;
}

QString viewerText(const QString& path) {
    const std::optional<QStringList> lines = readLogLines(path);
    if (!lines) {
        return QStringLiteral("No Z-Test Log File Found");
    }
    QString text;
    for (const QString& line : *lines) {
        // Every line, the last included, ends with CR LF.
        text += viewerLine(line) + kCrLf;
    }
    return text;
}

} // namespace validation
