#include "app/SettingsName.h"
#include "link/SerialLink.h"
#include "platform/Platform.h"
#include "shell/Batch.h"
#include "shell/CommandLine.h"
#include "shell/Form_main.h"
#include "shell/HistoryCommand.h"
#include "shell/InstallCheck.h"
#include "shell/PortTrouble.h"
#include "shell/Program.h"
#include "ui/WidgetPrompt.h"

#ifdef KR420_HAS_VIRTUAL_METER
#include "VirtualMeter.h"
#endif

#include <QApplication>
#include <QSettings>
#include <QTextStream>

#include <memory>
#include <optional>

int main(int argc, char** argv) {
    app::useSettingsName();
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    const shell::CommandLine options = shell::parseCommandLine(arguments);
    switch (options.action) {
    case shell::CommandLine::Action::Help:
    case shell::CommandLine::Action::Version:
        QTextStream(stdout) << options.message << Qt::endl;
        return 0;
    case shell::CommandLine::Action::Error:
        QTextStream(stderr) << "kr420-view: " << options.message << Qt::endl
                            << "Try 'kr420-view --help'." << Qt::endl;
        return 2;
    case shell::CommandLine::Action::CheckInstall: {
        // The program's own folder is known only once the application object exists.
        QCoreApplication app(argc, argv);
        QTextStream out(stdout);
        return shell::checkInstall(QCoreApplication::applicationDirPath(), out);
    }
    case shell::CommandLine::Action::ListPorts: {
        QCoreApplication app(argc, argv);
        app::useSettingsName();
        QTextStream out(stdout);
        QSettings settings;
        const QStringList named =
            options.port.isEmpty() ? QStringList() : QStringList{options.port};
        const auto ports = meterlink::PortCatalog::discover(settings, named);
        if (!options.probe) {
            return shell::listPorts(ports, nullptr, out);
        }
        meterlink::SerialLink link;
        return shell::listPorts(ports, &link, out);
    }
    case shell::CommandLine::Action::ZTestHistory: {
        // The logs alone: no window, no meter.
        QCoreApplication app(argc, argv);
        app::useSettingsName();
        QTextStream out(stdout);
        QTextStream err(stderr);
        return shell::runZTestHistory(options, out, err);
    }
    case shell::CommandLine::Action::Run:
    case shell::CommandLine::Action::Batch:
    case shell::CommandLine::Action::Visit:
        break;
    }
    // --port COM3: the port the program's list numbers 3, known once the settings are at hand.
    const auto numberedPort = [&options]() -> std::optional<QString> {
        if (options.portNumber == 0) {
            return QString();
        }
        QSettings settings;
        QString error;
        auto device =
            shell::deviceOfPortOption(QStringLiteral("COM%1").arg(options.portNumber),
                                      meterlink::PortCatalog::discover(settings, {}), error);
        if (!device) {
            QTextStream(stderr) << "kr420-view: " << error << Qt::endl;
        }
        return device;
    };
    const bool visit = options.action == shell::CommandLine::Action::Visit;
    if (options.action == shell::CommandLine::Action::Batch || visit) {
        // No window: the work is done on the meter and printed. A visit's report needs fonts,
        // which a GUI application without a screen of its own gives.
        if (visit && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        const std::unique_ptr<QCoreApplication> app =
            visit ? std::make_unique<QGuiApplication>(argc, argv)
                  : std::make_unique<QCoreApplication>(argc, argv);
        app::useSettingsName();
        QTextStream out(stdout);
        QTextStream err(stderr);
        QString device = options.port;
        if (const auto numbered = numberedPort(); !numbered) {
            return 2;
        } else if (!numbered->isEmpty()) {
            device = *numbered;
        }
#ifdef KR420_HAS_VIRTUAL_METER
        std::unique_ptr<virtualmeter::VirtualMeter> demoMeter;
        if (device.isEmpty() && options.demo) {
            const app::AccessSettings access = app::AccessSettings::load();
            demoMeter = std::make_unique<virtualmeter::VirtualMeter>(virtualmeter::MeterOptions{
                access.factoryPassword, access.level1Password, /*keepLog=*/false});
            // The software meter answers the way the program is set up to talk.
            demoMeter->setChecksumMode(!shell::storedChecksumDisabled());
            if (!demoMeter->start()) {
                err << "kr420-view: cannot start the demo meter" << Qt::endl;
                return 2;
            }
            device = demoMeter->devicePath();
        }
#endif
        return visit ? shell::runVisit(options, device, out, err)
                     : shell::runBatch(options, device, out, err);
    }
    // Without a display, say so plainly instead of letting the toolkit abort.
    if (!platform::displayAvailable()) {
        QTextStream(stderr)
            << "kr420-view: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
               "Start it from a desktop session, or on a virtual display, for example:\n"
               "  xvfb-run -a kr420-view --demo\n";
        return 2;
    }

    QApplication app(argc, argv);
    app::useSettingsName();
    // The program ends where its windows say so: the port window's close box, or the main
    // window once the meter has had its exit sequence. Closing any other window never ends it.
    QApplication::setQuitOnLastWindowClosed(false);

#ifdef KR420_HAS_VIRTUAL_METER
    // Made below, once the settings are read; declared first so that, like a meter on a cable,
    // it outlives the program's windows.
    std::unique_ptr<virtualmeter::VirtualMeter> demoMeter;
#endif
    // The ports are known only once the demo meter runs: they join the wiring below.
    ui::WidgetPrompt prompt;
    shell::Program program(prompt, app::AccessSettings::load(),
                           meterlink::PortCatalog::fromMap({}));
    {
        QTextStream err(stderr);
        if (!shell::startTrace(options, program.link, program.trace, err)) {
            return 2;
        }
    }
    const app::AccessSettings& access = program.services.access;

    QStringList sessionDevices;
#ifdef KR420_HAS_VIRTUAL_METER
    if (options.demo) {
        demoMeter = std::make_unique<virtualmeter::VirtualMeter>(virtualmeter::MeterOptions{
            access.factoryPassword, access.level1Password, /*keepLog=*/false});
        demoMeter->setChecksumMode(!shell::storedChecksumDisabled());
        if (!demoMeter->start()) {
            QTextStream(stderr) << "kr420-view: cannot start the demo meter\n";
            return 2;
        }
        sessionDevices << demoMeter->devicePath();
    }
#else
    if (options.demo) {
        QTextStream(stderr) << "kr420-view: the demo meter is not available on this platform\n";
        return 2;
    }
#endif
    if (!numberedPort()) {
        return 2;
    }
    if (!options.port.isEmpty()) {
        sessionDevices.prepend(options.port);
    }
    const auto discoverPorts = [sessionDevices] {
        QSettings settings;
        return meterlink::PortCatalog::discover(settings, sessionDevices);
    };
    auto ports = discoverPorts();
    const int preferred = options.portNumber > 0     ? options.portNumber
                          : sessionDevices.isEmpty() ? 0
                                                     : ports.numberOf(sessionDevices.first());

    program.services.ports = std::move(ports);
    program.services.preferredPort = preferred;
    shell::Form_main& main = program.openMain(discoverPorts);
    prompt.setParentWindow(&main);
    // exit(), not quit(): quitting would ask the windows to close once more.
    QObject::connect(&main, &shell::Form_main::quitRequested, &app, [] { QApplication::exit(0); });
    main.start();
    const int rc = QApplication::exec();
    // Let conversations still in flight end quickly: no more exchanges, no open boxes.
    program.shutdown();
    return rc;
}
