// The configuration window's file functions: saving the meter's configuration to a file, and
// comparing the meter with a file or restoring from one in a window of its own.

#include "config/Form_Configure.h"

#include "app/Conversation.h"
#include "app/Prompt.h"
#include "config/ConfigFileRuns.h"
#include "config/Form_Config_Compare.h"
#include "config/MeterConfig.h"
#include "tables/FileHelpers.h"
#include "ui/WindowLayout.h"
#include "ui/WindowPlaces.h"

#include <QDate>

#include <memory>
#include <utility>

namespace config {

// The save runs as a session edit, off the user-interface thread, and is refused while another
// edit is running. The preset file name is worked out here, before the edit starts. The window
// reports Check_save_config as finished whatever the save returned.
void Form_Configure::Check_save_config_Click() {
    if (m_session.editing()) {
        return;
    }
    (void)m_session.edit(
        [&params = m_services.params, &prompt = m_services.prompt,
         preset = defaultConfigFileName()] { return saveConfiguration(params, prompt, preset); },
        [this](bool) { emit editorFinished(QStringLiteral("Check_save_config")); });
}

// Compare and restore share this path; `restore` chooses which one. The file is opened inside a
// session edit, and the window for it is built on the user-interface thread when that edit ends.
void Form_Configure::openConfigFile(bool restore) {
    if (m_session.editing()) {
        return;
    }
    // One window of each kind: the button brings the open one to the front.
    for (const QPointer<Form_Config_Compare>& open : m_fileWindows) {
        // A window that has been closed is no longer visible, so the button opens a new one
        // instead of raising the old one.
        if (open && open->isVisible() && open->property("kr420Restore").toBool() == restore) {
            ui::bringToFront(open);
            return;
        }
    }
    (void)m_session.edit(
        [&params = m_services.params, &prompt = m_services.prompt, preset = defaultConfigFileName(),
         restore] { return openConfiguration(params, prompt, preset, restore); },
        [this, restore](const std::optional<OpenedConfig>& opened) {
            // When nothing was opened, no window is made, but editorFinished still fires so that
            // the caller sees the button's work end.
            if (opened) {
                auto* window = new Form_Config_Compare(m_services);
                if (restore) {
                    window->showPlan(opened->file, opened->meter);
                    // The window shows what the meter holds after a restore, in its units now.
                    connect(window, &Form_Config_Compare::restoreFinished, this,
                            [this] { UpdateCfgScreen(); });
                } else {
                    window->showComparison(opened->name, opened->file,
                                           QStringLiteral("Meter ") + opened->meter.serial,
                                           opened->meter);
                }
                // This property is what the reuse check above reads to tell a restore window from
                // a compare window.
                window->setProperty("kr420Restore", restore);
                ui::placeWindow(window, [&] { ui::centreOver(window, this); });
                window->show();
                window->raise();
                // Entries of windows that have already been destroyed are dropped first, so the
                // list holds only live windows plus the new one.
                std::erase_if(m_fileWindows, [](const QPointer<Form_Config_Compare>& gone) {
                    return gone.isNull();
                });
                m_fileWindows.emplace_back(window);
                emit configFileOpened(window);
            }
            emit editorFinished(restore ? QStringLiteral("Check_restore_config")
                                        : QStringLiteral("Check_compare_config"));
        });
}

// The pattern yyyy-MM-dd gives a name such as KR420-configuration-YYYY-MM-DD.json, in the folder
// that tables::documentsFile chooses.
QString Form_Configure::defaultConfigFileName() {
    return tables::documentsFile(QStringLiteral("KR420-configuration-") +
                                 QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) +
                                 QStringLiteral(".json"));
}

// The count and the callback sit in shared pointers so that the connections made below can still
// reach them after this method returns.
bool Form_Configure::closeFileWindows(std::function<void()> ended) {
    auto waiting = std::make_shared<int>(0);
    auto done = std::make_shared<std::function<void()>>(std::move(ended));
    // std::exchange leaves m_fileWindows empty, so these windows are no longer tracked once this
    // call returns.
    for (const QPointer<Form_Config_Compare>& window : std::exchange(m_fileWindows, {})) {
        if (window.isNull()) {
            continue;
        }
        // The connection is made before close() so that the restoreFinished signal sent when the
        // restore stops is caught. SingleShotConnection lets each window count down only once.
        if (window->restoring()) {
            ++*waiting;
            connect(
                window, &Form_Config_Compare::restoreFinished, this,
                [waiting, done] {
                    // For example, with two restores writing, `waiting` starts at 2. The first
                    // finish takes it to 1 and the second to 0, and only then is `ended` called.
                    if (--*waiting == 0) {
                        (*done)();
                    }
                },
                Qt::SingleShotConnection);
        }
        window->close(); // a restore that is writing stops first, then its window goes
    }
    return *waiting > 0;
}

} // namespace config
