// The main window's protected actions: the password dialog in front of them, and one table that
// says, per action, which window it opens and what it does once access is granted.

#include "shell/Form_main.h"

#include "app/AppState.h"
#include "app/Conversation.h"
#include "app/Prompt.h"
#include "link/Protocol.h"
#include "link/SerialLink.h"
#include "shell/Dialog_Password_Entry.h"
#include "ui/WindowLayout.h"
#include "ui/WindowPlaces.h"

#include <algorithm>
#include <array>
#include <type_traits>

namespace shell {

const Form_main::ActionRow& Form_main::actionRow(Action action) {
    // The lambdas are defined in a member, so they reach the window's private parts.
    // The logger and the Z-Test window are made at their first use, kept, and load themselves
    // again at each opening.
    static constexpr auto openKept = [](Form_main& main, auto& window, Action self) {
        using Window = std::remove_pointer_t<decltype(window.data())>;
        if (!window) {
            window = new Window(main.m_services);
            main.watchForVisit(window);
        }
        window->load(&main);
        emit main.actionFinished(self);
    };
    static const std::array<ActionRow, 5> rows{{
        {Action::ResetTotal, nullptr,
         [](Form_main& main, Action self) {
             auto& link = main.m_services.link;
             auto& prompt = main.m_services.prompt;
             main.m_services.conversations.run(
                 &main,
                 [&link, &prompt] {
                     QString reply;
                     (void)link.SendSetting(
                         meterlink::commandRequest(meterlink::MeterCommand::ResetTotal), reply);
                     if (reply.isEmpty()) {
                         prompt.message(QStringLiteral("Reset Total Failed - No Response"));
                     }
                     return true;
                 },
                 [&main, self](bool) { emit main.actionFinished(self); });
         }},
        {Action::Configure, [](const Form_main& main) -> QWidget* { return main.m_config; },
         [](Form_main& main, Action self) {
             auto& link = main.m_services.link;
             auto& prompt = main.m_services.prompt;
             main.m_services.conversations.run(
                 &main,
                 [&link, &prompt] {
                     return app::CheckMeterModel(link, prompt, QStringLiteral("KR420"));
                 },
                 [&main, self](bool isModel) {
                     if (isModel && main.m_config) {
                         main.m_config->showWindow(&main);
                     }
                     emit main.actionFinished(self);
                 });
         }},
        {Action::Logger, [](const Form_main& main) -> QWidget* { return main.m_logger; },
         [](Form_main& main, Action self) { openKept(main, main.m_logger, self); }},
        {Action::ZTest, [](const Form_main& main) -> QWidget* { return main.m_zTest; },
         [](Form_main& main, Action self) { openKept(main, main.m_zTest, self); }},
        {Action::Simulation, [](const Form_main& main) -> QWidget* { return main.m_simulation; },
         [](Form_main& main, Action self) {
             main.m_services.state.SimulationRequested = true;
             main.m_live.reschedule(); // the window opens at the next tick
             emit main.actionFinished(self);
         }},
    }};
    const auto* found = std::find_if(
        rows.begin(), rows.end(), [action](const ActionRow& row) { return row.action == action; });
    // Every action has a row; a new action without one is caught here in a debug build.
    Q_ASSERT(found != rows.end());
    return *found;
}

void Form_main::Start_Dialog(int caller, Action action) {
    m_dialogCaller = caller;
    m_dialogAction = action;
    if (m_services.state.PasswordAccepted) {
        RunAction(action);
        return;
    }
    if (m_passwordDialog) {
        ui::bringToFront(m_passwordDialog);
        return;
    }
    if (caller == kCallerMain) {
        setEnabled(false);
    }
    m_passwordDialog = new Dialog_Password_Entry(this);
    m_passwordDialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_passwordDialog, &Dialog_Password_Entry::passwordEntered, this,
            &Form_main::onPasswordEntered);
    connect(m_passwordDialog, &Dialog_Password_Entry::closedWithoutPassword, this, [this] {
        if (m_dialogCaller == kCallerMain) {
            setEnabled(true);
        }
    });
    ui::centreOver(m_passwordDialog, this);
    m_passwordDialog->show();
    m_passwordDialog->raise();
    m_passwordDialog->activateWindow();
}

void Form_main::onPasswordEntered(const QString& password) {
    m_passwordDialog->setChecking(true);
    auto& link = m_services.link;
    const app::AccessSettings access = m_services.access;
    m_services.conversations.run(
        this,
        [&link, access, password] { return app::checkPasswordDetailed(link, access, password); },
        [this, level1 = password == access.level1Password](app::PasswordResult result) {
            if (m_passwordDialog) {
                m_passwordDialog->hide();
            }
            if (m_dialogCaller == kCallerMain) {
                setEnabled(true);
            }
            const Action action = m_dialogAction;
            endPasswordDialog();
            switch (result) {
            case app::PasswordResult::Accepted:
                m_services.state.PasswordAccepted = true;
                m_services.state.Level1Login = level1;
                RunAction(action);
                break;
            case app::PasswordResult::Refused:
                m_services.prompt.notify(QStringLiteral("Wrong password"));
                break;
            case app::PasswordResult::NoAnswer:
                m_services.prompt.notify(QStringLiteral("No Answer Detected"));
                break;
            }
        });
}

void Form_main::endPasswordDialog() {
    if (m_passwordDialog) {
        m_passwordDialog->disconnect(this);
        m_passwordDialog->close();
        m_passwordDialog = nullptr;
    }
}

QWidget* Form_main::openWindowOf(Action action) const {
    const ActionRow& row = actionRow(action);
    QWidget* window = row.window != nullptr ? row.window(*this) : nullptr;
    return window != nullptr && window->isVisible() ? window : nullptr;
}

void Form_main::RunAction(Action action) {
    // A window that is open already comes to the front as it is: loading it again would undo
    // what the person has set in it (a sample time, a typed value) in the middle of their work.
    if (QWidget* open = openWindowOf(action)) {
        ui::bringToFront(open);
        emit actionFinished(action);
        return;
    }
    actionRow(action).run(*this, action);
}

} // namespace shell
