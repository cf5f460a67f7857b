// The configuration window's gas pane: the gas choice, a mix percentage typed into its row, and
// the scaling of the mix to 100 %.

#include "config/Form_Configure.h"

#include "app/Conversation.h"
#include "app/Prompt.h"
#include "config/Editors.h"
#include "config/GasMix.h"
#include "config/GasMixEdits.h"
#include "link/Protocol.h"
#include "tables/NumberFormat.h"

#include <QComboBox>
#include <QLineEdit>

namespace config {

void Form_Configure::Combo_gas_select_Click(int index) {
    if (m_session.firstActivation() || index < 0) {
        return;
    }
    const int code = m_comboGas->itemData(index).toInt();
    outputChosen(m_comboGas, meterlink::plainSetRequest(meterlink::Parameter::GasSelect, code));
}

void Form_Configure::Text_mix_pct_Click(int row) {
    if (m_session.editing() || m_session.firstActivation() || m_session.closing()) {
        return;
    }
    (void)m_session.edit(
        [&link = m_services.link, &prompt = m_services.prompt, parameter = m_mixBase + row] {
            return editMixPercent(link, prompt, parameter);
        },
        [this, row](const MixPercentEdit& e) {
            const QString control = QStringLiteral("Text_mix_pct(%1)").arg(row);
            if (!e.written) {
                emit editorFinished(control);
                return;
            }
            m_mixValues.at(static_cast<size_t>(row)) = e.value.value;
            m_mixAnswered.at(static_cast<size_t>(row)) = e.value.read();
            QLineEdit* box = m_mixFields.at(row);
            if (!e.writeAnswered) {
                // The meter did not take the percentage: the row says so until it is read again.
                m_staleMarks.showMarked(box, notWrittenText(), notWrittenWhy());
                applyMixCheck(mixCheck(e.limit));
                emit editorFinished(control);
                return;
            }
            m_staleMarks.show(
                box, e.value.read()
                         ? app::Reading{tables::MaskFormat(e.value.value, u"0.000000"), true, {}}
                         : app::Reading{app::notReadMark(), false, e.value.why()});
            applyMixCheck(mixCheck(e.limit));
            UpdateCfgScreen([this, control] { emit editorFinished(control); });
        });
}

void Form_Configure::Check_Normalize_Gas_Pct_Click() {
    if (m_session.editing() || m_session.firstActivation()) {
        return;
    }
    const QString control = QStringLiteral("Check_Normalize_Gas_Pct");
    // A mix with a component the meter did not give is read again, not scaled.
    const MixNormalisation plan = planNormalisation(m_mixValues, m_mixAnswered);
    if (!plan.refusal.isEmpty()) {
        const app::PromptOwner owner(this); // the box stands over this window, not the main one
        m_services.prompt.notify(plan.refusal, app::PromptIcon::Warning);
        (void)m_session.refreshAsEdit([this, control] { emit editorFinished(control); });
        return;
    }
    showPercentages({plan.scaled, m_mixAnswered});
    (void)m_session.edit(
        [&link = m_services.link, &prompt = m_services.prompt, base = m_mixBase,
         scaled = plan.scaled] { return writeNormalisedMix(link, prompt, base, scaled); },
        [this, control](const QStringList&) {
            // What the meter now holds, not what was sent.
            m_session.refreshInEdit([this, control] { emit editorFinished(control); });
        });
}

} // namespace config
