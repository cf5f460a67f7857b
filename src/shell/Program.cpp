/*
 * Builds and tears down the program's shared objects: the constructor attaches the monitor to the
 * link and routes the trace file's errors to it; shutdown stops the link, closes the prompts and
 * waits for the conversations; the destructor runs shutdown before dropping the main window.
 */
#include "shell/Program.h"

#include "app/Prompt.h"
#include "shell/Form_main.h"

namespace shell {

Program::Program(app::Prompt& prompt, app::AccessSettings access, meterlink::PortCatalog ports,
                 int preferredPort)
    : params(link, app::userDialogs(prompt)), services{link,
                                                       params,
                                                       prompt,
                                                       state,
                                                       conversations,
                                                       std::move(access),
                                                       std::move(ports),
                                                       preferredPort},
      m_prompt(prompt) {
    link.attach(monitor);
    // The handler captures this, so the destructor clears it before the monitor is destroyed.
    trace.setErrorHandler([this](const QString& why) { monitor.traceStopped(why); });
}

Program::~Program() {
    shutdown();
    main.reset();
    // The monitor goes before the file, which may still report a write error.
    trace.setErrorHandler({});
}

Form_main& Program::openMain(std::function<meterlink::PortCatalog()> discoverPorts) {
    main = std::make_unique<Form_main>(services);
    main->watchLink(monitor, std::move(discoverPorts));
    return *main;
}

void Program::shutdown() {
    // A second call, as from the destructor after main() has already called it, does nothing.
    if (m_shutDown) {
        return;
    }
    m_shutDown = true;
    link.shutdown();
    m_prompt.closeAll();
    conversations.waitForDone();
}

bool Program::quiet() const {
    return !link.LinkBusy() && conversations.active() == 0;
}

} // namespace shell
