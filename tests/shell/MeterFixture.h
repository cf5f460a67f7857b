#pragma once

// A running program against the software meter: link, scripted prompts (or boxes on the screen)
// and the main window.

#include "app/AppState.h"
#include "app/Conversation.h"
#include "app/LinkMonitor.h"
#include "app/Prompt.h"
#include "app/SettingsName.h"
#include "link/ParameterAccess.h"
#include "link/SerialLink.h"
#include "shell/Form_com_select.h"
#include "shell/Form_main.h"
#include "shell/Program.h"
#include "ui/WidgetPrompt.h"

#include "VirtualMeter.h"
#include "WindowControls.h"

#include <QComboBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <map>
#include <memory>

// Asks a fixture for real message and input boxes, answered through the screen.
struct OnScreen {};

// The fixture's settings store, emptied before anything reads it.
struct FreshSettings {
    FreshSettings() {
        app::useSettingsName(QStringLiteral("KR420-View-tests"));
        QSettings().clear();
    }
};

struct MeterFixture {
    explicit MeterFixture(std::map<int, QString> ports = {})
        : MeterFixture(std::move(ports), prompt) {}
    explicit MeterFixture(OnScreen) : MeterFixture({}, boxes) {}

    MeterFixture(std::map<int, QString> ports, app::Prompt& used)
        : program(used, app::AccessSettings::load(), catalogue(std::move(ports))) {
        boxes.setParentWindow(&program.openMain());
    }

    // The program's own order: the wire stops, open boxes get their default, conversations end,
    // then the windows go.
    ~MeterFixture() = default;

    // Waits until the wire is quiet (no exchange on the port, no conversation running) and stays
    // so while pending events are delivered, in place of a fixed wait for "the refresh on the
    // wire ends". False when it does not settle in time.
    bool settle(int timeoutMs = 10000) {
        return QTest::qWaitFor(
            [this] {
                if (!program.quiet()) {
                    return false;
                }
                // A conversation's answer may start the next one: look again after delivering it.
                QCoreApplication::processEvents();
                return program.quiet();
            },
            timeoutMs);
    }

    // Runs the start-up through the port window's OK.
    bool startUp(int timeoutMs = 10000) {
        QSignalSpy probed(main.get(), &shell::Form_main::startupFinished);
        main->start();
        auto* portWindow = main->portWindow();
        QSignalSpy found(portWindow, &shell::Form_com_select::probeFinished);
        if (!found.wait(timeoutMs)) {
            return false;
        }
        PortControls{portWindow}.ok()->click();
        return probed.wait(timeoutMs);
    }

    // Shows the configuration window over the main window and waits for its first fill; null
    // when it does not come.
    config::Form_Configure* openConfig(int timeoutMs = 10000) {
        auto* window = main->configWindow();
        QSignalSpy activated(window, &config::Form_Configure::activated);
        window->showWindow(main.get());
        return activated.wait(timeoutMs) ? window : nullptr;
    }

    // Opens the Z-Test window through its action and waits for its load; null when it fails.
    validation::Form_ZCHK* openZTest(int timeoutMs = 3000) {
        main->RunAction(shell::Form_main::Action::ZTest);
        auto* window = main->zTestWindow();
        if (window == nullptr) {
            return nullptr;
        }
        QSignalSpy loaded(window, &validation::Form_ZCHK::loaded);
        return loaded.wait(timeoutMs) ? window : nullptr;
    }

    [[nodiscard]] MainControls controls() const { return MainControls{main.get()}; }
    [[nodiscard]] PortControls portControls() const { return PortControls{main->portWindow()}; }

    template <typename T> T* child(const char* name) const {
        return main->findChild<T*>(QLatin1String(name));
    }

    FreshSettings freshSettings;
    virtualmeter::VirtualMeter meter{{QStringLiteral("5093"), QStringLiteral("8651")}};
    bool started = meter.start();
    app::ScriptedPrompt prompt;
    ui::WidgetPrompt boxes;
    shell::Program program;
    // The program's parts by their old names; tests reach them so.
    app::LinkMonitor& monitor = program.monitor;
    meterlink::SerialLink& link = program.link;
    meterlink::ParameterAccess& params = program.params;
    app::AppState& state = program.state;
    app::Conversations& conversations = program.conversations;
    app::Services* services = &program.services;
    std::unique_ptr<shell::Form_main>& main = program.main;

private:
    meterlink::PortCatalog catalogue(std::map<int, QString> ports) const {
        if (ports.empty()) {
            ports[3] = meter.devicePath();
        }
        return meterlink::PortCatalog::fromMap(std::move(ports));
    }
};
