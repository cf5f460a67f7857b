// Folder helpers and tab fields.

#include "tables/FileHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>

using namespace tables;

namespace {

// Three paths are expected to be ready: two missing levels at once, then the same path with a
// trailing slash once it exists, then a new folder written with a trailing slash.
TEST(EnsureFolderPath, CreatesMissingFoldersOuterFirst) {
    QTemporaryDir dir;
    const QString deep = dir.filePath("outer/inner");
    EXPECT_EQ(EnsureFolderPath(deep), FolderReady);
    EXPECT_TRUE(QFileInfo(deep).isDir());
    EXPECT_EQ(EnsureFolderPath(deep + "/"), FolderReady); // exists now
    EXPECT_EQ(EnsureFolderPath(dir.filePath("new/")), FolderReady);
    EXPECT_TRUE(QFileInfo(dir.filePath("new")).isDir());
}

TEST(EnsureFolderPath, RefusesWhatIsNotAnAbsoluteFolder) {
    QTemporaryDir dir;
    // A last name with an extension is taken for a file, and the call refuses before anything is
    // created, as the next check confirms.
    EXPECT_EQ(EnsureFolderPath(dir.filePath("data/log.xlsx")), FolderNamesFile);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("data"))); // nothing created
    // A relative path and the empty string are both expected to give FolderRelative.
    EXPECT_EQ(EnsureFolderPath("relative/folder"), FolderRelative);
    EXPECT_EQ(EnsureFolderPath(""), FolderRelative);
    // A file where a folder should be: it cannot be created.
    QFile file(dir.filePath("plain"));
    // ASSERT, because without this file the check below would only test a folder that can be made.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // "plain" exists as a file, so the folder below it cannot be made, which gives
    // FolderCreateFailed rather than a refusal by form.
    EXPECT_EQ(EnsureFolderPath(dir.filePath("plain/below")), FolderCreateFailed);
    // A name longer than the system takes: the path cannot even be examined.
    EXPECT_EQ(EnsureFolderPath(dir.filePath(QString(300, 'x'))), FolderUnreadable);
}

TEST(ParseFolderPath, WindowsAndOtherRoots) {
    // With true (Windows rules), the drive becomes the root without its separator, and a trailing
    // backslash adds no empty name.
    const FolderPathParts drive = parseFolderPath("C:\\Logs\\2026\\", true);
    EXPECT_EQ(drive.code, FolderReady);
    EXPECT_EQ(drive.root, "C:");
    EXPECT_EQ(drive.names, QStringList({"Logs", "2026"}));
    // Either slash separates, and the drive letter keeps its case.
    const FolderPathParts mixed = parseFolderPath("d:/a\\b", true);
    EXPECT_EQ(mixed.root, "d:");
    EXPECT_EQ(mixed.names, QStringList({"a", "b"}));
    // A share path's root is the server and share together; only the names under it are split.
    const FolderPathParts share = parseFolderPath("\\\\server\\share\\x\\y", true);
    EXPECT_EQ(share.root, "\\\\server\\share");
    EXPECT_EQ(share.names, QStringList({"x", "y"}));
    // A path without a drive or share gives FolderNoDrive under Windows rules; the same kind of
    // path under the other rules gives FolderRelative.
    EXPECT_EQ(parseFolderPath("Logs\\2026", true).code, FolderNoDrive);
    EXPECT_EQ(parseFolderPath("C:\\Logs\\log.xls", true).code, FolderNamesFile);

    // With false the root is "/", and a trailing slash adds no name.
    const FolderPathParts posix = parseFolderPath("/home/tech/logs/", false);
    EXPECT_EQ(posix.root, "/");
    EXPECT_EQ(posix.names, QStringList({"home", "tech", "logs"}));
    EXPECT_EQ(parseFolderPath("logs/today", false).code, FolderRelative);
}

// The folder keeps its trailing separator, and a bare name has no folder. The backslash case runs
// only on Windows, where "\\" is a separator.
TEST(FolderOf, UsesThePlatformsSeparators) {
    EXPECT_EQ(folderOf("/data/run/log.xlsx"), "/data/run/");
    EXPECT_EQ(folderOf("log.xlsx"), "");
#ifdef Q_OS_WIN
    EXPECT_EQ(folderOf("C:\\data\\log.xlsx"), "C:\\data\\");
#endif
}

// A successful write leaves no file behind in the folder.
TEST(WriteTestFile, LeavesTheUsersJunkFileAlone) {
    QTemporaryDir dir;
    EXPECT_TRUE(writeTestFile(dir.path(), "Write Data"));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    // A junk.txt already in the folder must keep its contents and stay the only file after the
    // second write.
    QFile own(dir.filePath("junk.txt"));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write("keep me");
    own.close();
    EXPECT_TRUE(writeTestFile(dir.path(), "Write Data"));
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    EXPECT_EQ(own.readAll(), "keep me");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"junk.txt"}));

    // A folder that does not exist gives false.
    EXPECT_FALSE(writeTestFile(dir.filePath("missing"), "Write Data"));
}

// Only the form is checked, since where the documents folder lies differs from one machine to the
// next.
TEST(DocumentsFile, AnAbsolutePathEndingInTheName) {
    const QString path = tables::documentsFile("log.txt");
    EXPECT_TRUE(QFileInfo(path).isAbsolute()) << path.toStdString();
    EXPECT_EQ(QFileInfo(path).fileName(), "log.txt");
}

// Fields count from 1, and a number past the last field gives the last field (5 gives "three"). An
// empty field between two tabs stays empty.
TEST(TabFields, FieldsAndPadding) {
    const QString line = "one\ttwo\tthree";
    EXPECT_EQ(GetTabField(line, 1), "one");
    EXPECT_EQ(GetTabField(line, 2), "two");
    EXPECT_EQ(GetTabField(line, 5), "three");
    EXPECT_EQ(GetTabField("a\t\tc", 2), "");
    // The field is padded with spaces to the width ("abc" plus five spaces), and a longer field is
    // kept whole.
    EXPECT_EQ(PadTabField("abc\tx", 1, 8), "abc     ");
    EXPECT_EQ(PadTabField("abcdefghij", 1, 8), "abcdefghij");
}

// A comma or quote makes csvField quote the field and double the inner quotes. Text starting with
// =, +, -, @, a tab or a carriage return gets an apostrophe inside quotes, so a spreadsheet shows
// it as text, but a plain signed number such as "-12.5" or "-1e3" stays bare.
TEST(CsvField, QuotesWhatNeedsItAndKeepsFormulasAsText) {
    const std::pair<QString, QString> cases[] = {
        {"plain", "plain"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"=2+3", "\"'=2+3\""},
        {"+1 555", "\"'+1 555\""},
        {"-cmd", "\"'-cmd\""},
        {"@SUM(A1)", "\"'@SUM(A1)\""},
        {"\tx", "\"'\tx\""},
        {"\rx", "\"'\rx\""},
        {"=HYPERLINK(\"a\",\"b\")", "\"'=HYPERLINK(\"\"a\"\",\"\"b\"\")\""},
        {"-12.5", "-12.5"},
        {"+3", "+3"},
        {"-1e3", "-1e3"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) {
        // The input is printed with a failure, so the failing case can be found in the table.
        EXPECT_EQ(csvField(in), out) << in.toStdString();
    }
}

} // namespace
