/*
 * Runs the meter exchanges behind the mix window's edits: one row typed by the user, a whole
 * scaled mix written back, and the decision whether scaling may start. editMixPercent asks,
 * validates through editorWrite, writes, then reads the row and the component limit back.
 * planNormalisation is meant to come before writeNormalisedMix, so that rows the meter never
 * reported are not written over.
 */
#include "config/GasMixEdits.h"

#include "app/Prompt.h"
#include "config/ConfigReads.h"
#include "config/Editors.h"
#include "link/Protocol.h"
#include "link/SerialLink.h"

namespace config {

MixPercentEdit editMixPercent(meterlink::SerialLink& link, app::Prompt& prompt, int parameter) {
    MixPercentEdit e;
    const std::optional<QString> typed =
        prompt.input(QStringLiteral("Enter Gas Percent"), QStringLiteral("KR420 View"));
    // A cancelled or empty prompt returns the default edit: `written` stays false and nothing
    // reaches the meter.
    if (!typed || typed->isEmpty()) {
        return e;
    }
    // A row built only for this write; just the parameter and the six-decimal form take part.
    const EditorRow percent{"", "", "", parameter, ValueForm::SixDecimals};
    const EditorWrite write = editorWrite(percent, *typed);
    // A refused entry is warned about and sends nothing.
    if (!write.refusal.isEmpty()) {
        prompt.message(write.refusal, app::PromptIcon::Warning);
        return e;
    }
    QString reply;
    e.writeAnswered = link.SendSetting(write.request, reply);
    // Set even when the write went unanswered, because the request may still have reached the
    // meter.
    e.written = true;
    // Cleared so that the read's reply does not start with the write's reply text.
    reply.clear();
    const bool answered = link.SendCommand(meterlink::plainReadRequest(parameter), reply);
    // The row is read back whether or not the write was answered, so the window shows what the
    // meter holds.
    e.value = meterlink::replyValue(answered, reply);
    e.limit = readMixLimit(link);
    return e;
}

QStringList writeNormalisedMix(meterlink::SerialLink& link, app::Prompt& prompt, int base,
                               const MixValues& scaled) {
    // writeMix gives one answered flag per row, and unansweredComponents turns every false flag
    // into its component name.
    const QStringList unanswered = unansweredComponents(writeMix(link, base, scaled));
    if (!unanswered.isEmpty()) {
        prompt.message(QStringLiteral("The meter did not answer the write of %1.\nThe "
                                      "mix shows what the meter holds now.")
                           .arg(unanswered.join(QStringLiteral(", "))),
                       app::PromptIcon::Warning);
    }
    return unanswered;
}

MixNormalisation planNormalisation(const MixValues& values, const MixAnswered& answered) {
    // One unread component is enough to refuse. `scaled` then stays all zero and must not be
    // written.
    if (const QStringList unread = unansweredComponents(answered); !unread.isEmpty()) {
        return {QStringLiteral("The meter has not given the percentage of %1.\nThe mix cannot be "
                               "scaled without it; nothing was written to the meter. The mix is "
                               "read again: press \"Normalize Gas %\" once it shows.")
                    .arg(unread.join(QStringLiteral(", "))),
                {}};
    }
    return {{}, normaliseMix(values)};
}

} // namespace config
