#pragma once

#include "link/UserDialogs.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace app {

enum class PromptIcon { None, Information, Warning, Error, Question };

struct PromptRequest {
    enum class Kind { Message, YesNo, OkCancel, Input, OpenFile, SaveFile };
    Kind kind = Kind::Message;
    QString text;
    QString title; // empty: the program's title
    PromptIcon icon = PromptIcon::None;
    QString defaultText; // for input boxes; the preset name of a file dialog
    bool masked = false; // an input box that hides what is typed (passwords)
    // The window the box belongs to; empty: the window of the conversation that asks.
    QPointer<QObject> owner{};
    // File dialogs: the kinds of file offered, the first one chosen ("Configuration files
    // (*.json)"); the dialog adds one for all files.
    QStringList filters = {};
};

// Names the window that boxes asked for on this thread belong to, for as long as it lives. A
// conversation runs under its window's name, so a box it asks for goes to that window.
class PromptOwner {
public:
    explicit PromptOwner(QPointer<QObject> owner);
    ~PromptOwner();
    PromptOwner(const PromptOwner&) = delete;
    PromptOwner& operator=(const PromptOwner&) = delete;

    // The window named on this thread; empty when none is.
    [[nodiscard]] static QPointer<QObject> current();
    // Gives a request without an owner the one named on this thread.
    static void claim(PromptRequest& request);
    // True when `object` is `owner` or one of its children (a box asked for by a window's part).
    [[nodiscard]] static bool isWithin(const QObject* object, const QObject* owner);

private:
    QPointer<QObject> m_previous;
};

struct PromptAnswer {
    bool accepted = false; // OK or Yes
    QString text;          // the text typed into an input box
};

// Every message box and input box of the program goes through this interface, so a test can
// answer it from a script. Requests may come from any thread.
class Prompt {
public:
    virtual ~Prompt() = default;

    // Shows the request and later calls `done` with the answer. Never blocks the caller.
    virtual void show(PromptRequest request, std::function<void(PromptAnswer)> done) = 0;

    // Answers every open box with its default (OK, No, Cancel), so a conversation waiting for
    // it goes on.
    virtual void dismissOpen() = 0;
    // The same for the boxes of one window only: a window that closes does not wait for a box
    // nobody will answer, and leaves the boxes of other windows as they are.
    virtual void dismissOpen(const QObject* owner) = 0;
    // The same, and every later request is answered so at once (the program is ending).
    virtual void closeAll() = 0;

    // For conversation threads: shows the request and waits for the answer.
    [[nodiscard]] PromptAnswer ask(PromptRequest request);

    // Shows a message without waiting for it to be closed (for the user-interface thread).
    void notify(const QString& text, PromptIcon icon = PromptIcon::None, const QString& title = {});

    void message(const QString& text, PromptIcon icon = PromptIcon::None,
                 const QString& title = {});
    [[nodiscard]] bool question(const QString& text, const QString& title = {});
    // OK and Cancel; true for OK.
    [[nodiscard]] bool confirm(const QString& text, const QString& title = {});
    // An input box; the typed text, or nothing when the user cancels.
    [[nodiscard]] std::optional<QString> input(const QString& text, const QString& title,
                                               bool masked = false);
    // A file dialog with `preset` as the file name, open in its folder; the chosen name, or
    // nothing on Cancel.
    [[nodiscard]] std::optional<QString> openFile(const QString& preset, const QString& title = {},
                                                  const QStringList& filters = {});
    // A file dialog that names a file to write; the chosen name, or nothing on Cancel.
    [[nodiscard]] std::optional<QString> saveFile(const QString& preset, const QString& title = {},
                                                  const QStringList& filters = {});
};

// Answers prompts from a list prepared by a test and records what was asked.
class ScriptedPrompt : public Prompt {
public:
    void show(PromptRequest request, std::function<void(PromptAnswer)> done) override;
    void dismissOpen() override;
    void dismissOpen(const QObject* owner) override;
    void closeAll() override;

    // While on, requests stay open (as a box on the screen does) until dismissed; the
    // number of requests waiting so.
    void holdAnswers(bool on);
    [[nodiscard]] int openCount() const;
    // Answers the oldest request left open, as a user does late.
    void answerOpen(PromptAnswer answer);

    // Queue the answer to a later prompt; prompts without a queued answer get OK/Yes.
    void push(PromptAnswer answer);

    [[nodiscard]] std::vector<PromptRequest> asked() const;
    [[nodiscard]] QStringList askedTexts() const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::deque<PromptAnswer> m_script;
    PromptAnswer m_fallback{true, {}};
    std::vector<PromptRequest> m_asked;
    bool m_holding = false;
    bool m_closed = false;
    struct Held {
        PromptRequest request;
        std::function<void(PromptAnswer)> done;
    };
    std::vector<Held> m_open;
};

// The link's questions and messages, routed to a prompt that outlives the link's reads.
[[nodiscard]] meterlink::UserDialogs userDialogs(Prompt& prompt);

} // namespace app
