#pragma once

#include "app/AppState.h"
#include "app/Conversation.h"
#include "app/LinkMonitor.h"
#include "app/Services.h"
#include "link/ParameterAccess.h"
#include "link/SerialLink.h"
#include "link/TraceFile.h"

#include <functional>
#include <memory>

namespace app {
class Prompt;
}

namespace shell {

class Form_main;

// The program's objects, wired together once: the program itself, the tests' meter fixture and
// the benchmarks all build them here. Members are declared in the order they may be built;
// whatever feeds on another is declared before it, so it outlives it (the trace file and the
// monitor outlive the link, the link outlives its parameter access and the conversations).
//
// The prompt is the caller's: the program shows boxes on the screen, tests script them.
class Program {
public:
    Program(app::Prompt& prompt, app::AccessSettings access, meterlink::PortCatalog ports,
            int preferredPort = 0);
    // The same order as shutdown(), then the windows go.
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Builds the main window on the shared services, watching the link through the monitor;
    // `discoverPorts` lists the ports again when a lost one may have come back elsewhere.
    Form_main& openMain(std::function<meterlink::PortCatalog()> discoverPorts = {});

    // Ends what is still in flight, in the one order the program ends in: no more exchanges,
    // every open and later box answered with its default, then every conversation done. The
    // windows stay until the program object goes, so a conversation that ends meanwhile still
    // finds the window it works for; its answer is dropped with the window.
    void shutdown();

    // True when the wire is quiet: no exchange owns the port and no conversation is running.
    [[nodiscard]] bool quiet() const;

    meterlink::TraceFile trace;
    app::LinkMonitor monitor;
    meterlink::SerialLink link;
    meterlink::ParameterAccess params;
    app::AppState state;
    app::Conversations conversations;
    app::Services services;
    std::unique_ptr<Form_main> main;

private:
    app::Prompt& m_prompt;
    bool m_shutDown = false;
};

} // namespace shell
