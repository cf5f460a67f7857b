#include "shell/CommandLine.h"

#include <QDir>

#include <gtest/gtest.h>

using shell::CommandLine;
using shell::parseCommandLine;

TEST(CommandLine, Options) {
    const auto plain = parseCommandLine({"kr420-view"});
    EXPECT_EQ(plain.action, CommandLine::Action::Run);
    EXPECT_FALSE(plain.demo);
    EXPECT_TRUE(plain.port.isEmpty());

    const auto demo = parseCommandLine({"kr420-view", "--demo", "--port", "/dev/ttyUSB0"});
    EXPECT_EQ(demo.action, CommandLine::Action::Run);
    EXPECT_TRUE(demo.demo);
    EXPECT_EQ(demo.port, "/dev/ttyUSB0");

    // A bare name is the system's device of that name, as the port list shows it; a path
    // given as one is made absolute, so it names the same device later.
    const std::pair<const char*, QString> ports[] = {
        {"ttyUSB0", "/dev/ttyUSB0"},
        {"pts/3", "/dev/pts/3"},
        {"/dev/ttyS1", "/dev/ttyS1"},
        {"./ttyX", QDir::current().absoluteFilePath("ttyX")},
        {"../ttyX", QDir::current().absoluteFilePath("../ttyX")},
    };
    for (const auto& [given, device] : ports) {
        EXPECT_EQ(parseCommandLine({"kr420-view", QStringLiteral("--port=") + given}).port,
                  QDir::cleanPath(device))
            << given;
    }

    // A trace goes with any mode.
    const auto traced = parseCommandLine({"kr420-view", "--trace", "t.txt", "--demo"});
    EXPECT_EQ(traced.action, CommandLine::Action::Run);
    EXPECT_EQ(traced.trace, QDir::current().absoluteFilePath("t.txt"));
    const auto tracedRead =
        parseCommandLine({"kr420-view", "--demo", "--read", "0", "--trace=/tmp/t.txt"});
    EXPECT_EQ(tracedRead.action, CommandLine::Action::Batch);
    EXPECT_EQ(tracedRead.trace, "/tmp/t.txt");

    const auto help = parseCommandLine({"kr420-view", "--help"});
    EXPECT_EQ(help.action, CommandLine::Action::Help);
    EXPECT_TRUE(help.message.startsWith("Usage: kr420-view [options]"))
        << help.message.toStdString();
    EXPECT_TRUE(help.message.contains("--trace <FILE>")) << help.message.toStdString();
    const auto version = parseCommandLine({"kr420-view", "--version"});
    EXPECT_EQ(version.action, CommandLine::Action::Version);
    EXPECT_TRUE(version.message.startsWith("KR420 View v"));

    // The installation check needs no meter, and goes alone like the other window-less modes.
    EXPECT_EQ(parseCommandLine({"kr420-view", "--check-install"}).action,
              CommandLine::Action::CheckInstall);
    EXPECT_EQ(parseCommandLine({"kr420-view", "--demo", "--check-install", "--read", "0"}).action,
              CommandLine::Action::Error);
}

TEST(CommandLine, UnknownOptionsAndArgumentsAreErrors) {
    for (const QStringList& args :
         {QStringList{"kr420-view", "--frobnicate"}, QStringList{"kr420-view", "extra"},
          QStringList{"kr420-view", "--port"}, QStringList{"kr420-view", "--trace"},
          // An empty file name would save nowhere and compare with nothing.
          QStringList{"kr420-view", "--demo", "--compare", ""},
          QStringList{"kr420-view", "--demo", "--save-config", " "},
          // Nor would an empty trace or visit folder.
          QStringList{"kr420-view", "--demo", "--trace", ""},
          QStringList{"kr420-view", "--demo", "--visit-begin", " "},
          QStringList{"kr420-view", "--visit-report", ""}}) {
        const auto result = parseCommandLine(args);
        EXPECT_EQ(result.action, CommandLine::Action::Error) << args.join(' ').toStdString();
        EXPECT_FALSE(result.message.isEmpty());
    }
}

TEST(CommandLine, PortsByTheirNumbers) {
    // COM3 is the port the program lists as COM3, known only once it runs; on Windows it is the
    // system's own name.
    const auto numbered = parseCommandLine({"kr420-view", "--port", "com3", "--read", "0"});
#ifdef Q_OS_WIN
    EXPECT_EQ(numbered.portNumber, 0);
#else
    EXPECT_EQ(numbered.action, CommandLine::Action::Batch);
    EXPECT_EQ(numbered.portNumber, 3);
    EXPECT_TRUE(numbered.port.isEmpty());
    // Not a COM number: a device name.
    for (const char* name : {"COM", "COMX", "COM3a"}) {
        const auto device = parseCommandLine({"kr420-view", "--port", name});
        EXPECT_EQ(device.portNumber, 0) << name;
        EXPECT_EQ(device.port, QStringLiteral("/dev/") + name) << name;
    }
#endif

    const auto list = parseCommandLine({"kr420-view", "--list-ports"});
    EXPECT_EQ(list.action, CommandLine::Action::ListPorts);
    EXPECT_FALSE(list.probe);
    EXPECT_TRUE(parseCommandLine({"kr420-view", "--list-ports", "--probe"}).probe);
    for (const QStringList& args : {QStringList{"kr420-view", "--probe"},
                                    QStringList{"kr420-view", "--list-ports", "--read", "0"}}) {
        EXPECT_EQ(parseCommandLine(args).action, CommandLine::Action::Error)
            << args.join(' ').toStdString();
    }
    const auto help = parseCommandLine({"kr420-view", "--help"}).message;
    EXPECT_TRUE(help.contains("--list-ports") && help.contains("--probe"));
}

TEST(CommandLine, ServiceVisit) {
    const auto begin = parseCommandLine({"kr420-view", "--port", "/dev/ttyUSB0", "--visit-begin",
                                         "v", "--technician", "Ann", "--site", "FT-101"});
    EXPECT_EQ(begin.action, CommandLine::Action::Visit);
    EXPECT_EQ(begin.visitStep, CommandLine::VisitStep::Begin);
    EXPECT_EQ(begin.visitFolder, QDir::current().absoluteFilePath("v"));
    EXPECT_EQ(begin.technician, "Ann");
    EXPECT_EQ(begin.site, "FT-101");
    // The report is made again from the folder alone: no meter named.
    const auto report = parseCommandLine({"kr420-view", "--visit-report", "/tmp/v"});
    EXPECT_EQ(report.action, CommandLine::Action::Visit);
    EXPECT_EQ(report.visitStep, CommandLine::VisitStep::Report);
    EXPECT_FALSE(report.finish);
    // A visit recorded as left is ended away from the meter.
    const auto finish = parseCommandLine({"kr420-view", "--visit-report", "/tmp/v", "--finish"});
    EXPECT_EQ(finish.action, CommandLine::Action::Visit);
    EXPECT_TRUE(finish.finish);
    for (const QStringList& args :
         {QStringList{"kr420-view", "--visit-end", "/tmp/v"},
          QStringList{"kr420-view", "--demo", "--visit-end", "a", "--finish"},
          QStringList{"kr420-view", "--finish"},
          QStringList{"kr420-view", "--demo", "--visit-begin", "a", "--visit-end", "a"},
          QStringList{"kr420-view", "--demo", "--visit-end", "a", "--technician", "Ann"}}) {
        const auto result = parseCommandLine(args);
        EXPECT_EQ(result.action, CommandLine::Action::Error) << args.join(' ').toStdString();
        EXPECT_FALSE(result.message.isEmpty());
    }
}
