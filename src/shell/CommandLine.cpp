#include "shell/CommandLine.h"

#include "app/AppInfo.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace shell {

CommandLine parseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Service and viewing tool for the KR420 thermal mass flow meter."));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Serial device of the meter; it is listed and "
                                                 "probed first."),
                                  QStringLiteral("PATH"));
    const QCommandLineOption demo(QStringLiteral("demo"),
                                  QStringLiteral("Run on a built-in software meter."));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    parser.addOptions({port, demo, help, version});

    CommandLine result;
    if (!parser.parse(arguments)) {
        result.action = CommandLine::Action::Error;
        result.message = parser.errorText();
        return result;
    }
    if (!parser.positionalArguments().isEmpty()) {
        result.action = CommandLine::Action::Error;
        result.message =
            QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first());
        return result;
    }
    if (parser.isSet(help)) {
        result.action = CommandLine::Action::Help;
        result.message = parser.helpText();
        return result;
    }
    if (parser.isSet(version)) {
        result.action = CommandLine::Action::Version;
        result.message = app::AppTitle();
        return result;
    }
    result.demo = parser.isSet(demo);
    if (parser.isSet(port)) {
        result.port = QFileInfo(parser.value(port)).absoluteFilePath();
    }
    return result;
}

} // namespace shell
