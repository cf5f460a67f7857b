#include "shell/Batch.h"

#include "app/Prompt.h"
#include "config/ConfigTransfer.h"
#include "config/MeterConfig.h"
#include "link/ParameterAccess.h"
#include "link/Protocol.h"
#include "link/SerialLink.h"

#include <mutex>

namespace shell {

namespace {

// No one to ask: messages go to the error stream, questions get their default answer.
class ConsolePrompt : public app::Prompt {
public:
    explicit ConsolePrompt(QTextStream& err) : m_err(err) {}
    void show(app::PromptRequest request, std::function<void(app::PromptAnswer)> done) override {
        {
            std::lock_guard lock(m_mutex);
            m_err << "kr420-view: " << QString(request.text).replace(u'\r', u' ') << Qt::endl;
        }
        done({});
    }
    void dismissOpen() override {}
    void dismissOpen(const QObject* /*owner*/) override {}
    void closeAll() override {}

private:
    std::mutex m_mutex;
    QTextStream& m_err;
};

} // namespace

int runBatch(const CommandLine& options, const QString& device, QTextStream& out,
             QTextStream& err) {
    meterlink::SerialLink link;
    ConsolePrompt prompt(err);
    meterlink::ParameterAccess params(link, app::userDialogs(prompt));
    if (!link.openPort(device)) {
        err << "kr420-view: cannot open " << device << Qt::endl;
        return 2;
    }
    int rc = 0;
    if (!options.reads.isEmpty()) {
        for (const int parameter : options.reads) {
            QString reply;
            if (link.SendCommand(meterlink::readRequest(parameter), reply)) {
                out << meterlink::valueField(reply) << Qt::endl;
            } else {
                out << Qt::endl;
                err << "kr420-view: no answer for parameter " << parameter << Qt::endl;
                rc = 2;
            }
        }
    } else if (!options.saveConfig.isEmpty()) {
        QString error;
        const auto config = config::readMeterConfig(params, config::newSalt(), error);
        if (!config) {
            err << "kr420-view: " << error << Qt::endl;
            rc = 2;
        } else if (!config::writeConfigFile(options.saveConfig, *config)) {
            err << "kr420-view: cannot write " << options.saveConfig << Qt::endl;
            rc = 2;
        }
    } else if (!options.compare.isEmpty()) {
        QString error;
        const auto file = config::readConfigFile(options.compare, error);
        const auto meter =
            file ? config::readMeterConfig(params, config::comparisonSalt(*file), error)
                 : std::nullopt;
        if (!file || !meter) {
            err << "kr420-view: " << options.compare << ": " << error << Qt::endl;
            rc = 2;
        } else {
            for (const config::Difference& d : config::compareConfigs(*file, *meter)) {
                if (d.differs) {
                    out << d.parameter << '\t' << d.name << "\tfile: " << d.left
                        << "\tmeter: " << d.right << Qt::endl;
                    rc = 1;
                }
            }
        }
    }
    link.shutdown();
    return rc;
}

} // namespace shell
