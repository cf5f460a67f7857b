/*
 * Builds Prompt's waiting helpers on the one virtual show, keeps track of which window owns a box
 * on each thread, and provides the scripted prompt used by tests. ask turns show's callback into a
 * wait by way of a promise, so message, question, confirm, input and the file dialogs all block
 * the calling thread until an answer comes; notify passes a callback that ignores the answer and
 * returns at once. PromptOwner keeps one owner per thread and saves the one it replaces, so nested
 * owners restore each other in turn. ScriptedPrompt keeps its script, its record of requests and
 * its held boxes under one mutex, and calls each `done` only after releasing it.
 */
#include "app/Prompt.h"

#include "link/BlockingCheck.h"

#include <algorithm>
#include <future>
#include <iterator>
#include <memory>
#include <utility>

namespace app {

namespace {

// Per thread, so each conversation thread names its own window; a QPointer reads as empty once
// that window is destroyed.
thread_local QPointer<QObject> t_owner;

} // namespace

// The destructor puts back the saved owner on the thread that runs it, so a PromptOwner must end
// on the thread that made it.
PromptOwner::PromptOwner(QPointer<QObject> owner) : m_previous(std::exchange(t_owner, owner)) {}

PromptOwner::~PromptOwner() {
    t_owner = m_previous;
}

QPointer<QObject> PromptOwner::current() {
    return t_owner;
}

// An owner already set on the request is kept.
void PromptOwner::claim(PromptRequest& request) {
    if (request.owner.isNull()) {
        request.owner = t_owner;
    }
}

// Walks up the parent chain; a null object, or a null owner, gives false.
bool PromptOwner::isWithin(const QObject* object, const QObject* owner) {
    for (; object != nullptr; object = object->parent()) {
        if (object == owner) {
            return true;
        }
    }
    return false;
}

PromptAnswer Prompt::ask(PromptRequest request) {
    meterlink::checkNotBlockingUi("Prompt::ask");
    // Held by a shared pointer because std::function needs a copyable callable and a promise
    // cannot be copied.
    auto answer = std::make_shared<std::promise<PromptAnswer>>();
    auto result = answer->get_future();
    show(std::move(request), [answer](PromptAnswer a) { answer->set_value(std::move(a)); });
    // Blocks until show calls `done`.
    return result.get();
}

void Prompt::notify(const QString& text, PromptIcon icon, const QString& title) {
    show({PromptRequest::Kind::Message, text, title, icon, {}}, [](const PromptAnswer&) {});
}

void Prompt::message(const QString& text, PromptIcon icon, const QString& title) {
    (void)ask({PromptRequest::Kind::Message, text, title, icon, {}});
}

bool Prompt::question(const QString& text, const QString& title) {
    // A dismissed box answers with a default PromptAnswer, which is not accepted, so it reads as
    // No.
    return ask({PromptRequest::Kind::YesNo, text, title, PromptIcon::Question, {}}).accepted;
}

bool Prompt::confirm(const QString& text, const QString& title) {
    return ask({PromptRequest::Kind::OkCancel, text, title, PromptIcon::Question, {}}).accepted;
}

namespace {

// A file dialog's request.
PromptRequest fileRequest(PromptRequest::Kind kind, const QString& preset, const QString& title,
                          const QStringList& filters) {
    PromptRequest request;
    request.kind = kind;
    request.title = title;
    request.defaultText = preset;
    request.filters = filters;
    return request;
}

// The text of an accepted answer; nothing on Cancel.
std::optional<QString> acceptedText(PromptAnswer answer) {
    // On Cancel nothing is returned, even if text was typed.
    if (!answer.accepted) {
        return std::nullopt;
    }
    return std::move(answer.text);
}

} // namespace

std::optional<QString> Prompt::input(const QString& text, const QString& title, bool masked) {
    return acceptedText(
        ask({PromptRequest::Kind::Input, text, title, PromptIcon::None, {}, masked}));
}

std::optional<QString> Prompt::openFile(const QString& preset, const QString& title,
                                        const QStringList& filters) {
    return acceptedText(ask(fileRequest(PromptRequest::Kind::OpenFile, preset, title, filters)));
}

std::optional<QString> Prompt::saveFile(const QString& preset, const QString& title,
                                        const QStringList& filters) {
    return acceptedText(ask(fileRequest(PromptRequest::Kind::SaveFile, preset, title, filters)));
}

void ScriptedPrompt::show(PromptRequest request, std::function<void(PromptAnswer)> done) {
    // Claimed here, on the asking thread, because the owner is stored per thread.
    PromptOwner::claim(request);
    PromptAnswer answer;
    {
        std::lock_guard lock(m_mutex);
        // Every request is recorded, including those answered by closeAll or held open.
        m_asked.push_back(request);
        // Checked in this order: once closed, every request gets the default answer without using
        // the script; while holding, requests wait; otherwise the next scripted answer is used, or
        // the accepted fallback when the script is empty.
        if (m_closed) {
            answer = {};
        } else if (m_holding) {
            m_open.push_back({std::move(request), std::move(done)});
            return;
        } else if (m_script.empty()) {
            answer = m_fallback;
        } else {
            answer = m_script.front();
            m_script.pop_front();
        }
    }
    // Called outside the lock, so a callback that calls back into this prompt does not block on
    // the mutex, which is not recursive.
    done(answer);
}

void ScriptedPrompt::dismissOpen() {
    std::vector<Held> open;
    {
        std::lock_guard lock(m_mutex);
        open.swap(m_open);
    }
    for (auto& held : open) {
        held.done({});
    }
}

void ScriptedPrompt::dismissOpen(const QObject* owner) {
    std::vector<Held> dismissed;
    {
        std::lock_guard lock(m_mutex);
        // Boxes of other windows stay at the front in their order; a request with no owner never
        // matches, so it stays open.
        const auto others =
            std::stable_partition(m_open.begin(), m_open.end(), [owner](const Held& h) {
                return !PromptOwner::isWithin(h.request.owner.data(), owner);
            });
        std::move(others, m_open.end(), std::back_inserter(dismissed));
        m_open.erase(others, m_open.end());
    }
    for (auto& held : dismissed) {
        held.done({});
    }
}

void ScriptedPrompt::closeAll() {
    {
        std::lock_guard lock(m_mutex);
        // Set before dismissing, so a request arriving meanwhile is answered at once instead of
        // being held.
        m_closed = true;
    }
    dismissOpen();
}

void ScriptedPrompt::holdAnswers(bool on) {
    std::lock_guard lock(m_mutex);
    // Turning this off does not release boxes already held; they stay open until answered or
    // dismissed.
    m_holding = on;
}

int ScriptedPrompt::openCount() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_open.size());
}

void ScriptedPrompt::answerOpen(PromptAnswer answer) {
    std::function<void(PromptAnswer)> done;
    {
        std::lock_guard lock(m_mutex);
        if (m_open.empty()) {
            // With nothing open, the answer is dropped.
            return;
        }
        done = std::move(m_open.front().done);
        m_open.erase(m_open.begin());
    }
    done(std::move(answer));
}

void ScriptedPrompt::push(PromptAnswer answer) {
    std::lock_guard lock(m_mutex);
    m_script.push_back(std::move(answer));
}

std::vector<PromptRequest> ScriptedPrompt::asked() const {
    std::lock_guard lock(m_mutex);
    return m_asked;
}

QStringList ScriptedPrompt::askedTexts() const {
    std::lock_guard lock(m_mutex);
    QStringList texts;
    for (const auto& r : m_asked) {
        texts << r.text;
    }
    return texts;
}

void ScriptedPrompt::clear() {
    std::lock_guard lock(m_mutex);
    m_asked.clear();
    // Held boxes and the hold and closed flags are left as they are.
    m_script.clear();
}

meterlink::UserDialogs userDialogs(Prompt& prompt) {
    // The prompt is captured by reference and must outlive the returned dialogs; questions and
    // messages wait for the user, while notices do not.
    return {[&prompt](const QString& text) { return prompt.question(text); },
            [&prompt](const QString& text) { prompt.message(text); },
            [&prompt](const QString& text) { prompt.notify(text); }};
}

} // namespace app
