// How the configuration window shows what the meter said: every field and list from one read,
// a value the meter did not give marked as not read rather than shown as 0 or a first entry.

#include "config/Form_Configure.h"

#include "tables/NumberFormat.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <array>

namespace config {

namespace {

const QColor kMixWrong(0xFF, 0xC0, 0xC0); // light red: the mix does not add up

// A field and the reading of a refresh it shows; one table per refresh.
template <typename Values> struct ShownField {
    const char* name;
    app::Reading Values::*reading;
};

// The settings the full refresh shows in plain fields.
constexpr std::array<ShownField<CfgScreen>, 19> kSettingFields{{
    {"Text_cutoff", &CfgScreen::cutoff},        {"Text_pipe_id", &CfgScreen::pipeId},
    {"Text_pressure", &CfgScreen::refPressure}, {"Text_ref_temp", &CfgScreen::refTemp},
    {"Text_filter", &CfgScreen::filter},        {"Text_density", &CfgScreen::density},
    {"Text_serial_nb", &CfgScreen::serial},     {"Text_mb_sn", &CfgScreen::mainSn},
    {"Text_bb_sn", &CfgScreen::bridgeSn},       {"Text_sns_sn", &CfgScreen::sensorSn},
    {"Text_hiflolmt", &CfgScreen::hiFlowLimit}, {"Text_loflolmt", &CfgScreen::loFlowLimit},
    {"Text_hitmplmt", &CfgScreen::hiTempLimit}, {"Text_lotmplmt", &CfgScreen::loTempLimit},
    {"Text_kfact", &CfgScreen::kFactor},        {"Text_20maFlo", &CfgScreen::value20mA},
    {"Text_4maFlo", &CfgScreen::value4mA},      {"Text_main_version", &CfgScreen::firmware},
    {"Text_pswd", &CfgScreen::password},
}};

// The process variables every periodic refresh shows.
constexpr std::array<ShownField<ProcessVariables>, 8> kProcessFields{{
    {"Text_csv", &ProcessVariables::csv},
    {"Text_elapsed", &ProcessVariables::elapsed},
    {"Text_vel", &ProcessVariables::massFlow},
    {"Text_flo_eng", &ProcessVariables::flow},
    {"Text_total", &ProcessVariables::total},
    {"Text_temp", &ProcessVariables::temperature},
    {"Text_GHV", &ProcessVariables::ghv},
    {"Text_density", &ProcessVariables::density},
}};

// The pulse output's settings.
constexpr std::array<ShownField<FreqValues>, 4> kFreqFields{{
    {"Text_maxfreq", &FreqValues::maxFreq},
    {"Text_maxflo", &FreqValues::maxFlow},
    {"Text_pu", &FreqValues::pulsesPerUnit},
    {"Text_up", &FreqValues::unitsPerPulse},
}};

template <typename Values, size_t N>
void showFields(ui::StaleMarks& marks, const QHash<QString, QLineEdit*>& boxes,
                const std::array<ShownField<Values>, N>& fields, const Values& values) {
    const QDateTime now = QDateTime::currentDateTime();
    for (const ShownField<Values>& shown : fields) {
        marks.show(boxes.value(QLatin1String(shown.name)), values.*shown.reading, now);
    }
}

} // namespace

void Form_Configure::selectFromMeter(QComboBox* list, long long index) {
    // An index the list has no entry for leaves the list as it is.
    if (index >= 0 && index < list->count()) {
        list->setCurrentIndex(static_cast<int>(index));
    }
}

void Form_Configure::showList(QComboBox* list, const ListReading& reading) {
    if (!reading.index) {
        // Not read: the entry last read stays, marked, or none when there was none.
        m_staleMarks.showChoice(list, std::nullopt, reading.why);
        return;
    }
    // An index the list has no entry for leaves the list as it is.
    if (*reading.index >= 0 && *reading.index < list->count()) {
        m_staleMarks.showChoice(list, static_cast<int>(*reading.index), {});
    }
}

void Form_Configure::applyCfgScreen(const CfgScreen& s) {
    showList(m_comboFlowUnit, {s.units.FlowUnitCode, {}});
    showList(m_comboTempUnit, {s.units.TempUnitCode, {}});
    showList(m_comboPressUnit, {s.units.PressUnitCode, {}});
    showFields(m_staleMarks, m_fields, kSettingFields, s);
    showList(m_comboDataSelect, s.dataSelect);
    showList(m_comboNamur, s.namur);
    // The pulse fields follow this selection when it changes, not at every refresh: a refresh
    // after an unrelated edit leaves them as the user set them.
    showList(m_comboOutputSelect, s.digitalOutput);
    applyFreqValues(s.freq);
    applyGasDisplay(s.gas);
    if (s.optionFlags) {
        const bool pulseOutputs = (*s.optionFlags & 1) != 0;
        m_frameFreq->setVisible(pulseOutputs);
        m_frameDigOut->setVisible(pulseOutputs);
    }
    emit screenUpdated();
}

void Form_Configure::applyProcessVariables(const ProcessVariables& v) {
    // A value the meter did not give keeps its failure text, marked stale.
    showFields(m_staleMarks, m_fields, kProcessFields, v);
    if (field("Text_alarm")->text() != v.alarmCodes) {
        field("Text_alarm")->setText(v.alarmCodes);
    }
}

void Form_Configure::applyFreqValues(const FreqValues& f) {
    showFields(m_staleMarks, m_fields, kFreqFields, f);
}

void Form_Configure::showPasswordLevel(const app::Reading& level) {
    m_staleMarks.show(m_passwordLevel, level);
}

void Form_Configure::applyGasLock(bool locked) {
    // A locked gas selection stays inert for the life of the window.
    m_gasLocked = locked;
    m_frameGas->setEnabled(!m_gasLocked);
    m_comboGas->setEnabled(!m_gasLocked);
    for (QLineEdit* mix : m_mixFields) {
        mix->setEnabled(!m_gasLocked);
    }
    m_normalize->setVisible(!m_gasLocked); // enabled later by the gas display
}

void Form_Configure::applyGasDisplay(const GasDisplay& gas) {
    if (!m_gasLockKnown && gas.lock) {
        // The load could not read the lock and kept the gas inert: the first lock read decides.
        m_gasLockKnown = true;
        applyGasLock(*gas.lock != 0);
    }
    // A selection made here emits no activated(): it writes nothing. A gas code not read keeps
    // the gas last read, marked, never the list's first entry.
    if (!gas.code.index) {
        m_staleMarks.showChoice(m_comboGas, std::nullopt, gas.code.why);
    } else if (const int index = gasListIndex(*gas.code.index); index >= 0) {
        m_staleMarks.showChoice(m_comboGas, index, {});
    }
    m_mixBase = gas.mixBase;
    showPercentages(gas.mix);
    if (!gas.code.index) {
        return; // mix mode or not is unknown: the rows stay as they were
    }
    if (gas.mixMode) {
        for (int i = 0; i < kMixRows; ++i) {
            const bool open = i != kHiddenMixRow;
            m_mixCaptions.at(i)->setEnabled(open);
            m_mixFields.at(i)->setEnabled(open);
        }
        applyMixCheck(mixCheck(gas.limit));
        // Scaling the mix writes it: only with a lock the meter said is off.
        const bool unlocked = gas.lock == 0;
        m_normalize->setVisible(unlocked);
        m_normalize->setEnabled(unlocked);
        return;
    }
    for (int i = 0; i < kMixRows; ++i) {
        m_mixCaptions.at(i)->setEnabled(true);
        m_mixFields.at(i)->setEnabled(false);
    }
    applyMixCheck({false, QStringLiteral("TOTAL    100.000000%")});
    m_normalize->hide();
    m_normalize->setEnabled(false);
}

MixCheck Form_Configure::mixCheck(std::optional<long long> limit) const {
    // A mix with a row or a limit not read cannot be judged: the total says so rather than
    // count the row as 0 and call the mix wrong (or right).
    const bool allRead = std::all_of(m_mixAnswered.begin(), m_mixAnswered.end(),
                                     [](bool answered) { return answered; });
    if (!allRead || !limit) {
        return {false, QStringLiteral("TOTAL    ") + app::notReadMark()};
    }
    return checkMix(m_mixValues, *limit);
}

void Form_Configure::showPercentages(const MixReading& mix) {
    m_mixValues = mix.values;
    m_mixAnswered = mix.answered;
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < kMixRows; ++i) {
        const auto row = static_cast<size_t>(i);
        m_staleMarks.show(
            m_mixFields.at(i),
            mix.answered.at(row)
                ? app::Reading{tables::MaskFormat(mix.values.at(row), u"0.000000"), true, {}}
                : app::Reading{app::notReadMark(), false, mix.why.at(row)},
            now);
    }
}

void Form_Configure::applyMixCheck(const MixCheck& check) {
    QPalette pal = m_frameGas->palette();
    pal.setColor(QPalette::Window, check.wrong ? kMixWrong : palette().color(QPalette::Window));
    m_frameGas->setPalette(pal);
    m_mixTotal->setText(check.totalText);
}

} // namespace config
