#pragma once

#include "app/Async.h"
#include "app/Services.h"
#include "ui/StaleMarks.h"

#include <QTimer>
#include <QWidget>

#include <deque>

class QComboBox;
class QLineEdit;

namespace config {

struct EditorRow;
struct BusCode;

// The meter's field bus: type, baud rate, parity, address and the BACnet device data. Every
// choice is written at once and the list or box shows what the meter then reports.
class Form_Serial_Com : public QWidget {
    Q_OBJECT
public:
    explicit Form_Serial_Com(app::Services& services, QWidget* parent = nullptr);

    // Reads the meter's bus settings and fills the window.
    void load();
    // The list position of a bus type code (the first entry when none has it).
    [[nodiscard]] int GetListIndex(int busType) const;
    [[nodiscard]] int busType() const { return m_busType; }

signals:
    void loaded();
    // A list choice or an editor has finished its exchanges.
    void changed(const QString& control);
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    void fillBaudList(int busType);
    void applyFields();
    // A user's choice in one of the three lists: written now, or, while another exchange of
    // this window runs (or an editor's box is open), as soon as it ends.
    void listChosen(QComboBox* list, int index);
    // The exchange of `control` has ended: the next waiting choice, if any, goes out.
    void exchangeEnded(const QString& control);
    void runPending();
    void busTypeChosen(int index);
    void baudChosen(int index);
    void parityChosen(int index);
    void runEditor(const EditorRow& row, QLineEdit* box);
    void selectBaudCode(int code);
    // The codes the meter reported, or the lists marked not read.
    void showBusType(const BusCode& busType);
    void showBaudCode(const BusCode& code);
    void showParity(const BusCode& parity);
    void markNotWritten(QComboBox* list);
    void setFieldEnabled(QWidget* field, bool enabled);
    [[nodiscard]] bool guarded() const { return m_timer1->isActive() || m_flight.running(); }

    app::Services& m_services;
    QComboBox* m_busTypeList = nullptr;
    QComboBox* m_baud = nullptr;
    QComboBox* m_parity = nullptr;
    QLineEdit* m_address = nullptr;
    QLineEdit* m_maxMaster = nullptr;
    QLineEdit* m_bacnetId = nullptr;
    QLineEdit* m_bacnetName = nullptr;
    QTimer* m_timer1 = nullptr;
    int m_busType = 1; // -1 while the meter has not told it
    // The baud code the meter last reported: a baud choice that writes nothing goes back to it.
    int m_baudCode = -1;
    app::SingleFlight m_flight{m_services.conversations, this}; // this window's exchanges
    struct Choice {
        QComboBox* list;
        int index;
    };
    std::deque<Choice> m_pending;   // choices waiting for the running exchange, one per list
    QComboBox* m_writing = nullptr; // the list whose choice is on its way to the meter
    bool m_writingHadFocus = false;
    ui::StaleMarks m_staleMarks;
};

} // namespace config
