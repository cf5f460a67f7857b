#include "config/Form_Serial_Com.h"

#include "app/AppInfo.h"
#include "app/Conversation.h"
#include "config/BusSettings.h"
#include "config/Editors.h"
#include "link/ParameterAccess.h"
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

#include <utility>

namespace config {

using meterlink::Parameter;

// A code the meter reports: the number formed by one character of the reply, or why there is
// none (no reply, "NaN", no digit there).
struct BusCode {
    std::optional<int> value;
    QString why;
};

namespace {

const QColor kEnabledBack(0xFA, 0xFA, 0xFA);

BusCode codeAt(const QString& reply, int position) {
    const meterlink::MeterValue whole = meterlink::replyValue(!reply.isEmpty(), reply);
    if (!whole.read()) {
        return {std::nullopt, whole.why()};
    }
    const meterlink::MeterValue digit =
        meterlink::valueOfText(meterlink::characterAt(reply, position));
    if (!digit.read()) {
        return {std::nullopt, digit.why()};
    }
    return {static_cast<int>(digit.value), {}};
}

app::Reading notRead(const QString& why) {
    return {app::notReadMark(), false, why};
}

// What the load reads; a value not read is empty, with why.
struct BusRead {
    BusCode modbusBacnet;
    BusCode hart;
    BusCode busType;
    bool baudAnswered = false;
    BusCode baudCode;
    BusCode parity;
    std::optional<app::Reading> address;
    std::optional<app::Reading> maxMaster;
    std::optional<app::Reading> bacnetId;
    std::optional<app::Reading> bacnetName;
};

// Writes a list's code ("S 121  0": the number after a blank for its sign) and returns the code
// the meter then reports. `written` tells whether the meter answered the write.
BusCode writeListCode(meterlink::SerialLink& link, int parameter, int code, bool& written) {
    QString reply;
    written = link.SendSetting(meterlink::setRequest(parameter, tables::NumberText(code)), reply);
    return codeAt(link.replyTo(meterlink::readRequest(parameter)), 7);
}

// The address box's text: the whole number from the reply's 6th character on. Nothing for a
// bus type without an address; not read for a bus type that is not known.
std::optional<app::Reading> readAddress(meterlink::SerialLink& link, const BusCode& busType) {
    if (!busType.value) {
        return notRead(busType.why);
    }
    const int parameter = addressParameter(*busType.value);
    if (parameter == 0) {
        return std::nullopt;
    }
    const QString reply = link.replyTo(meterlink::readRequest(parameter));
    const meterlink::MeterValue v = reply.isEmpty()
                                        ? meterlink::replyValue(false, reply)
                                        : meterlink::valueOfText(meterlink::valueAtSixth(reply));
    if (!v.read()) {
        return notRead(v.why());
    }
    return app::Reading{QString::number(tables::RoundHalfEven(v.value)), true, {}};
}

// A text from the reply's 6th character on, or not read.
app::Reading replyFrom6th(meterlink::SerialLink& link, const QString& request) {
    const QString reply = link.replyTo(request);
    if (reply.isEmpty()) {
        return notRead(meterlink::notReadText(meterlink::NotRead::NoAnswer));
    }
    return {meterlink::valueAtSixth(reply), true, {}};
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
    // A code with no list position (or none read) leaves the list blank.
    m_baud->setCurrentIndex(code < 0 ? -1 : m_baud->findData(code));
}

void Form_Serial_Com::load() {
    ui::setUpWindow(this, QStringLiteral("Serial COM Settings"));
    // Until the meter's settings are shown, a choice would start from entries it never had.
    for (QComboBox* choice : {m_busTypeList, m_baud, m_parity}) {
        setFieldEnabled(choice, false);
    }
    auto& link = m_services.link;
    m_flight.runNow(
        [&link] {
            BusRead read;
            read.modbusBacnet =
                codeAt(link.replyTo(meterlink::plainReadRequest(Parameter::ModbusBacnetOption)), 7);
            read.hart = codeAt(link.replyTo(meterlink::plainReadRequest(Parameter::HartOption)), 7);
            read.busType = codeAt(link.replyTo(meterlink::plainReadRequest(Parameter::BusType)), 7);
            if (read.modbusBacnet.value == 0 && read.hart.value == 0) {
                read.busType = {BusNone, {}};
            }
            const QString baud = link.replyTo(meterlink::plainReadRequest(Parameter::BusBaud));
            if (baud.isEmpty()) {
                return read; // the meter stopped answering: the rest is not read
            }
            read.baudAnswered = true;
            read.baudCode = codeAt(baud, 7);
            read.parity =
                codeAt(link.replyTo(meterlink::plainReadRequest(Parameter::BusParity)), 7);
            read.address = readAddress(link, read.busType);
            if (read.busType.value == BusBacnet) {
                read.maxMaster =
                    replyFrom6th(link, meterlink::plainReadRequest(Parameter::BacnetMaxMaster));
                read.bacnetId =
                    replyFrom6th(link, meterlink::plainReadRequest(Parameter::BacnetId));
                read.bacnetName =
                    replyFrom6th(link, meterlink::plainReadRequest(Parameter::BacnetName));
            }
            return read;
        },
        [this](const BusRead& read) {
            // Option flags not read keep the design's list: the bus types are not narrowed on
            // a guess.
            bool listEnabled = true;
            if (const auto list = busTypeList(read.modbusBacnet.value.value_or(-1),
                                              read.hart.value.value_or(-1))) {
                m_busTypeList->clear();
                for (const auto& [text, code] : list->entries) {
                    m_busTypeList->addItem(text, code);
                }
                listEnabled = list->enabled;
            }
            setFieldEnabled(m_busTypeList, listEnabled);
            showBusType(read.busType);
            if (m_busType == BusBacnet || m_busType == BusModbus) {
                fillBaudList(m_busType);
            }
            const QString stopped = meterlink::notReadText(meterlink::NotRead::NoAnswer);
            if (read.baudAnswered) {
                showBaudCode(read.baudCode);
                showParity(read.parity);
            } else {
                showBaudCode({std::nullopt, stopped});
                showParity({std::nullopt, stopped});
            }
            // A field the load did not read shows as not read, never the design's sample text.
            const auto show = [this, &stopped, &read](QLineEdit* box,
                                                      const std::optional<app::Reading>& value) {
                if (value) {
                    m_staleMarks.show(box, *value);
                } else if (!read.baudAnswered) {
                    m_staleMarks.show(box, notRead(stopped));
                }
            };
            show(m_address, read.address);
            if (m_busType == BusBacnet) {
                show(m_maxMaster, read.maxMaster);
                show(m_bacnetId, read.bacnetId);
                show(m_bacnetName, read.bacnetName);
            } else if (!read.busType.value) {
                // Whether these are the meter's is not known either.
                for (QLineEdit* box : {m_maxMaster, m_bacnetId, m_bacnetName}) {
                    m_staleMarks.show(box, notRead(read.busType.why));
                }
            }
            applyFields();
            emit loaded();
            runPending();
        });
}

void Form_Serial_Com::showBusType(const BusCode& busType) {
    // A bus type not read is -1: no field belongs to it and nothing is written for it.
    m_busType = busType.value.value_or(-1);
    if (busType.value) {
        m_staleMarks.showChoice(m_busTypeList, GetListIndex(m_busType), {});
    } else {
        m_staleMarks.showChoice(m_busTypeList, std::nullopt, busType.why);
    }
}

void Form_Serial_Com::showBaudCode(const BusCode& code) {
    if (code.value) {
        m_baudCode = *code.value;
        // A code with no list position leaves the list blank.
        if (const int position = m_baud->findData(*code.value); position >= 0) {
            m_staleMarks.showChoice(m_baud, position, {});
        } else {
            m_baud->setCurrentIndex(-1);
        }
    } else {
        m_staleMarks.showChoice(m_baud, std::nullopt, code.why);
    }
}

void Form_Serial_Com::showParity(const BusCode& parity) {
    if (!parity.value) {
        m_staleMarks.showChoice(m_parity, std::nullopt, parity.why);
    } else if (*parity.value <= 2) {
        m_staleMarks.showChoice(m_parity, *parity.value, {});
    } else {
        m_parity->setCurrentIndex(-1);
    }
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
    // The list waits for its write and read-back: a second key in it cannot overtake the first
    // choice, and it ends showing what the meter holds. Its focus is put aside rather than moved
    // on, so a key meanwhile changes no other field.
    m_writing = list;
    m_writingHadFocus = list->hasFocus();
    if (m_writingHadFocus) {
        list->clearFocus();
    }
    list->setEnabled(false);
    if (list == m_busTypeList) {
        busTypeChosen(index);
    } else if (list == m_baud) {
        baudChosen(index);
    } else {
        parityChosen(index);
    }
}

void Form_Serial_Com::exchangeEnded(const QString& control) {
    if (QComboBox* list = std::exchange(m_writing, nullptr)) {
        if (list == m_busTypeList) {
            list->setEnabled(true);
        } else {
            applyFields(); // the bus type decides whether baud and parity can be chosen
        }
        if (m_writingHadFocus && list->isEnabled()) {
            list->setFocus(Qt::OtherFocusReason);
        }
    }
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
    const int code = m_busTypeList->itemData(index).toInt();
    auto& link = m_services.link;
    struct Chosen {
        bool written = false;
        BusCode busType;
        std::optional<app::Reading> address;
    };
    (void)m_flight.run(
        [&link, code] {
            Chosen c;
            c.busType = writeListCode(link, 125, code, c.written);
            c.address = readAddress(link, c.busType);
            return c;
        },
        [this](const Chosen& c) {
            showBusType(c.busType);
            if (!c.written) {
                markNotWritten(m_busTypeList);
            }
            applyFields();
            if (c.address) {
                m_staleMarks.show(m_address, *c.address);
            }
            exchangeEnded(QStringLiteral("Combo_bus_type"));
        });
}

void Form_Serial_Com::markNotWritten(QComboBox* list) {
    // The list shows what the meter reports (or last reported), and says the choice did not
    // reach it.
    m_staleMarks.showChoiceMarked(list, notWrittenWhy());
}

void Form_Serial_Com::baudChosen(int index) {
    const std::optional<int> code = baudCodeToWrite(m_busType, m_baud->itemData(index).toInt());
    if (!code) {
        // This bus type has no baud rate to write: the list shows the meter's again.
        selectBaudCode(m_baudCode);
        exchangeEnded(QStringLiteral("Combo_baud"));
        return;
    }
    auto& link = m_services.link;
    const int write = *code;
    (void)m_flight.run(
        [&link, write] {
            bool written = false;
            const BusCode reported = writeListCode(link, 121, write, written);
            return std::make_pair(written, reported);
        },
        [this](const std::pair<bool, BusCode>& result) {
            showBaudCode(result.second);
            if (!result.first) {
                markNotWritten(m_baud);
            }
            exchangeEnded(QStringLiteral("Combo_baud"));
        });
}

void Form_Serial_Com::parityChosen(int index) {
    auto& link = m_services.link;
    (void)m_flight.run(
        [&link, index] {
            bool written = false;
            const BusCode reported = writeListCode(link, 122, index, written);
            return std::make_pair(written, reported);
        },
        [this](const std::pair<bool, BusCode>& result) {
            showParity(result.second);
            if (!result.first) {
                markNotWritten(m_parity);
            }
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
    if (m_flight.running()) {
        return; // one exchange of this window at a time
    }
    EditorContext context{m_services.link, m_services.prompt, {}, 0, {}};
    const EditorRow* rowPtr = &row;
    // The box is this window's own: it lives as long as the answer can be delivered.
    QLineEdit* target = box;
    (void)m_flight.run([rowPtr, context]() mutable { return config::runEditor(*rowPtr, context); },
                       [this, target](const EditorResult& result) {
                           if (result.fieldText) {
                               if (result.answered) {
                                   m_staleMarks.show(target, {*result.fieldText,
                                                              result.why.isEmpty(), result.why});
                               } else {
                                   m_staleMarks.showMarked(target, *result.fieldText, result.why);
                               }
                           }
                           exchangeEnded(target->objectName());
                       });
}

void Form_Serial_Com::closeEvent(QCloseEvent* event) {
    event->accept();
    emit closed();
}

} // namespace config
