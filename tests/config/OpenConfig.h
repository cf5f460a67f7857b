#pragma once

// The configuration window opened against the software meter, for the window's tests.

#include "../shell/MeterFixture.h"
#include "ConfigControls.h"

#include "config/Form_Configure.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

// A started program with the configuration window open and filled.
struct OpenConfig {
    OpenConfig() = default;
    explicit OpenConfig(const std::function<void(virtualmeter::VirtualMeter&)>& setUp) {
        setUp(f.meter);
    }

    bool open() {
        if (!f.startUp()) {
            return false;
        }
        config = f.openConfig();
        return config != nullptr;
    }

    [[nodiscard]] ConfigureControls ui() const { return {config}; }

    [[nodiscard]] QString text(const char* name) const { return ui().field(name)->text(); }

    // Clicks a field and waits for its editor to end.
    bool edit(const char* name, const QString& typed) {
        f.prompt.push({true, typed});
        return click(name);
    }

    bool click(const char* name) {
        QSignalSpy finished(config, &config::Form_Configure::editorFinished);
        QWidget* w = ui().control(name);
        if (auto* button = qobject_cast<QPushButton*>(w)) {
            button->click();
        } else {
            QTest::mouseClick(w, Qt::LeftButton);
        }
        return finished.wait(10000);
    }

    // Chooses a list entry as a user does.
    bool choose(const char* name, int index) {
        QSignalSpy finished(config, &config::Form_Configure::editorFinished);
        auto* list = ui().list(name);
        list->setCurrentIndex(index);
        emit list->activated(index);
        return finished.wait(10000);
    }

    MeterFixture f;
    config::Form_Configure* config = nullptr;
};

// The write requests among `requests`.
inline QStringList writes(const QStringList& requests) {
    return requests.filter(QRegularExpression("^S "));
}
