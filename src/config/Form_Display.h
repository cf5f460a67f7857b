#pragma once

#include "app/Services.h"
#include "ui/StaleMarks.h"

#include <QWidget>

#include <array>

class QComboBox;

namespace config {

// What the meter's two display screens show, line by line, and whether they alternate.
// A choice is written at once; the list stays disabled until its write is done.
class Form_Display : public QWidget {
    Q_OBJECT
public:
    explicit Form_Display(app::Services& services, QWidget* parent = nullptr);

    // Reads the five display settings and selects them.
    void load();

signals:
    void loaded();
    void written(int parameter);
    void closed();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildWindow();
    void chosen(int list, int index);

    app::Services& m_services;
    std::array<QComboBox*, 5> m_lists{};
    ui::StaleMarks m_staleMarks;
};

} // namespace config
