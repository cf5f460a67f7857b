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
#include "ui/WidgetPrompt.h"

#include "VirtualMeter.h"

#include <QComboBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <map>
#include <memory>

// Asks a fixture for real message and input boxes, answered through the screen.
struct OnScreen {};

struct MeterFixture {
    explicit MeterFixture(std::map<int, QString> ports = {})
        : MeterFixture(std::move(ports), prompt) {}
    explicit MeterFixture(OnScreen) : MeterFixture({}, boxes) {}

    MeterFixture(std::map<int, QString> ports, app::Prompt& used)
        : params(link, app::userDialogs(used)) {
        app::useSettingsName(QStringLiteral("KR420-View-tests"));
        QSettings().clear();
        started = meter.start();
        if (ports.empty()) {
            ports[3] = meter.devicePath();
        }
        services = std::make_unique<app::Services>(
            app::Services{link, params, used, state, conversations, app::AccessSettings::load(),
                          meterlink::PortCatalog::fromMap(std::move(ports)), 0});
        link.attach(monitor);
        main = std::make_unique<shell::Form_main>(*services);
        boxes.setParentWindow(main.get());
        main->watchLink(monitor);
    }

    ~MeterFixture() {
        main.reset();
        link.shutdown();
        boxes.closeAll(); // a conversation still waiting for a box gets its default
        conversations.waitForDone();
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
        portWindow->findChild<QPushButton*>("Check_Ok")->click();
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

    template <typename T> T* child(const char* name) const {
        return main->findChild<T*>(QLatin1String(name));
    }

    virtualmeter::VirtualMeter meter{{QStringLiteral("5093"), QStringLiteral("8651")}};
    bool started = false;
    app::LinkMonitor monitor; // outlives the link that feeds it
    meterlink::SerialLink link;
    app::ScriptedPrompt prompt;
    ui::WidgetPrompt boxes;
    meterlink::ParameterAccess params;
    app::AppState state;
    app::Conversations conversations;
    std::unique_ptr<app::Services> services;
    std::unique_ptr<shell::Form_main> main;
};
