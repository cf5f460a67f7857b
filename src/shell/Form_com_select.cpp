#include "shell/Form_com_select.h"

#include "app/AppInfo.h"
#include "app/AppState.h"
#include "app/Conversation.h"
#include "app/Prompt.h"
#include "link/SerialLink.h"
#include "shell/CommandLine.h"
#include "tables/NumberFormat.h"
#include "ui/WindowLayout.h"

#include <QCloseEvent>
#include <QComboBox>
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

} // namespace

Form_com_select::Form_com_select(app::Services& services, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_services(services) {
    setObjectName(QStringLiteral("Form_com_select"));
    setFixedSize(ui::twips(4200), ui::twips(1900));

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

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("Check_Ok"));
    ui::placeTwips(m_ok, 1320, 1140, 1440, 450);
    connect(m_ok, &QPushButton::clicked, this, &Form_com_select::Check_Ok_Click);
}

void Form_com_select::load() {
    setWindowTitle(app::AppTitle());
    ui::centreOver(this, nullptr);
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
            const int found = meterlink::ProbeMeterPort(first, remembered, [&s](int port) {
                const QString device = s.ports.device(port);
                return !device.isEmpty() && s.link.probe(device, kProbeWait);
            });
            if (found > 0) {
                storePort(found);
            } else {
                s.prompt.message(QStringLiteral("KR420 USB Port was not found"));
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
            m_ok->setEnabled(true);
            emit probeFinished(found);
        });
}

void Form_com_select::choose() {
    for (int port = 1; port <= meterlink::PortCatalog::kPorts && port < m_combo->count(); ++port) {
        m_combo->setItemText(port, m_services.ports.label(port));
    }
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
        this, [&s, device] { return !device.isEmpty() && s.link.openPort(device); },
        [this, port](bool opened) {
            m_ok->setEnabled(true);
            if (!opened) {
                m_services.prompt.notify(QStringLiteral("Invalid Port !"), app::PromptIcon::Error,
                                         QStringLiteral("Com Port Error"));
                return;
            }
            storePort(port);
            m_services.state.MeterConnected = true;
            m_opened = true;
            hide();
            emit portOpened();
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
