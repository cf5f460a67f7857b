#include "shell/Form_com_select.h"

#include "app/AppInfo.h"
#include "app/AppState.h"
#include "app/Conversation.h"
#include "app/Prompt.h"
#include "link/SerialLink.h"
#include "platform/SerialFacts.h"
#include "shell/CommandLine.h"
#include "shell/PortTrouble.h"
#include "tables/NumberFormat.h"
#include "ui/WindowLayout.h"
#include "ui/WindowPlaces.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSettings>

namespace shell {

namespace {

constexpr auto kProbeWait = std::chrono::milliseconds(500);

QString storedPort() {
    QSettings settings;
    return settings.value(QStringLiteral("Comm Settings/USBPort"), QStringLiteral("1")).toString();
}

void storePort(int port) {
    QSettings settings;
    settings.setValue(QStringLiteral("Comm Settings/USBPort"), QString::number(port));
}

// The stored port when it is a whole number from 1 to 254, else 0.
int rememberedPort(const QString& stored) {
    bool ok = false;
    const int n = stored.trimmed().toInt(&ok);
    return ok && n >= 1 && n <= 254 ? n : 0;
}

// What the search found on one port, as a line of the box that says no meter was found.
QString triedLine(const meterlink::PortCatalog& ports, int port, const QString& openError) {
    const QString device = ports.device(port);
    const QString name = QStringLiteral("COM%1 (%2)").arg(port).arg(QFileInfo(device).fileName());
    if (openError.isEmpty()) {
        return name + QStringLiteral(": opened, no answer within %1 ms").arg(kProbeWait.count());
    }
    return name + QStringLiteral(": could not be opened: ") +
           openDiagnosis(device, openError, ports).cause;
}

} // namespace

Form_com_select::Form_com_select(app::Services& services, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_services(services) {
    setObjectName(QStringLiteral("Form_com_select"));
    setFixedSize(ui::twips(5400), ui::twips(2500));

    m_label = new QLabel(QStringLiteral("Select Com Port"), this);
    m_label->setObjectName(QStringLiteral("Label1"));
    ui::placeTwips(m_label, 240, 240, 3600, 300);

    m_combo = new QComboBox(this);
    m_combo->setObjectName(QStringLiteral("Combo_com_select"));
    m_combo->setEditable(false);
    m_combo->addItem(QStringLiteral("NONE"));
    for (int port = 1; port <= meterlink::PortCatalog::kPorts; ++port) {
        m_combo->addItem(m_services.ports.label(port));
    }
    ui::placeTwips(m_combo, 240, 600, 3600, 360);

    // The chosen entry's device, adapter and anything in its way, before OK is pressed.
    m_info = new QLabel(this);
    m_info->setObjectName(QStringLiteral("lblPortInfo"));
    m_info->setWordWrap(true);
    m_info->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ui::placeTwips(m_info, 240, 1020, 4920, 780);
    connect(m_combo, &QComboBox::currentIndexChanged, this, &Form_com_select::describePort);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("Check_Ok"));
    ui::placeTwips(m_ok, 1980, 1860, 1440, 450);
    connect(m_ok, &QPushButton::clicked, this, &Form_com_select::Check_Ok_Click);
}

void Form_com_select::load() {
    // Closing this window at start-up ends the program: no Escape for it, only its name.
    setWindowTitle(ui::windowTitle(QStringLiteral("Port")));
    ui::placeWindow(this, [this] { ui::centreOver(this, nullptr); });
    show();

    // OK waits for the search: the link must not open a port the search is still using.
    m_ok->setEnabled(false);
    m_searching = true;
    app::Services& s = m_services;
    m_services.conversations.run(
        this,
        [&s] {
            const QString stored = storedPort();
            const int first = static_cast<int>(tables::LeadingInteger(stored));
            const int remembered = s.preferredPort > 0 ? s.preferredPort : rememberedPort(stored);
            QStringList tried;
            const int found = meterlink::ProbeMeterPort(first, remembered, [&s, &tried](int port) {
                const QString device = s.ports.device(port);
                if (device.isEmpty()) {
                    return false;
                }
                QString openError;
                if (s.link.probe(device, kProbeWait, &openError)) {
                    return true;
                }
                tried << triedLine(s.ports, port, openError);
                return false;
            });
            if (found > 0) {
                storePort(found);
            } else {
                // A remembered port is tried twice; it is listed once.
                tried.removeDuplicates();
                s.prompt.message(QStringLiteral("KR420 USB Port was not found") +
                                 (tried.isEmpty()
                                      ? QStringLiteral("\n\nNo serial port is listed.")
                                      : QStringLiteral("\n\nTried:\n") + tried.join(u'\n')));
                storePort(256);
            }
            return found;
        },
        [this](int found) {
            if (found >= 0 && found <= 255) {
                m_combo->setCurrentIndex(found < m_combo->count() ? found : 0);
            }
            m_services.link.setChecksumDisabled(storedChecksumDisabled());
            m_searching = false;
            describePort();
            m_ok->setEnabled(true);
            emit probeFinished(found);
        });
}

void Form_com_select::choose() {
    for (int port = 1; port <= meterlink::PortCatalog::kPorts && port < m_combo->count(); ++port) {
        m_combo->setItemText(port, m_services.ports.label(port));
    }
    describePort();
    // A search still running (the window may have been closed meanwhile) is not started twice.
    if (isVisible() || m_searching) {
        show();
        raise();
        activateWindow();
        return;
    }
    load();
}

void Form_com_select::Check_Ok_Click() {
    const int port = m_combo->currentIndex();
    const QString device = m_services.ports.device(port);
    m_ok->setEnabled(false);
    app::Services& s = m_services;
    m_services.conversations.run(
        this,
        [&s, device] {
            // Why it would not open, worked out here, off the screen's thread.
            QString error;
            if (device.isEmpty() || s.link.openPort(device, &error)) {
                return std::pair{!device.isEmpty(), QString()};
            }
            return std::pair{false, openDiagnosis(device, error, s.ports).text()};
        },
        [this, port](const std::pair<bool, QString>& result) {
            const auto& [opened, why] = result;
            m_ok->setEnabled(true);
            if (!opened) {
                m_services.prompt.notify(
                    QStringLiteral("Invalid Port !") +
                        (why.isEmpty() ? QString() : QStringLiteral("\n\n") + why),
                    app::PromptIcon::Error, QStringLiteral("Com Port Error"));
                describePort();
                return;
            }
            storePort(port);
            m_services.state.MeterConnected = true;
            m_opened = true;
            hide();
            emit portOpened();
        });
}

void Form_com_select::describePort() {
    const int port = m_combo->currentIndex();
    const QString device = m_services.ports.device(port);
    const int asked = ++m_described;
    if (port == 0) {
        m_info->setText(QStringLiteral("No port chosen."));
        return;
    }
    if (device.isEmpty()) {
        m_info->setText(QStringLiteral("No device has this number."));
        return;
    }
    // The process table is read off the screen's thread; a user running down the list with
    // the arrow keys sees the line of the entry they stop at.
    m_services.conversations.run(
        this, [device] { return meterlink::portSummary(platform::gatherSerialFacts(device)); },
        [this, asked, device](const QString& summary) {
            if (asked == m_described) {
                m_info->setText(summary.isEmpty() ? device
                                                  : device + QStringLiteral(": ") + summary);
            }
        });
}

void Form_com_select::closeEvent(QCloseEvent* event) {
    event->accept();
    if (!m_opened) {
        emit closedByUser();
    }
}

void Form_com_select::keyPressEvent(QKeyEvent* event) {
    // Enter presses the one button, as in a dialog; while the search runs it is disabled.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (m_ok->isEnabled()) {
            m_ok->click();
        }
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace shell
