#pragma once

#include "app/Prompt.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <mutex>
#include <vector>

class QDialog;

namespace ui {

// Prompts as message boxes and input boxes. Boxes are opened without a nested event loop;
// the answer is delivered when the user closes the box. A box belongs to the window whose
// conversation asked for it: it opens centred over that window, in front, is modal for that
// window alone, and leaves that window in front when it is answered.
class WidgetPrompt : public QObject, public app::Prompt {
    Q_OBJECT
public:
    explicit WidgetPrompt(QObject* parent = nullptr);

    void show(app::PromptRequest request, std::function<void(app::PromptAnswer)> done) override;

    // The window that takes the boxes no window on the screen has asked for.
    void setParentWindow(QWidget* window) { m_parentWindow = window; }
    // Closes every open box, answering it with OK/No/Cancel.
    void dismissOpen() override;
    // The same for the boxes of one window.
    void dismissOpen(const QObject* owner) override;
    // The same, and answers every later request so at once (used when the program ends, so no
    // conversation waits for a box that will never be shown).
    void closeAll() override;

    // The boxes on the screen, oldest first.
    [[nodiscard]] std::vector<QDialog*> openBoxes() const;

protected:
    // A window that leaves the screen (closed, or hidden by the program) answers its boxes.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct OpenBox {
        QPointer<QDialog> box;
        QPointer<QObject> owner; // the window the box belongs to, or one of its parts
    };

    void present(const app::PromptRequest& request, bool owned,
                 const std::function<void(app::PromptAnswer)>& done);
    [[nodiscard]] QWidget* windowFor(const QObject* owner) const;
    void dismiss(const std::vector<QPointer<QDialog>>& boxes);

    std::mutex m_mutex;
    bool m_closed = false;
    QPointer<QWidget> m_parentWindow;
    std::vector<OpenBox> m_open;
};

} // namespace ui
