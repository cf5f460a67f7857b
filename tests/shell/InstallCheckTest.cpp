/*
 * Runs shell::checkInstall against folder trees built in a temporary directory, one per Layout,
 * and checks which certificate template the first line of its report names. Each case creates
 * empty files, makes the program's folder, then calls the check with that folder. The return code
 * depends on the template and on whether an office converter is found on the machine running the
 * test. With the template found, it is 0 when a converter is found and 2 otherwise; with the
 * template missing it is always 2.
 */
#include "shell/InstallCheck.h"
#include "validation/Certificate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct Layout {
    const char* name;
    QStringList files;    // made under the scratch folder
    const char* program;  // the program's folder, under the scratch folder
    const char* expected; // the template the check reports; empty: missing
};

// Lets gtest name a failing case by its layout instead of dumping the struct's bytes.
void PrintTo(const Layout& layout, std::ostream* os) {
    *os << layout.name;
}

class InstallCheck : public testing::TestWithParam<Layout> {};

TEST_P(InstallCheck, FindsTheTemplateFromTheProgramsFolder) {
    const Layout& layout = GetParam();
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QDir top(scratch.path());
    // The program folder is made even when no file goes in it, as in the Installed case with
    // usr/bin.
    ASSERT_TRUE(top.mkpath(layout.program));
    for (const QString& file : layout.files) {
        ASSERT_TRUE(top.mkpath(QFileInfo(file).path()));
        QFile f(top.filePath(file));
        // The files are left empty; only their presence matters to the check here.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    QString text;
    QTextStream out(&text);
    const int rc = shell::checkInstall(top.filePath(layout.program), out);

    const bool office = !validation::OfficeConverter::findOffice().isEmpty();
    if (*layout.expected != '\0') {
        EXPECT_EQ(rc, office ? 0 : 2) << text.toStdString();
        EXPECT_TRUE(
            text.startsWith("Certificate template: " + top.filePath(layout.expected) + "\n"))
            << text.toStdString();
    } else {
        // A package without its template must fail the check, and say where it looked.
        EXPECT_EQ(rc, 2);
        // Both places searched are named: the program's folder, then the shared folder.
        EXPECT_TRUE(text.startsWith("Certificate template: missing (looked in " +
                                    top.filePath(layout.program) + ", " +
                                    top.filePath("usr/share/kr420-view") + ")"))
            << text.toStdString();
    }
}

const QString kXlsx = QStringLiteral("Z_Test_Certificate_Template.xlsx");

// The cases cover these outcomes: the program's folder wins over the shared folder when both hold
// the template, and an .xls template is found when no .xlsx is. A template in another share folder
// is not found.
INSTANTIATE_TEST_SUITE_P(
    Layouts, InstallCheck,
    testing::Values(Layout{"BuildTree",
                           {"build/src/" + kXlsx},
                           "build/src",
                           "build/src/Z_Test_Certificate_Template.xlsx"},
                    Layout{"Installed",
                           {"usr/share/kr420-view/" + kXlsx},
                           "usr/bin",
                           "usr/share/kr420-view/Z_Test_Certificate_Template.xlsx"},
                    Layout{"BesideTheProgramFirst",
                           {"usr/bin/" + kXlsx, "usr/share/kr420-view/" + kXlsx},
                           "usr/bin",
                           "usr/bin/Z_Test_Certificate_Template.xlsx"},
                    Layout{"OldXlsTemplate",
                           {"usr/share/kr420-view/Z_Test_Certificate_Template.xls"},
                           "usr/bin",
                           "usr/share/kr420-view/Z_Test_Certificate_Template.xls"},
                    Layout{"Missing", {"usr/share/other/" + kXlsx}, "usr/bin", ""}),
    [](const testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

} // namespace
