#include "config/Form_Serial_Com.h"

#include "app/AppInfo.h"
#include "app/Conversation.h"
#include "config/BusSettings.h"
#include "config/Editors.h"
#include "link/Protocol.h"
#include "link/SerialLink.h"
#include "tables/NumberFormat.h"
#include "ui/ChoiceList.h"
#include "ui/WindowLayout.h"
#include "ui/WindowPlaces.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>

namespace config {

namespace {

const QColor kEnabledBack(0xFA, 0xFA, 0xFA);

// What the load reads.
struct BusRead {
    int modbusBacnet = 0;
    int hart = 0;
    int busType = 0;
    bool baudAnswered = false;
    int baudCode = 0;
    int parity = 0;
    std::optional<QString> address;
    QString maxMaster;
    QString bacnetId;
    QString bacnetName;
};

// Writes a list's code ("S 121  0": the number after a blank for its sign) and returns the code
// the meter then reports.
int writeListCode(meterlink::SerialLink& link, int parameter, int code) {
    QString reply;
    (void)link.SendSetting(meterlink::setRequest(parameter, tables::NumberText(code)), reply);
    return meterlink::digitAt(link.replyTo(meterlink::readRequest(parameter)), 7);
}

// The address box's text: the whole number from the reply's 6th character on.
std::optional<QString> readAddress(meterlink::SerialLink& link, int busType) {
    const int parameter = addressParameter(busType);
    if (parameter == 0) {
        return std::nullopt;
    }
    const QString reply = link.replyTo(meterlink::readRequest(parameter));
    return QString::number(tables::LeadingInteger(QStringView(reply).mid(5)));
}

} // namespace

Form_Serial_Com::Form_Serial_Com(app::Services& services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      m_services(services) {
    setObjectName(QStringLiteral("Form_Serial_Com"));
    setAttribute(Qt::WA_DeleteOnClose);
    buildWindow();
    // The guard: list choices do nothing until its first tick, a second after the window
    // was made.
    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setSingleShot(true);
    m_timer1->setInterval(std::chrono::milliseconds(1000));
    connect(m_timer1, &QTimer::timeout, this, &Form_Serial_Com::runPending);
    m_timer1->start();
}

void Form_Serial_Com::buildWindow() {
    ui::setUpFixedWhiteWindow(this, 6795, 2475);
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("Frame1"));
    frame->setFrameShape(QFrame::NoFrame);
    ui::placeTwips(frame, 120, 60, 6555, 2355);
    ui::placeTwips(ui::boldLabel(QStringLiteral("Serial Communications"), frame), 0, 0, 4000, 300);
    const auto labelled = [frame](QWidget* field, const char* caption, int x, int y, int w) {
        ui::placeTwips(new QLabel(QLatin1String(caption), frame), x, y, w, 285);
        ui::placeTwips(field, x, y + 285, w, 345);
    };
    const auto list = [frame](const char* name) {
        auto* box = new ui::ChoiceList(frame);
        box->setObjectName(QLatin1String(name));
        return box;
    };
    const auto textBox = [this, frame](const char* name, const QString& text) {
        auto* box = new QLineEdit(text, frame);
        box->setObjectName(QLatin1String(name));
        box->setReadOnly(true);
        box->setCursor(Qt::PointingHandCursor);
        box->installEventFilter(this);
        return box;
    };

    m_busTypeList = list("Combo_bus_type");
    m_busTypeList->addItem(QStringLiteral("None"), BusNone);
    m_busTypeList->addItem(QStringLiteral("Modbus"), BusModbus);
    m_busTypeList->addItem(QStringLiteral("HART"), BusHart);
    m_busTypeList->setCurrentIndex(1);
    labelled(m_busTypeList, "Bus Type", 0, 390, 2100);
    m_baud = list("Combo_baud");
    fillBaudList(BusModbus);
    m_baud->setCurrentIndex(3);
    labelled(m_baud, "Baud Rate", 2220, 390, 2100);
    m_parity = list("Combo_parity");
    m_parity->addItems({QStringLiteral("Odd"), QStringLiteral("Even"), QStringLiteral("None")});
    m_parity->setCurrentIndex(1);
    labelled(m_parity, "Parity", 4440, 390, 2100);

    m_address = textBox("Text_Address", QStringLiteral("01"));
    labelled(m_address, "Address", 0, 1320, 1500);
    m_maxMaster = textBox("Text_bacnet_max_master", QStringLiteral("127"));
    labelled(m_maxMaster, "Max Master", 1620, 1320, 1500);
    m_bacnetId = textBox("Text_bacnet_id", QStringLiteral("123456"));
    labelled(m_bacnetId, "BACnet ID", 3240, 1320, 1500);
    m_bacnetName = textBox("Text_bacnet_name", QStringLiteral("KR420"));
    labelled(m_bacnetName, "Name", 4860, 1320, 1695);
    for (QWidget* field : {static_cast<QWidget*>(m_address), static_cast<QWidget*>(m_maxMaster),
                           static_cast<QWidget*>(m_bacnetId), static_cast<QWidget*>(m_bacnetName),
                           static_cast<QWidget*>(m_busTypeList), static_cast<QWidget*>(m_baud),
                           static_cast<QWidget*>(m_parity)}) {
        setFieldEnabled(field, true);
    }

    for (QComboBox* choice : {m_busTypeList, m_baud, m_parity}) {
        connect(choice, &QComboBox::activated, this,
                [this, choice](int index) { listChosen(choice, index); });
    }
}

void Form_Serial_Com::setFieldEnabled(QWidget* field, bool enabled) {
    field->setEnabled(enabled);
    QPalette pal = field->palette();
    pal.setColor(QPalette::Base,
                 enabled ? kEnabledBack : pal.color(QPalette::Inactive, QPalette::Window));
    field->setPalette(pal);
}

void Form_Serial_Com::fillBaudList(int busType) {
    m_baud->clear();
    const std::vector<QString> entries = baudEntries(busType);
    for (size_t i = 0; i < entries.size(); ++i) {
        m_baud->addItem(entries.at(i), baudCodeAt(static_cast<int>(i)));
    }
}

int Form_Serial_Com::GetListIndex(int busType) const {
    const int index = m_busTypeList->findData(busType);
    return index < 0 ? 0 : index;
}

void Form_Serial_Com::selectBaudCode(int code) {
    // A code with no list position leaves the list blank.
    m_baud->setCurrentIndex(m_baud->findData(code));
}

void Form_Serial_Com::load() {
    ui::setUpWindow(this, QStringLiteral("Serial COM Settings"));
    m_busy = true;
    // Until the meter's settings are shown, a choice would start from entries it never had.
    for (QComboBox* choice : {m_busTypeList, m_baud, m_parity}) {
        setFieldEnabled(choice, false);
    }
    auto& link = m_services.link;
    m_services.conversations.run(
        this,
        [&link] {
            BusRead read;
            read.modbusBacnet = meterlink::digitAt(link.replyTo(QStringLiteral("R 278\r")), 7);
            read.hart = meterlink::digitAt(link.replyTo(QStringLiteral("R 279\r")), 7);
            read.busType = meterlink::digitAt(link.replyTo(QStringLiteral("R 125\r")), 7);
            if (read.modbusBacnet == 0 && read.hart == 0) {
                read.busType = BusNone;
            }
            const QString baud = link.replyTo(QStringLiteral("R 121\r"));
            if (baud.isEmpty()) {
                return read; // the rest keeps what the window was made with
            }
            read.baudAnswered = true;
            read.baudCode = meterlink::digitAt(baud, 7);
            read.parity = meterlink::digitAt(link.replyTo(QStringLiteral("R 122\r")), 7);
            read.address = readAddress(link, read.busType);
            if (read.busType == BusBacnet) {
                read.maxMaster = link.replyTo(QStringLiteral("R 281\r")).mid(5);
                read.bacnetId = link.replyTo(QStringLiteral("R 283\r")).mid(5);
                read.bacnetName = link.replyTo(QStringLiteral("R 282\r")).mid(5);
            }
            return read;
        },
        [this](const BusRead& read) {
            m_busType = read.busType;
            bool listEnabled = true;
            if (const auto list = busTypeList(read.modbusBacnet, read.hart)) {
                m_busTypeList->clear();
                for (const auto& [text, code] : list->entries) {
                    m_busTypeList->addItem(text, code);
                }
                listEnabled = list->enabled;
            }
            setFieldEnabled(m_busTypeList, listEnabled);
            m_busTypeList->setCurrentIndex(GetListIndex(m_busType));
            if (m_busType == BusBacnet || m_busType == BusModbus) {
                fillBaudList(m_busType);
            }
            if (read.baudAnswered) {
                m_baudCode = read.baudCode;
                selectBaudCode(read.baudCode);
                m_parity->setCurrentIndex(read.parity <= 2 ? read.parity : -1);
                if (read.address) {
                    m_address->setText(*read.address);
                }
                if (m_busType == BusBacnet) {
                    m_maxMaster->setText(read.maxMaster);
                    m_bacnetId->setText(read.bacnetId);
                    m_bacnetName->setText(read.bacnetName);
                }
                applyFields();
            } else {
                setFieldEnabled(m_baud, true); // the design's lists, as the window was made
                setFieldEnabled(m_parity, true);
            }
            m_busy = false;
            emit loaded();
            runPending();
        });
}

void Form_Serial_Com::applyFields() {
    const BusFields fields = busFields(m_busType);
    setFieldEnabled(m_baud, fields.baud);
    setFieldEnabled(m_address, fields.address);
    setFieldEnabled(m_parity, fields.parity);
    setFieldEnabled(m_maxMaster, fields.bacnet);
    setFieldEnabled(m_bacnetId, fields.bacnet);
    setFieldEnabled(m_bacnetName, fields.bacnet);
}

void Form_Serial_Com::listChosen(QComboBox* list, int index) {
    if (index < 0) {
        return;
    }
    if (guarded()) {
        // Written when the running exchange ends; a later choice in the same list replaces it.
        std::erase_if(m_pending, [list](const Choice& c) { return c.list == list; });
        m_pending.push_back({list, index});
        return;
    }
    if (list == m_busTypeList) {
        busTypeChosen(index);
    } else if (list == m_baud) {
        baudChosen(index);
    } else {
        parityChosen(index);
    }
}

void Form_Serial_Com::exchangeEnded(const QString& control) {
    m_busy = false;
    emit changed(control);
    runPending();
}

void Form_Serial_Com::runPending() {
    if (guarded() || m_pending.empty()) {
        return;
    }
    const Choice next = m_pending.front();
    m_pending.pop_front();
    listChosen(next.list, next.index);
}

void Form_Serial_Com::busTypeChosen(int index) {
    m_busy = true;
    const int code = m_busTypeList->itemData(index).toInt();
    auto& link = m_services.link;
    m_services.conversations.run(
        this,
        [&link, code] {
            const int busType = writeListCode(link, 125, code);
            return std::make_pair(busType, readAddress(link, busType));
        },
        [this](const std::pair<int, std::optional<QString>>& result) {
            m_busType = result.first;
            m_busTypeList->setCurrentIndex(GetListIndex(m_busType));
            applyFields();
            if (result.second) {
                m_address->setText(*result.second);
            }
            exchangeEnded(QStringLiteral("Combo_bus_type"));
        });
}

void Form_Serial_Com::baudChosen(int index) {
    const std::optional<int> code = baudCodeToWrite(m_busType, m_baud->itemData(index).toInt());
    if (!code) {
        // This bus type has no baud rate to write: the list shows the meter's again.
        selectBaudCode(m_baudCode);
        exchangeEnded(QStringLiteral("Combo_baud"));
        return;
    }
    m_busy = true;
    auto& link = m_services.link;
    const int write = *code;
    m_services.conversations.run(
        this, [&link, write] { return writeListCode(link, 121, write); },
        [this](int reported) {
            m_baudCode = reported;
            selectBaudCode(reported);
            exchangeEnded(QStringLiteral("Combo_baud"));
        });
}

void Form_Serial_Com::parityChosen(int index) {
    m_busy = true;
    auto& link = m_services.link;
    m_services.conversations.run(
        this, [&link, index] { return writeListCode(link, 122, index); },
        [this](int reported) {
            m_parity->setCurrentIndex(reported <= 2 ? reported : -1);
            exchangeEnded(QStringLiteral("Combo_parity"));
        });
}

bool Form_Serial_Com::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* box = qobject_cast<QLineEdit*>(watched);
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (box != nullptr && box->isEnabled() && mouse->button() == Qt::LeftButton) {
            if (const EditorRow* row = busEditorRow(box->objectName(), m_busType)) {
                runEditor(*row, box);
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Form_Serial_Com::runEditor(const EditorRow& row, QLineEdit* box) {
    if (m_busy) {
        return; // one exchange of this window at a time
    }
    m_busy = true;
    EditorContext context{m_services.link, m_services.prompt, {}, 0, {}};
    const EditorRow* rowPtr = &row;
    QPointer<QLineEdit> target = box;
    m_services.conversations.run(
        this, [rowPtr, context]() mutable { return config::runEditor(*rowPtr, context); },
        [this, target](const EditorResult& result) {
            if (result.fieldText && target) {
                target->setText(*result.fieldText);
            }
            exchangeEnded(target ? target->objectName() : QString());
        });
}

void Form_Serial_Com::closeEvent(QCloseEvent* event) {
    event->accept();
    emit closed();
}

} // namespace config
