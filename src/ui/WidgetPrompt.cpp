#include "ui/WidgetPrompt.h"

#include "app/AppInfo.h"
#include "ui/WindowLayout.h"
#include "ui/WindowModality.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>

#include <memory>
#include <utility>

namespace ui {

namespace {

// Marks a box closed by the program rather than answered by the user.
const char* const kDismissed = "kr420Dismissed";

// Delivers one answer: the user's, or the default when the box goes without one.
class Reply {
public:
    explicit Reply(std::function<void(app::PromptAnswer)> done) : m_done(std::move(done)) {}
    void operator()(app::PromptAnswer answer) {
        if (auto done = std::exchange(m_done, nullptr)) {
            done(std::move(answer));
        }
    }

private:
    std::function<void(app::PromptAnswer)> m_done;
};

QMessageBox::Icon boxIcon(app::PromptIcon icon) {
    switch (icon) {
    case app::PromptIcon::Information:
        return QMessageBox::Information;
    case app::PromptIcon::Warning:
        return QMessageBox::Warning;
    case app::PromptIcon::Error:
        return QMessageBox::Critical;
    case app::PromptIcon::Question:
        return QMessageBox::Question;
    case app::PromptIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// A box for a request, and how its answer is read when it closes.
struct Box {
    QDialog* dialog = nullptr;
    std::function<app::PromptAnswer(int result)> answer;
};

// The dialog opens in the preset's folder with its name in the name box, whatever the working
// folder, and lists the files of the first kind offered.
void showFileIn(QFileDialog* dialog, const QString& preset, const QStringList& filters) {
    if (!preset.isEmpty()) {
        const QFileInfo file(preset);
        dialog->setDirectory(file.absolutePath());
        dialog->selectFile(file.fileName());
    }
    if (!filters.isEmpty()) {
        dialog->setNameFilters(filters + QStringList{QStringLiteral("All files (*)")});
        // A name typed without its extension gets the first kind's ("*.json" gives "json").
        static const QRegularExpression suffix(QStringLiteral(R"(\(\*\.(\w+)\))"));
        if (const auto match = suffix.match(filters.first()); match.hasMatch()) {
            dialog->setDefaultSuffix(match.captured(1));
        }
    }
}

Box makeBox(const app::PromptRequest& request, const QString& title, QWidget* parent) {
    using Kind = app::PromptRequest::Kind;
    if (request.kind == Kind::OpenFile || request.kind == Kind::SaveFile) {
        auto* dialog = new QFileDialog(parent, title);
        dialog->setAcceptMode(request.kind == Kind::SaveFile ? QFileDialog::AcceptSave
                                                             : QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::AnyFile); // a new file may be named too
        showFileIn(dialog, request.defaultText, request.filters);
        return {dialog, [dialog](int result) {
                    const QStringList chosen = dialog->selectedFiles();
                    return app::PromptAnswer{result == QDialog::Accepted && !chosen.isEmpty(),
                                             chosen.isEmpty() ? QString() : chosen.first()};
                }};
    }
    if (request.kind == Kind::Input) {
        auto* dialog = new QInputDialog(parent);
        dialog->setWindowTitle(title);
        dialog->setLabelText(request.text);
        dialog->setTextValue(request.defaultText);
        if (request.masked) {
            dialog->setTextEchoMode(QLineEdit::Password);
        }
        return {dialog, [dialog](int result) {
                    return app::PromptAnswer{result == QDialog::Accepted, dialog->textValue()};
                }};
    }
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton accept = QMessageBox::Ok;
    if (request.kind == Kind::YesNo) {
        buttons = QMessageBox::Yes | QMessageBox::No;
        accept = QMessageBox::Yes;
    } else if (request.kind == Kind::OkCancel) {
        buttons = QMessageBox::Ok | QMessageBox::Cancel;
    }
    const bool plainMessage = request.kind == Kind::Message;
    auto* box = new QMessageBox(boxIcon(request.icon), title, request.text, buttons, parent);
    return {box, [box, accept, plainMessage](int) {
                // A closed box without a button press counts as No or Cancel.
                return app::PromptAnswer{
                    plainMessage || box->standardButton(box->clickedButton()) == accept, {}};
            }};
}

} // namespace

WidgetPrompt::WidgetPrompt(QObject* parent) : QObject(parent) {}

void WidgetPrompt::show(app::PromptRequest request, std::function<void(app::PromptAnswer)> done) {
    app::PromptOwner::claim(request);
    const bool owned = !request.owner.isNull();
    {
        std::lock_guard lock(m_mutex);
        if (!m_closed) {
            QMetaObject::invokeMethod(
                this,
                [this, request = std::move(request), owned, done] {
                    present(request, owned, done);
                },
                Qt::QueuedConnection);
            return;
        }
    }
    done({});
}

QWidget* WidgetPrompt::windowFor(const QObject* owner) const {
    // The owner may be a part of a window, or an object of one: the nearest widget's window.
    for (const QObject* o = owner; o != nullptr; o = o->parent()) {
        if (o->isWidgetType()) {
            QWidget* window = static_cast<const QWidget*>(o)->window();
            if (window->isVisible()) {
                return window;
            }
            break;
        }
    }
    return m_parentWindow && m_parentWindow->isVisible() ? m_parentWindow.data() : nullptr;
}

void WidgetPrompt::present(const app::PromptRequest& request, bool owned,
                           const std::function<void(app::PromptAnswer)>& done) {
    if (m_closed || (owned && request.owner.isNull())) {
        done({}); // the program is ending, or the window that asked is gone
        return;
    }
    std::erase_if(m_open, [](const OpenBox& open) { return open.box.isNull(); });
    QWidget* window = windowFor(request.owner);
    const Box made =
        makeBox(request, request.title.isEmpty() ? app::AppTitle() : request.title, window);
    QDialog* dialog = made.dialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Not the window system's modality (a message box has it by default): that would block
    // every window, or refuse a close from its window's title bar.
    dialog->setWindowModality(Qt::NonModal);
    auto reply = std::make_shared<Reply>(done);
    connect(dialog, &QDialog::finished, this,
            [dialog, answer = made.answer, reply, window = QPointer<QWidget>(window)](int result) {
                (*reply)(answer(result));
                if (!dialog->property(kDismissed).toBool()) {
                    bringToFront(window); // answered: the window it stood for is in front
                }
            });
    // A box that goes with its window, unanswered, answers with its default.
    connect(dialog, &QObject::destroyed, this, [reply] { (*reply)({}); });
    m_open.push_back({dialog, owned ? request.owner : QPointer<QObject>(window)});
    if (window != nullptr) {
        window->installEventFilter(this); // once per window: Qt keeps a filter only once
    }
    // A window that stays on top of all others (the serial-bus and display windows) would hide
    // a box of the window under it: the box stays on top too while such a window is up.
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other != dialog && other->isVisible() &&
            other->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
            dialog->setWindowFlag(Qt::WindowStaysOnTopHint);
            break;
        }
    }
    // A box asked for while its window is behind others comes up with that window in front, so
    // it is not left under another window (the main window, the visit window).
    if (window != nullptr && !window->isActiveWindow()) {
        bringToFront(window);
    }
    dialog->show();
    centreOver(dialog, window);
    dialog->raise();
    dialog->activateWindow();
    modalFor(dialog, window);
}

bool WidgetPrompt::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Hide && !event->spontaneous() && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isWindow()) {
        // Nobody can answer a box over a window that is gone; a conversation waiting for it
        // goes on with the default answer. A minimised window keeps its boxes.
        watched->removeEventFilter(this);
        dismissOpen(watched);
    }
    return false;
}

std::vector<QDialog*> WidgetPrompt::openBoxes() const {
    std::vector<QDialog*> boxes;
    for (const OpenBox& open : m_open) {
        if (open.box && open.box->isVisible()) {
            boxes.push_back(open.box);
        }
    }
    return boxes;
}

void WidgetPrompt::dismiss(const std::vector<QPointer<QDialog>>& boxes) {
    for (const QPointer<QDialog>& box : boxes) {
        if (box) {
            box->setProperty(kDismissed, true);
            box->reject();
        }
    }
}

void WidgetPrompt::dismissOpen() {
    std::vector<QPointer<QDialog>> boxes;
    for (const OpenBox& open : std::exchange(m_open, {})) {
        boxes.push_back(open.box);
    }
    dismiss(boxes);
}

void WidgetPrompt::dismissOpen(const QObject* owner) {
    std::vector<QPointer<QDialog>> boxes;
    std::erase_if(m_open, [owner, &boxes](const OpenBox& open) {
        // Its own boxes, and any box that stands over it (one asked for by a window that was
        // not on the screen then).
        const bool over = open.box && open.box->parentWidget() == owner;
        if (!over && !app::PromptOwner::isWithin(open.owner.data(), owner)) {
            return false;
        }
        boxes.push_back(open.box);
        return true;
    });
    dismiss(boxes);
}

void WidgetPrompt::closeAll() {
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    // Requests already on their way are answered now rather than never.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    dismissOpen();
}

} // namespace ui
