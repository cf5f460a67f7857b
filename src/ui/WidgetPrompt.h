#pragma once

#include "app/Prompt.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <mutex>
#include <vector>

namespace ui {

// Prompts as message boxes and input boxes. Boxes are opened without a nested event loop;
// the answer is delivered when the user closes the box.
class WidgetPrompt : public QObject, public app::Prompt {
    Q_OBJECT
public:
    explicit WidgetPrompt(QObject* parent = nullptr);

    void show(app::PromptRequest request, std::function<void(app::PromptAnswer)> done) override;

    // The window boxes are centred on.
    void setParentWindow(QWidget* window) { m_parentWindow = window; }
    // Closes every open box, answering it with OK/No/Cancel.
    void dismissOpen() override;
    // The same, and answers every later request so at once (used when the program ends, so no
    // conversation waits for a box that will never be shown).
    void closeAll() override;

private:
    void present(const app::PromptRequest& request,
                 const std::function<void(app::PromptAnswer)>& done);

    std::mutex m_mutex;
    bool m_closed = false;
    QPointer<QWidget> m_parentWindow;
    std::vector<QPointer<QWidget>> m_open;
};

} // namespace ui
