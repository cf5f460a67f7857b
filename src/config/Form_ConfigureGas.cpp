// The configuration window's gas pane: the gas choice, a mix percentage typed into its row, and
// the scaling of the mix to 100 %.

#include "config/Form_Configure.h"

#include "app/Conversation.h"
#include "app/Prompt.h"
#include "config/Editors.h"
#include "config/GasMix.h"
#include "link/ParameterAccess.h"
#include "link/Protocol.h"
#include "link/SerialLink.h"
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
    const int parameter = m_mixBase + row;
    auto& link = m_services.link;
    auto& prompt = m_services.prompt;
    struct Edited {
        bool written = false;
        bool writeAnswered = false;
        meterlink::MeterValue value;
        std::optional<long long> limit;
    };
    (void)m_session.edit(
        [&link, &prompt, parameter] {
            Edited e;
            const std::optional<QString> typed =
                prompt.input(QStringLiteral("Enter Gas Percent"), QStringLiteral("KR420 View"));
            if (!typed || typed->isEmpty()) {
                return e;
            }
            const EditorRow percent{"", "", "", parameter, ValueForm::SixDecimals};
            const EditorWrite write = editorWrite(percent, *typed);
            if (!write.refusal.isEmpty()) {
                prompt.message(write.refusal, app::PromptIcon::Warning);
                return e;
            }
            QString reply;
            e.writeAnswered = link.SendSetting(write.request, reply);
            e.written = true;
            reply.clear();
            const bool answered = link.SendCommand(meterlink::plainReadRequest(parameter), reply);
            e.value = meterlink::replyValue(answered, reply);
            e.limit = readMixLimit(link);
            return e;
        },
        [this, row](const Edited& e) {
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
    // A component the meter did not give shows 0 like a real 0: scaling the mix around it
    // would write that 0 into the meter.
    if (const QStringList unread = unansweredComponents(m_mixAnswered); !unread.isEmpty()) {
        const app::PromptOwner owner(this); // the box stands over this window, not the main one
        m_services.prompt.notify(
            QStringLiteral("The meter has not given the percentage of %1.\nThe mix cannot be "
                           "scaled without it; nothing was written to the meter. The mix is "
                           "read again: press \"Normalize Gas %\" once it shows.")
                .arg(unread.join(QStringLiteral(", "))),
            app::PromptIcon::Warning);
        (void)m_session.refreshAsEdit([this, control] { emit editorFinished(control); });
        return;
    }
    const MixValues scaled = normaliseMix(m_mixValues);
    showPercentages({scaled, m_mixAnswered});
    auto& link = m_services.link;
    auto& prompt = m_services.prompt;
    (void)m_session.edit(
        [&link, &prompt, base = m_mixBase, scaled] {
            const QStringList unanswered = unansweredComponents(writeMix(link, base, scaled));
            if (!unanswered.isEmpty()) {
                prompt.message(QStringLiteral("The meter did not answer the write of %1.\nThe "
                                              "mix shows what the meter holds now.")
                                   .arg(unanswered.join(QStringLiteral(", "))),
                               app::PromptIcon::Warning);
            }
            return true;
        },
        [this, control](bool) {
            // What the meter now holds, not what was sent.
            m_session.refreshInEdit([this, control] { emit editorFinished(control); });
        });
}

} // namespace config
