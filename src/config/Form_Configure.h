#pragma once

#include "app/Alarms.h"
#include "app/Services.h"

#include <QTimer>
#include <QWidget>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;

namespace config {

// The meter's configuration window. It is created hidden during start-up, where its load reads
// the gas lock and the option flags; it is shown from the main window's "Configure" button.
class Form_Configure : public QWidget {
    Q_OBJECT
public:
    explicit Form_Configure(app::Services& services, QWidget* parent = nullptr);

    // The load steps: caption, placement under the main window, gas lock, option flags, timers
    // and unit lists. Emits loaded() when the meter has answered (or not).
    void load(QWidget* mainWindow);
    // Shows the window on top of the main window.
    void showWindow(QWidget* mainWindow);

    // Fills the Current Alarms slots from the meter's alarm word.
    void updateAlarms();
    void showAlarms(const app::AlarmUpdate& update);

    [[nodiscard]] bool gasLocked() const { return m_gasLocked; }

signals:
    void loaded();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildWindow();
    QFrame* addFrame(const char* name, const QString& header, int x, int y, int w, int h);
    void applyLoad(int gasLock, long long optionFlags);
    void placeOn(QWidget* mainWindow);

    app::Services& m_services;
    QTimer m_timerPageUpdate;
    QTimer m_tmrShutDown;
    bool m_firstActivation = true;
    bool m_closing = false;
    bool m_gasLocked = false;

    QFrame* m_frameGas = nullptr;
    QComboBox* m_comboGas = nullptr;
    QPushButton* m_normalize = nullptr;
    QFrame* m_frameFreq = nullptr;
    QFrame* m_frameDigOut = nullptr;
    QFrame* m_digOutLine = nullptr;
    QComboBox* m_comboFlowUnit = nullptr;
    QComboBox* m_comboTempUnit = nullptr;
    QComboBox* m_comboPressUnit = nullptr;
    QList<QWidget*> m_mixFields;
    QList<QLabel*> m_alarmSlots;
};

} // namespace config
