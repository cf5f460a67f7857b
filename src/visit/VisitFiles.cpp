/*
 * Handles the files of a visit folder: SHA-256 digests, files written whole, copies brought in
 * from outside, and the checks a finished visit relies on. writeFolderFile and entryOf produce the
 * FileEntry records the state file keeps. checkFiles compares those records with the disk,
 * sha256Sums writes them in the format sha256sum reads, and checkFixedState reads that list back
 * to check the state file.
 */
#include "visit/VisitFiles.h"

#include "tables/FileHelpers.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace visit {

std::optional<QString> fileSha256(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Passing the QFile lets the hash read the file in pieces rather than loading it all. A read
    // error gives nothing instead of a partial digest.
    if (!hash.addData(&file)) {
        return std::nullopt;
    }
    return QString::fromLatin1(hash.result().toHex());
}

std::optional<FileEntry> writeFolderFile(const QString& folder, const QString& name,
                                         const QByteArray& data) {
    // QSaveFile writes to a temporary file and replaces the target only on commit. The digest is
    // taken from `data` in memory, not by reading the file back.
    QSaveFile file(QDir(folder).filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        return std::nullopt;
    }
    return FileEntry{
        name,
        QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex()),
        data.size()};
}

std::optional<FileEntry> entryOf(const QString& folder, const QString& name) {
    const QString path = QDir(folder).filePath(name);
    const std::optional<QString> digest = fileSha256(path);
    if (!digest) {
        return std::nullopt;
    }
    return FileEntry{name, *digest, QFileInfo(path).size()};
}

std::optional<QString> copyIntoFolder(const QString& folder, const QString& source) {
    const QFileInfo info(source);
    // The name and suffix go through fileNamePart, and an empty name becomes "file". For example,
    // if "Cert.pdf" is already there, the copy becomes "Cert-2.pdf", then "Cert-3.pdf".
    QString base = tables::fileNamePart(info.completeBaseName());
    if (base.isEmpty()) {
        base = QStringLiteral("file");
    }
    const QString suffix = tables::fileNamePart(info.suffix());
    const QDir dir(folder);
    QString name;
    // A copy never takes a name of the visit's own files, even one not written yet.
    for (int n = 1; n < 1000; ++n) {
        name = base + (n == 1 ? QString() : QStringLiteral("-%1").arg(n)) +
               (suffix.isEmpty() ? QString() : u'.' + suffix);
        if (!dir.exists(name) && !isVisitFileName(name)) {
            break;
        }
    }
    // Copied under a temporary name and renamed, so a half copy never carries the name.
    const QString partial = dir.filePath(name + QStringLiteral(".part"));
    // A leftover .part file is removed first, because QFile::copy does not overwrite an existing
    // file.
    QFile::remove(partial);
    if (!QFile::copy(source, partial) || !QFile::rename(partial, dir.filePath(name))) {
        QFile::remove(partial);
        return std::nullopt;
    }
    return name;
}

// A recorded entry with an empty digest, such as the trace while it grows, is checked only for
// being there. Any file with a fault is left out of `files`. The state file is added last, as it
// is now, without a comparison.
FolderCheck checkFiles(const QString& folder, const VisitState& state) {
    FolderCheck check;
    const QDir dir(folder);
    for (const FileEntry& recorded : state.files) {
        if (!QFileInfo(dir.filePath(recorded.name)).isFile()) {
            check.problems << QStringLiteral("%1 is missing").arg(recorded.name);
            continue;
        }
        const std::optional<FileEntry> now = entryOf(folder, recorded.name);
        if (!now) {
            check.problems << QStringLiteral("%1 cannot be read").arg(recorded.name);
            continue;
        }
        if (!recorded.sha256.isEmpty() && recorded.sha256 != now->sha256) {
            check.problems << QStringLiteral("%1 is damaged or was changed: its SHA-256 is not "
                                             "the one the visit recorded")
                                  .arg(recorded.name);
            continue;
        }
        check.files.push_back(*now);
    }
    if (const std::optional<FileEntry> own = entryOf(folder, QLatin1String(kStateFile))) {
        check.files.push_back(*own);
    }
    return check;
}

QByteArray sha256Sums(const std::vector<FileEntry>& files) {
    QByteArray text;
    for (const FileEntry& f : files) {
        // Two spaces separate digest and name, the text layout sha256sum -c expects; names are
        // written as UTF-8.
        text += f.sha256.toLatin1() + "  " + f.name.toUtf8() + '\n';
    }
    return text;
}

QString checkFixedState(const QString& folder) {
    const QString state = QLatin1String(kStateFile);
    const QString sums = QLatin1String(kSumsFile);
    QFile file(QDir(folder).filePath(sums));
    QString fixed;
    if (file.open(QIODevice::ReadOnly)) {
        // Each line is read up to 4096 bytes. If several lines name the state file, the last one
        // wins. gap > 0 needs a digest before the two spaces.
        constexpr qint64 kMaxLine = 4096;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine(kMaxLine)).trimmed();
            const qsizetype gap = line.indexOf(QLatin1String("  "));
            if (gap > 0 && line.mid(gap + 2) == state) {
                fixed = line.left(gap);
            }
        }
    }
    if (fixed.isEmpty()) {
        return QStringLiteral("%1 is missing or does not list %2: the state file cannot be "
                              "checked against the digest it had when the visit ended")
            .arg(sums, state);
    }
    const std::optional<QString> now = fileSha256(QDir(folder).filePath(state));
    // An unreadable state file gives nothing here, which differs from any digest, so it produces
    // the same message as a changed one.
    if (now != fixed) {
        return QStringLiteral("%1 was changed since the visit ended: its SHA-256 is not the one "
                              "%2 fixed then")
            .arg(state, sums);
    }
    return {};
}

} // namespace visit
