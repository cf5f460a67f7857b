#pragma once

#include <QComboBox>

namespace ui {

// A drop-down list whose choice does something (writes to the meter, stores a setting). A wheel
// turn over it changes nothing unless the user has given it the focus on purpose, by clicking
// it or tabbing into it: a pointer resting on it while the wheel scrolls the window chooses
// nothing. Keyboard and click choices work as in any list.
class ChoiceList : public QComboBox {
    Q_OBJECT
public:
    explicit ChoiceList(QWidget* parent = nullptr);

    // True while a wheel turn over the list would change its entry.
    [[nodiscard]] bool takesWheel() const { return hasFocus() && m_focusByUser; }

protected:
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    bool m_focusByUser = false;
    // Set while the list is disabled after holding the focus (a write in progress): it takes the
    // focus back when it is enabled again, unless the user has put it elsewhere.
    bool m_focusOnEnable = false;
};

} // namespace ui
