#include "ui/WidgetPrompt.h"

#include "app/AppInfo.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace ui {

namespace {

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

} // namespace

WidgetPrompt::WidgetPrompt(QObject* parent) : QObject(parent) {}

void WidgetPrompt::show(app::PromptRequest request, std::function<void(app::PromptAnswer)> done) {
    {
        std::lock_guard lock(m_mutex);
        if (!m_closed) {
            QMetaObject::invokeMethod(
                this, [this, request = std::move(request), done] { present(request, done); },
                Qt::QueuedConnection);
            return;
        }
    }
    done({});
}

void WidgetPrompt::present(const app::PromptRequest& request,
                           const std::function<void(app::PromptAnswer)>& done) {
    if (m_closed) {
        done({});
        return;
    }
    const QString title = request.title.isEmpty() ? app::AppTitle() : request.title;
    QWidget* parent =
        m_parentWindow && m_parentWindow->isVisible() ? m_parentWindow.data() : nullptr;
    if (request.kind == app::PromptRequest::Kind::OpenFile ||
        request.kind == app::PromptRequest::Kind::SaveFile) {
        auto* dialog = new QFileDialog(parent, title);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        const bool save = request.kind == app::PromptRequest::Kind::SaveFile;
        dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::AnyFile); // a new file may be named too
        dialog->selectFile(request.defaultText);
        connect(dialog, &QDialog::finished, dialog, [dialog, done](int result) {
            const QStringList chosen = dialog->selectedFiles();
            done({result == QDialog::Accepted && !chosen.isEmpty(),
                  chosen.isEmpty() ? QString() : chosen.first()});
        });
        m_open.emplace_back(dialog);
        dialog->open();
        return;
    }
    if (request.kind == app::PromptRequest::Kind::Input) {
        auto* dialog = new QInputDialog(parent);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowTitle(title);
        dialog->setLabelText(request.text);
        dialog->setTextValue(request.defaultText);
        if (request.masked) {
            dialog->setTextEchoMode(QLineEdit::Password);
        }
        connect(dialog, &QDialog::finished, dialog, [dialog, done](int result) {
            done({result == QDialog::Accepted, dialog->textValue()});
        });
        m_open.emplace_back(dialog);
        dialog->open();
        return;
    }
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton accept = QMessageBox::Ok;
    if (request.kind == app::PromptRequest::Kind::YesNo) {
        buttons = QMessageBox::Yes | QMessageBox::No;
        accept = QMessageBox::Yes;
    } else if (request.kind == app::PromptRequest::Kind::OkCancel) {
        buttons = QMessageBox::Ok | QMessageBox::Cancel;
    }
    const bool plainMessage = request.kind == app::PromptRequest::Kind::Message;
    auto* box = new QMessageBox(boxIcon(request.icon), title, request.text, buttons, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QDialog::finished, box, [box, done, accept, plainMessage](int) {
        // A closed box without a button press counts as No or Cancel.
        const bool accepted = plainMessage || box->standardButton(box->clickedButton()) == accept;
        done({accepted, {}});
    });
    m_open.emplace_back(box);
    box->open();
}

void WidgetPrompt::dismissOpen() {
    for (auto& w : m_open) {
        if (auto* dialog = qobject_cast<QDialog*>(w.data())) {
            dialog->reject();
        }
    }
    m_open.clear();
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
