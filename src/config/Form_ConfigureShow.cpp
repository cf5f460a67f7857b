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

namespace config {

namespace {

const QColor kMixWrong(0xFF, 0xC0, 0xC0); // light red: the mix does not add up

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
    const QDateTime now = QDateTime::currentDateTime();
    const auto set = [this, &now](const char* name, const app::Reading& reading) {
        m_staleMarks.show(field(name), reading, now);
    };
    set("Text_cutoff", s.cutoff);
    set("Text_pipe_id", s.pipeId);
    set("Text_pressure", s.refPressure);
    set("Text_ref_temp", s.refTemp);
    set("Text_filter", s.filter);
    set("Text_density", s.density);
    set("Text_serial_nb", s.serial);
    set("Text_mb_sn", s.mainSn);
    set("Text_bb_sn", s.bridgeSn);
    set("Text_sns_sn", s.sensorSn);
    set("Text_hiflolmt", s.hiFlowLimit);
    set("Text_loflolmt", s.loFlowLimit);
    set("Text_hitmplmt", s.hiTempLimit);
    set("Text_lotmplmt", s.loTempLimit);
    set("Text_kfact", s.kFactor);
    showList(m_comboDataSelect, s.dataSelect);
    if (s.dataSelect.index) {
        m_dataSelect = *s.dataSelect.index;
    }
    set("Text_20maFlo", s.value20mA);
    set("Text_4maFlo", s.value4mA);
    showList(m_comboNamur, s.namur);
    // The pulse fields follow this selection when it changes, not at every refresh: a refresh
    // after an unrelated edit leaves them as the user set them.
    showList(m_comboOutputSelect, s.digitalOutput);
    applyFreqValues(s.freq);
    set("Text_main_version", s.firmware);
    set("Text_pswd", s.password);
    applyGasDisplay(s.gas);
    if (s.optionFlags) {
        const bool pulseOutputs = (*s.optionFlags & 1) != 0;
        m_frameFreq->setVisible(pulseOutputs);
        m_frameDigOut->setVisible(pulseOutputs);
    }
    // A screen with values not read is read again at the first periodic refresh the meter
    // answers: a link that came back shows the meter's settings without a further click.
    m_screenComplete = s.complete();
    emit screenUpdated();
}

void Form_Configure::applyProcessVariables(const ProcessVariables& v) {
    // A value the meter did not give keeps its failure text, marked stale.
    const QDateTime now = QDateTime::currentDateTime();
    const auto set = [this, &now](const char* name, const app::Reading& reading) {
        m_staleMarks.show(field(name), reading, now);
    };
    set("Text_csv", v.csv);
    set("Text_elapsed", v.elapsed);
    set("Text_vel", v.massFlow);
    set("Text_flo_eng", v.flow);
    set("Text_total", v.total);
    set("Text_temp", v.temperature);
    set("Text_GHV", v.ghv);
    set("Text_density", v.density);
    if (field("Text_alarm")->text() != v.alarmCodes) {
        field("Text_alarm")->setText(v.alarmCodes);
    }
}

void Form_Configure::applyFreqValues(const FreqValues& f) {
    const QDateTime now = QDateTime::currentDateTime();
    m_staleMarks.show(field("Text_maxfreq"), f.maxFreq, now);
    m_staleMarks.show(field("Text_maxflo"), f.maxFlow, now);
    m_staleMarks.show(field("Text_pu"), f.pulsesPerUnit, now);
    m_staleMarks.show(field("Text_up"), f.unitsPerPulse, now);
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
