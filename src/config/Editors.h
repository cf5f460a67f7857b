#pragma once

#include "tables/Units.h"

#include <QString>

#include <functional>
#include <optional>
#include <span>

namespace meterlink {
class SerialLink;
} // namespace meterlink

namespace app {
class Prompt;
} // namespace app

namespace config {

// How a typed value goes into the write request. A number must be the whole text, with "." or
// the user's own decimal separator as its point; a text must be printable ASCII that fits the
// request. What does not pass is refused and nothing is sent.
enum class ValueForm {
    NumberText,    // the typed number, sign space and all (" 12.5", "-40")
    Typed,         // the text exactly as typed
    EightDecimals, // the number with exactly eight decimals ("2.00000000")
    WholeNumber,   // a whole number, in plain digits ("12")
    SixDecimals,   // a percentage with exactly six decimals ("12.500000")
};

// Where the field's new value comes from after the write.
enum class ReadBack {
    Request,    // its own read request
    WriteReply, // the value field of the write's own reply
    FollowUp,   // the follow-up refresh shows it
};

// How the field shows the value read back.
enum class Shown {
    Magnitude,
    NumberText,
    Masked,
    Integer,   // the whole number from the reply's 6th character on ("12")
    ReplyText, // the reply from its 6th character on, as sent (" Boiler3")
};

// The unit text after the value.
enum class FieldUnit {
    None,
    Flow,
    Temperature,
    Pressure,
    Seconds,    // " sec"
    PipeWord,   // "in" or "mm", by the pipe-size unit of the flow unit
    OutputData, // the unit of the 4-20 mA output's data
};

enum class FollowUp { None, FullRefresh, FreqValues };

// One click-to-edit field of the configuration window.
struct EditorRow {
    const char* control;
    const char* prompt;
    const char* title;
    int parameter;
    ValueForm form = ValueForm::NumberText;
    ReadBack readBack = ReadBack::Request;
    Shown shown = Shown::Magnitude;
    FieldUnit unit = FieldUnit::None;
    const char* prefix = ""; // text before the value ("Max Flow=")
    FollowUp followUp = FollowUp::None;
    const char* tip = ""; // what a click changes
};

// Every field editor of the configuration window.
[[nodiscard]] std::span<const EditorRow> editorRows();
[[nodiscard]] const EditorRow* editorRow(const QString& control);

// What a typed value writes: the request with its CR ("S 102  12.5"), or, for a text that cannot
// reach the meter as the user meant it, no request and the message that says why.
struct EditorWrite {
    QString request;
    QString refusal;
};
[[nodiscard]] EditorWrite editorWrite(const EditorRow& row, const QString& typed);
// The last line of every refusal.
[[nodiscard]] QString nothingSentText();
// The input box's prompt; the pipe editor names the unit it takes.
[[nodiscard]] QString editorPrompt(const EditorRow& row, const tables::CurrentUnits& units);
// The unit text a field shows after its value, with its separating space where it has one.
[[nodiscard]] QString unitText(FieldUnit unit, const tables::CurrentUnits& units,
                               long long dataSelect);

// What the editor leaves in its field, and what the window runs next.
struct EditorResult {
    bool written = false;  // false: cancelled, empty or refused, nothing was sent
    bool answered = false; // the meter answered the write
    // What the field shows now; nothing when the follow-up fills it. "not written" when the
    // meter did not answer the write, "----" when the read-back gave no value.
    std::optional<QString> fieldText;
    // Why the field shows no value the meter confirmed (its tooltip, and the field is marked);
    // empty for a write the meter answered and read back.
    QString why;
    FollowUp followUp = FollowUp::None; // None when the write was not answered
};

// What a field shows for a write the meter did not answer, and the sentence that says why.
[[nodiscard]] QString notWrittenText();
[[nodiscard]] QString notWrittenWhy();

struct EditorContext {
    meterlink::SerialLink& link;
    app::Prompt& prompt;
    tables::CurrentUnits units;
    long long dataSelect = 0;
    // Shows a text in the field at once, before the write (the pipe editor's typed value).
    std::function<void(const QString&)> showNow;
};

// Asks for the value, writes it, reads it back and returns what the field shows; a value that
// cannot be written is refused with a message. Runs on a conversation thread.
[[nodiscard]] EditorResult runEditor(const EditorRow& row, EditorContext& context);

} // namespace config
