#pragma once

// The software meter as a process of its own, paced like a 115200-baud line, so its work is
// not counted as the program's.

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>
#include <QTextStream>

class PacedMeter {
public:
    // Starts the meter with `extra` options besides --paced; false when it does not come up.
    bool start(const QStringList& extra = {}) {
        m_process.start(QCoreApplication::applicationDirPath() +
                            QStringLiteral("/../virtualmeter/kr420-virtualmeter"),
                        QStringList{QStringLiteral("--paced")} + extra);
        if (!m_process.waitForReadyRead(5000)) {
            QTextStream(stderr) << "cannot start kr420-virtualmeter\n";
            return false;
        }
        m_device = QString::fromLocal8Bit(m_process.readLine()).trimmed();
        return true;
    }
    [[nodiscard]] QString device() const { return m_device; }

    ~PacedMeter() {
        m_process.terminate();
        m_process.waitForFinished(2000);
    }

private:
    QProcess m_process;
    QString m_device;
};

// Wire time of `bytes` at 115200 baud, 10 bits a character.
[[nodiscard]] inline double wireMs(long long bytes) {
    return static_cast<double>(bytes) * 10.0 / 115200.0 * 1000.0;
}

#include "app/Prompt.h"
#include "link/ParameterAccess.h"
#include "link/SerialLink.h"

// A link to a paced meter, with the reads and prompts a conversation needs.
struct PacedLink {
    bool open(const QStringList& extra = {}) {
        return meter.start(extra) && link.openPort(meter.device());
    }
    ~PacedLink() { link.shutdown(); }

    PacedMeter meter;
    meterlink::SerialLink link;
    app::ScriptedPrompt prompt;
    meterlink::ParameterAccess params{link, app::userDialogs(prompt)};
};
