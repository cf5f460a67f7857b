// The configuration window's edits: a click on a field runs its editor, a choice in a unit or
// output list writes it, and the meter commands; each ends with what the meter then holds.

#include "config/Form_Configure.h"

#include "app/Async.h"
#include "app/Conversation.h"
#include "app/Prompt.h"
#include "config/Editors.h"
#include "link/ParameterAccess.h"
#include "link/Protocol.h"
#include "link/SerialLink.h"
#include "tables/Units.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>

#include <algorithm>
#include <array>
#include <utility>

namespace config {

using meterlink::Parameter;

namespace {

struct UnitList {
    QComboBox* list;
    Parameter parameter;
    int (*codeOf)(int position);
    int tables::CurrentUnits::*shown;
};

int samePosition(int position) {
    return position;
}

} // namespace

bool Form_Configure::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* box = qobject_cast<QLineEdit*>(watched);
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (box != nullptr && box->isEnabled() && mouse->button() == Qt::LeftButton) {
            if (const QVariant mixRow = box->property(kMixRow); mixRow.isValid()) {
                Text_mix_pct_Click(mixRow.toInt());
                return true;
            }
            if (const EditorRow* row = editorRow(box->property(kClickedControl).toString())) {
                runEditor(*row);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Form_Configure::runEditor(const EditorRow& row) {
    // One editor at a time: its input box stands for the window until it is answered.
    if (m_session.editing() || m_session.firstActivation() || m_session.closing()) {
        return;
    }
    QLineEdit* box = field(row.control);
    EditorContext context{
        m_services.link, m_services.prompt, m_services.params.units(), m_session.dataSelect(),
        app::deliverTo<QString>(box, [box](const QString& text) { box->setText(text); })};
    const EditorRow* rowPtr = &row;
    (void)m_session.edit(
        [rowPtr, context]() mutable { return config::runEditor(*rowPtr, context); },
        [this, rowPtr](const EditorResult& result) {
            if (result.fieldText) {
                QLineEdit* box = field(rowPtr->control);
                if (!result.written || result.answered) {
                    m_staleMarks.show(box, {*result.fieldText, result.why.isEmpty(), result.why});
                } else {
                    m_staleMarks.showMarked(box, *result.fieldText, result.why);
                }
            }
            const QString control = QLatin1String(rowPtr->control);
            switch (result.followUp) {
            case FollowUp::FullRefresh:
                UpdateCfgScreen([this, control] { emit editorFinished(control); });
                return;
            case FollowUp::FreqValues:
                UpdateFreqValues();
                break;
            case FollowUp::None:
                break;
            }
            emit editorFinished(control);
        });
}

void Form_Configure::unitChosen(QComboBox* list, int index) {
    if (m_session.firstActivation()) {
        return;
    }
    for (QComboBox* unitList : {m_comboFlowUnit, m_comboTempUnit, m_comboPressUnit}) {
        unitList->setEnabled(false);
    }
    // A unit list: the parameter a choice writes, the code it writes for a position in the
    // list, and the position the meter then reports.
    const std::array<UnitList, 3> unitLists{{
        {m_comboFlowUnit, Parameter::FlowUnit, &tables::UnitCodeOfIndex,
         &tables::CurrentUnits::FlowUnitCode},
        {m_comboTempUnit, Parameter::TemperatureUnit, &samePosition,
         &tables::CurrentUnits::TempUnitCode},
        {m_comboPressUnit, Parameter::PressureUnit, &samePosition,
         &tables::CurrentUnits::PressUnitCode},
    }};
    const auto found = std::find_if(unitLists.begin(), unitLists.end(),
                                    [list](const UnitList& unit) { return unit.list == list; });
    const UnitList& row = found == unitLists.end() ? unitLists.back() : *found;
    m_session.writeUnit(
        meterlink::plainSetRequest(row.parameter, row.codeOf(index)),
        [this, list, shown = row.shown](const tables::CurrentUnits& units, bool) {
            // The meter may have refused the choice: the list shows what it reports.
            selectFromMeter(list, units.*shown);
        },
        [this, list](bool written) {
            if (!written) {
                // The list shows the unit the meter reports, and that the choice did not reach
                // it.
                m_staleMarks.markShown(list, notWrittenWhy());
            }
            for (QComboBox* unitList : {m_comboFlowUnit, m_comboTempUnit, m_comboPressUnit}) {
                unitList->setEnabled(true);
            }
            emit editorFinished(list->objectName());
        });
}

void Form_Configure::Check_reset_total_Click() {
    sendMeterCommand(QStringLiteral("Check_reset_total"),
                     meterlink::commandRequest(meterlink::MeterCommand::ResetTotal), {});
}

void Form_Configure::Check_Set_Database_CRC_Click() {
    sendMeterCommand(QStringLiteral("Check_Set_Database_CRC"),
                     meterlink::commandRequest(meterlink::MeterCommand::SetDatabaseCrc),
                     QStringLiteral("You are about to re-calculate and set the CRC for critical "
                                    "data.  OK to proceed ?"));
}

void Form_Configure::sendMeterCommand(const QString& control, const QString& request,
                                      const QString& confirmation) {
    m_session.sendCommand(request, confirmation, [this, control] { emit editorFinished(control); });
}

void Form_Configure::applyDigitalOutputRule() {
    // The pulse settings apply only while the digital output is the pulse output.
    if (m_comboOutputSelect->currentIndex() == 1) {
        m_comboFrequencyOutput->setEnabled(true);
        applyPulseOptionRule();
        return;
    }
    m_comboFrequencyOutput->setEnabled(false);
    for (const char* name : {"Text_maxfreq", "Text_maxflo", "Text_pu", "Text_up"}) {
        field(name)->setEnabled(false);
    }
}

void Form_Configure::applyPulseOptionRule() {
    const int option = m_comboFrequencyOutput->currentIndex();
    field("Text_maxfreq")->setEnabled(option == 0);
    field("Text_maxflo")->setEnabled(option == 0);
    field("Text_pu")->setEnabled(option == 1);
    field("Text_up")->setEnabled(option == 2);
}

void Form_Configure::outputChosen(QComboBox* list, const QString& request) {
    if (m_session.firstActivation()) {
        return;
    }
    // The list stays disabled until the meter's answer is shown: a second choice (a second
    // wheel notch) cannot follow the first before the first is done.
    list->setEnabled(false);
    m_session.writeChoice(request, [this, list](bool written) {
        UpdateCfgScreen([this, list, written] {
            if (!written) {
                // The list shows what the meter holds, and that the choice did not reach it.
                m_staleMarks.showChoiceMarked(list, notWrittenWhy());
            }
            list->setEnabled(true);
            emit editorFinished(list->objectName());
        });
    });
}

} // namespace config
