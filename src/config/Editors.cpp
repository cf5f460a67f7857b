/*
 * Describes each editable meter field as a row of a fixed table and runs the edit of one field.
 * The steps are: prompt the user, turn the typed text into the meter's value text, write it, read
 * back what the meter holds, and produce the field text and tooltip. editorRow finds a row by
 * control name, and editorWrite does the conversion and checks of the typed text without any
 * exchange. runEditor drives the prompt, the link exchanges and the result. A row's ReadBack
 * decides where the held value comes from: the write's own reply, a separate read, or nothing
 * here, with result.followUp returned instead.
 */
#include "config/Editors.h"

#include "app/LastGood.h"
#include "app/Prompt.h"
#include "config/ConfigReads.h"
#include "config/GasMix.h"
#include "link/ParameterAccess.h"
#include "link/Protocol.h"
#include "link/SerialLink.h"
#include "tables/NumberFormat.h"

#include <array>
#include <cmath>

namespace config {

namespace {

// Title of most prompt windows.
constexpr const char* kTitle = "GX1View";

// clang-format off
constexpr std::array kRows{
    EditorRow{"Text_pipe_id", "Enter Pipe Id in ", kTitle, 32, ValueForm::EightDecimals,
              ReadBack::WriteReply, Shown::Magnitude, FieldUnit::PipeWord, "", FollowUp::None,
              "Click to change the pipe inside diameter"},
    EditorRow{"Text_cutoff", "Enter Cutoff in selected flow unit", kTitle, 29, ValueForm::NumberText,
              ReadBack::Request, Shown::Magnitude, FieldUnit::Flow, "", FollowUp::None,
              "Click to change the low-flow cutoff"},
    EditorRow{"Text_filter", "filter (0.1-1.0)", kTitle, 300, ValueForm::NumberText,
              ReadBack::Request, Shown::Magnitude, FieldUnit::Seconds, "", FollowUp::None,
              "Click to change the output filter time"},
    EditorRow{"Text_ref_temp", "Reference Temperature", kTitle, 37, ValueForm::NumberText,
              ReadBack::Request, Shown::NumberText, FieldUnit::Temperature, "",
              FollowUp::FullRefresh, "Click to change the reference temperature"},
    EditorRow{"Text_pressure", "Enter reference pressure", kTitle, 35, ValueForm::NumberText,
              ReadBack::Request, Shown::NumberText, FieldUnit::Pressure, "",
              FollowUp::FullRefresh, "Click to change the reference pressure"},
    EditorRow{"Text_pswd", "Enter new password:", "Password setting", 42, ValueForm::Typed,
              ReadBack::Request, Shown::Masked, FieldUnit::None, "", FollowUp::None,
              "Click to change the meter's password"},
    EditorRow{"Text_kfact", "Enter K factor", kTitle, 231, ValueForm::NumberText,
              ReadBack::Request, Shown::Magnitude, FieldUnit::None, "", FollowUp::None,
              "Click to change the K factor"},
    EditorRow{"Text_hiflolmt", "Enter Hi Flow Alarm", kTitle, 102, ValueForm::NumberText,
              ReadBack::Request, Shown::Magnitude, FieldUnit::Flow, "", FollowUp::None,
              "Click to change the high flow alarm limit"},
    EditorRow{"Text_loflolmt", "Enter Lo Flow Alarm", kTitle, 103, ValueForm::NumberText,
              ReadBack::Request, Shown::NumberText, FieldUnit::Flow, "", FollowUp::None,
              "Click to change the low flow alarm limit"},
    EditorRow{"Text_hitmplmt", "Enter Hi Temp Limit", kTitle, 104, ValueForm::NumberText,
              ReadBack::Request, Shown::Magnitude, FieldUnit::Temperature, "", FollowUp::None,
              "Click to change the high temperature alarm limit"},
    EditorRow{"Text_lotmplmt", "Enter Lo Temp Limit", kTitle, 105, ValueForm::NumberText,
              ReadBack::Request, Shown::Magnitude, FieldUnit::Temperature, "", FollowUp::None,
              "Click to change the low temperature alarm limit"},
    EditorRow{"Text_20maFlo", "Enter 20 ma value for flow", kTitle, 25, ValueForm::NumberText,
              ReadBack::Request, Shown::Magnitude, FieldUnit::OutputData, "", FollowUp::None,
              "Click to change the value at 20 mA"},
    EditorRow{"Text_4maFlo", "Enter 4 ma value for flow", kTitle, 26, ValueForm::NumberText,
              ReadBack::Request, Shown::Magnitude, FieldUnit::OutputData, "", FollowUp::None,
              "Click to change the value at 4 mA"},
    EditorRow{"Text_maxfreq", "Enter Max Freq", kTitle, 30, ValueForm::NumberText,
              ReadBack::FollowUp, Shown::NumberText, FieldUnit::None, "", FollowUp::FreqValues,
              "Click to change the pulse output's maximum frequency"},
    EditorRow{"Text_maxflo", "Maximum flow", kTitle, 44, ValueForm::NumberText,
              ReadBack::Request, Shown::NumberText, FieldUnit::Flow, "Max Flow=",
              FollowUp::FreqValues, "Click to change the flow at the maximum frequency"},
    EditorRow{"Text_pu", "Enter pulse per unit of flow", kTitle, 114, ValueForm::NumberText,
              ReadBack::FollowUp, Shown::NumberText, FieldUnit::None, "", FollowUp::FreqValues,
              "Click to change the pulses per unit of flow"},
    EditorRow{"Text_up", "Enter unit per pulse of total", kTitle, 115, ValueForm::NumberText,
              ReadBack::FollowUp, Shown::NumberText, FieldUnit::None, "", FollowUp::FreqValues,
              "Click to change the units of total per pulse"},
};
// clang-format on

QString pipeWord(const tables::CurrentUnits& units) {
    // A size unit of exactly "In" gives inches; any other value gives millimetres.
    return units.SizeUnit == QLatin1String("In") ? QStringLiteral("in") : QStringLiteral("mm");
}

// Every refusal ends with the line saying nothing was sent.
QString refusal(const QString& why) {
    return why + u'\n' + nothingSentText();
}

// The value text a typed entry writes, or the refusal of an entry that is no number.
EditorWrite numberValue(const EditorRow& row, const QString& typed) {
    // A readable number is formatted by the row's form; the default branch covers NumberText and
    // any form not named.
    const std::optional<tables::TypedNumber> number = tables::readTypedNumber(typed);
    if (!number) {
        return {{}, refusal(tables::notANumberText(typed))};
    }
    const double v = number->value;
    switch (row.form) {
    case ValueForm::EightDecimals:
        // Always "." and no grouping, whatever the user's locale.
        return {QString::number(v, 'f', 8), {}};
    case ValueForm::WholeNumber:
        // Example: 12.0 gives "12" and 12.5 is refused. Values of magnitude 1e15 or more are
        // refused before the cast to long long.
        if (v != std::trunc(v) || std::fabs(v) >= 1e15) {
            return {
                {},
                refusal(tables::quotedTyped(typed) + QStringLiteral(" is not a whole number."))};
        }
        return {QString::number(static_cast<long long>(v)), {}};
    case ValueForm::SixDecimals:
        return {percentText(v), {}};
    default:
        return {tables::NumberText(v), {}};
    }
}

// Only the field's leading number is kept and formatted again, so any trailing text is dropped;
// the row's prefix and unit text are put around it.
QString shownValue(const EditorRow& row, const QString& field, const EditorContext& context) {
    if (row.shown == Shown::Masked) {
        return maskedPassword(field);
    }
    const double v = tables::LeadingNumber(field);
    const QString number =
        row.shown == Shown::Magnitude ? tables::MagnitudeFormat(v) : tables::NumberText(v);
    return QLatin1String(row.prefix) + number +
           unitText(row.unit, context.units, context.dataSelect);
}

} // namespace

std::span<const EditorRow> editorRows() {
    return kRows;
}

// Linear search by exact control name; returns nullptr when no row matches.
const EditorRow* editorRow(const QString& control) {
    for (const EditorRow& row : kRows) {
        if (control == QLatin1String(row.control)) {
            return &row;
        }
    }
    return nullptr;
}

QString nothingSentText() {
    return QStringLiteral("Nothing was sent to the meter.");
}

// Returns either a full set request or a refusal with an empty request, never both. A Typed row
// sends the text as typed, while other rows are first converted to value text. The meter's text
// check runs on the converted text, so its length limit applies to what is sent.
EditorWrite editorWrite(const EditorRow& row, const QString& typed) {
    // The request field holds the bare value text until the last step wraps it in a set request.
    EditorWrite value{typed, {}};
    if (row.form != ValueForm::Typed) {
        value = numberValue(row, typed);
        if (!value.refusal.isEmpty()) {
            return value;
        }
    }
    // A password is never repeated on the screen.
    const QString what =
        row.shown == Shown::Masked ? QStringLiteral("The password") : tables::quotedTyped(typed);
    switch (meterlink::checkValueText(row.parameter, value.request)) {
    case meterlink::ValueText::NotPrintable:
        return {{},
                refusal(what + QStringLiteral(" holds a character the meter cannot take.\nUse "
                                              "only letters A to Z, digits, spaces and the "
                                              "punctuation of a plain keyboard."))};
    case meterlink::ValueText::TooLong:
        return {{},
                refusal(what + QStringLiteral(" is too long: the meter takes at most %1 "
                                              "characters here.")
                                   .arg(meterlink::maxValueLength(row.parameter)))};
    case meterlink::ValueText::Fits:
        break;
    }
    return {meterlink::setRequest(row.parameter, value.request), {}};
}

// Only the pipe row's prompt gains a unit word.
QString editorPrompt(const EditorRow& row, const tables::CurrentUnits& units) {
    QString prompt = QLatin1String(row.prompt);
    if (row.unit == FieldUnit::PipeWord) {
        prompt += pipeWord(units);
    }
    return prompt;
}

// Each unit except None starts with a space, so it can go straight after a number.
QString unitText(FieldUnit unit, const tables::CurrentUnits& units, long long dataSelect) {
    switch (unit) {
    case FieldUnit::None:
        return {};
    case FieldUnit::Flow:
        return u' ' + units.FlowUnit;
    case FieldUnit::Temperature:
        return u' ' + units.TempUnit;
    case FieldUnit::Pressure:
        return u' ' + units.PressUnit;
    case FieldUnit::Seconds:
        return QStringLiteral(" sec");
    case FieldUnit::PipeWord:
        return u' ' + pipeWord(units);
    case FieldUnit::OutputData:
        return u' ' + outputDataUnit(units, dataSelect);
    }
    return {};
}

EditorResult runEditor(const EditorRow& row, EditorContext& context) {
    const std::optional<QString> typed = context.prompt.input(
        editorPrompt(row, context.units), QLatin1String(row.title), row.shown == Shown::Masked);
    // A cancel and an empty entry both end with nothing sent and a default result.
    if (!typed || typed->isEmpty()) {
        return {};
    }
    const EditorWrite write = editorWrite(row, *typed);
    if (!write.refusal.isEmpty()) {
        context.prompt.message(write.refusal, app::PromptIcon::Warning);
        return {};
    }
    // The typed value and its unit are shown before the write is sent.
    if (row.readBack == ReadBack::WriteReply && context.showNow) {
        context.showNow(*typed + unitText(row.unit, context.units, context.dataSelect));
    }

    EditorResult result;
    result.written = true;
    QString reply;
    // written only means a write was sent; answered says whether the meter replied to it.
    result.answered = context.link.SendSetting(write.request, reply);
    // A follow-up is asked for only after an answered write.
    result.followUp = result.answered ? row.followUp : FollowUp::None;
    bool readBack = result.answered;
    switch (row.readBack) {
    case ReadBack::FollowUp:
        // After an answered write, FollowUp rows return at once: nothing is read back here.
        if (result.answered) {
            return result;
        }
        // After an unanswered write these rows have no reply to show, and no separate read is
        // made.
        readBack = false;
        reply.clear();
        break;
    case ReadBack::WriteReply:
        break;
    // Request rows read the setting again even after an unanswered write, so the tooltip can say
    // what the meter holds.
    case ReadBack::Request:
        reply.clear();
        readBack = context.link.SendCommand(meterlink::readRequest(row.parameter), reply);
        break;
    }
    // What the meter holds, as the field would show it, or why that is not known.
    std::optional<QString> held;
    QString why;
    if (!readBack) {
        why = meterlink::notReadText(meterlink::NotRead::NoAnswer);
    } else if (row.shown == Shown::ReplyText) {
        held = meterlink::valueAtSixth(reply);
    } else if (row.shown == Shown::Masked) {
        held = maskedPassword(meterlink::valueField(reply));
    } else {
        const meterlink::MeterValue v = row.shown == Shown::Integer
                                            ? meterlink::valueOfText(meterlink::valueAtSixth(reply))
                                            : meterlink::replyValue(true, reply);
        // A reply with no usable number leaves held empty and gives its reason in why.
        if (v.read()) {
            held = row.shown == Shown::Integer
                       ? QString::number(tables::RoundHalfEven(v.value))
                       : shownValue(row, meterlink::valueField(reply), context);
        } else {
            why = v.why();
        }
    }
    if (!result.answered) {
        // The field must not claim the new value: it says the write failed, and its tooltip
        // what the meter holds (a password never shows, not even masked).
        result.fieldText = notWrittenText();
        result.why = notWrittenWhy();
        // The held value is named only for rows that are not the password. For a Request row that
        // could not be read, the reason is added instead.
        if (held && row.shown != Shown::Masked) {
            result.why += QStringLiteral("\nThe meter holds ") + held->trimmed() + u'.';
        } else if (!held && row.readBack == ReadBack::Request) {
            result.why += u'\n' + why;
        }
        return result;
    }
    // A value not read back shows as not read: never as 0, and a password never as asterisks
    // that would claim the old one still holds.
    result.fieldText = held ? *held : app::notReadMark();
    result.why = held ? QString() : why;
    return result;
}

QString notWrittenText() {
    return QStringLiteral("not written");
}

QString notWrittenWhy() {
    return QStringLiteral("Not written: the meter did not answer the write.");
}

} // namespace config
