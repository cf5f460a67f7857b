#pragma once

#include "app/Alarms.h"
#include "app/Services.h"
#include "config/ConfigReads.h"
#include "config/ConfigSession.h"
#include "ui/StaleMarks.h"

#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace config {

class Form_Config_Compare;

struct EditorRow;

// The meter's configuration window. It is created hidden during start-up, where its load reads
// the gas lock and the option flags; it is shown from the main window's "Configure" button.
// Every reading and writing runs in its ConfigSession, off the user-interface thread; the window
// maps the session's results to its widgets.
class Form_Configure : public QWidget {
    Q_OBJECT
public:
    explicit Form_Configure(app::Services& services, QWidget* parent = nullptr);

    // The load steps: caption, placement under the main window, gas lock, option flags, timers
    // and unit lists. Emits loaded() when the meter has answered (or not).
    void load(QWidget* mainWindow);
    // Shows the window on top of the main window, loading it again if it was closed.
    void showWindow(QWidget* mainWindow);

    // The full refresh of every setting; `done` runs when its fields are filled.
    void UpdateCfgScreen(std::function<void()> done = {});
    void updateProcessVariables();
    // Fills the Current Alarms slots from the meter's alarm word.
    void updateAlarms();
    void showAlarms(const app::AlarmUpdate& update);
    void UpdatePasswordLevel();
    void UpdateFreqValues();

    [[nodiscard]] bool gasLocked() const { return m_gasLocked; }
    // The window's run: its ticks, its editor and its close.
    [[nodiscard]] const ConfigSession& session() const { return m_session; }

    // The window goes at once, without waiting for a running refresh (the program is ending).
    void unload();
    // Closes the compare and restore windows for the program's end. A restore still writing
    // stops after the exchange on the wire; true when one is, and then `ended` is called once
    // every such restore has ended. False, without calling `ended`, when none is writing.
    [[nodiscard]] bool closeFileWindows(std::function<void()> ended);

signals:
    void loaded();
    // The first activation's reads are shown.
    void activated();
    // A full refresh has filled the window.
    void screenUpdated();
    // A field editor or meter command has finished.
    void editorFinished(const QString& control);
    // The window has gone after a close; the main window resumes its readings.
    void unloaded();
    // The display or serial-bus window has been opened over this one.
    void subWindowOpened(QWidget* window);
    // A comparison or a restore list has been opened from a file.
    void configFileOpened(QWidget* window);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

public:
    [[nodiscard]] QWidget* subWindow() const { return m_subWindow; }
    void Check_display_Click();
    void Check_rs485_Click();
    void Check_save_config_Click();
    // Compare with a file, or restore from one.
    void openConfigFile(bool restore);
    [[nodiscard]] static QString defaultConfigFileName();

private:
    void openSubWindow(QWidget* window);
    void subWindowClosed();
    void buildWindow();
    QFrame* addFrame(const char* name, const QString& header, int x, int y, int w, int h);
    QLineEdit* addField(QWidget* frame, const char* caption, const char* name, int x, int y,
                        int labelWidth, int fieldWidth);
    QComboBox* addList(QWidget* frame, const char* caption, const char* name, int x, int y,
                       int labelWidth, int fieldWidth);
    void makeEditable(QLineEdit* field, const EditorRow& row);
    // The load's reads; a value not read is empty.
    void applyLoad(const LoadReplies& replies);
    void applyFirstFill(const FirstFill& fill);
    void applyTick(const ConfigTick& tick);
    void applyGasLock(bool locked);
    void placeOn(QWidget* mainWindow);
    void activate();
    void applyCfgScreen(const CfgScreen& screen);
    void applyProcessVariables(const ProcessVariables& values);
    void applyFreqValues(const FreqValues& values);
    void showPasswordLevel(const app::Reading& level);
    // Selects a list's entry as the meter reported it, or marks it not read.
    void showList(QComboBox* list, const ListReading& reading);
    [[nodiscard]] MixCheck mixCheck(std::optional<long long> limit) const;
    void applyGasDisplay(const GasDisplay& gas);
    void showPercentages(const MixReading& mix);
    void applyMixCheck(const MixCheck& check);
    void applyDigitalOutputRule();
    void applyPulseOptionRule();
    void Combo_gas_select_Click(int index);
    void Text_mix_pct_Click(int row);
    void Check_Normalize_Gas_Pct_Click();
    // A user's choice in an output list: the write, then the full refresh.
    void outputChosen(QComboBox* list, const QString& request);
    void selectFromMeter(QComboBox* list, long long index);
    void runEditor(const EditorRow& row);
    void unitChosen(QComboBox* list, int index);
    void Check_reset_total_Click();
    void Check_Set_Database_CRC_Click();
    void sendMeterCommand(const QString& control, const QString& request,
                          const QString& confirmation);
    [[nodiscard]] QLineEdit* field(const char* name) const;

    // Properties by which a clicked field names its editor.
    static constexpr const char* kClickedControl = "kr420ClickedEditor";
    static constexpr const char* kMixRow = "kr420MixRow";

    app::Services& m_services;
    ConfigSession m_session;
    bool m_loaded = false;
    bool m_gasLocked = false;
    bool m_gasLockKnown = false; // the meter has told the gas lock since the load
    int m_mixBase = 184;
    MixValues m_mixValues{};
    MixAnswered m_mixAnswered{};

    QHash<QString, QLineEdit*> m_fields;
    ui::StaleMarks m_staleMarks;
    QFrame* m_frameGas = nullptr;
    QComboBox* m_comboGas = nullptr;
    QPushButton* m_normalize = nullptr;
    QFrame* m_frameFreq = nullptr;
    QFrame* m_frameDigOut = nullptr;
    QFrame* m_digOutLine = nullptr;
    QLabel* m_passwordLevel = nullptr;
    QComboBox* m_comboFlowUnit = nullptr;
    QComboBox* m_comboTempUnit = nullptr;
    QComboBox* m_comboPressUnit = nullptr;
    QComboBox* m_comboDataSelect = nullptr;
    QComboBox* m_comboNamur = nullptr;
    QComboBox* m_comboOutputSelect = nullptr;
    QComboBox* m_comboFrequencyOutput = nullptr;
    QList<QLineEdit*> m_mixFields;
    QList<QLabel*> m_mixCaptions;
    QLabel* m_mixTotal = nullptr;
    QList<QLabel*> m_alarmSlots;
    // The display or serial-bus window while it is open: this window takes no input meanwhile.
    QPointer<QWidget> m_subWindow;
    std::vector<QPointer<Form_Config_Compare>> m_fileWindows; // compare and restore windows
};

} // namespace config
