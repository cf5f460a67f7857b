#include "ui/ChoiceList.h"

#include <QApplication>
#include <QFocusEvent>
#include <QWheelEvent>

namespace ui {

namespace {

// Focus a person gives a list: a click on it, Tab or Backtab, or its shortcut.
bool givenByUser(Qt::FocusReason reason) {
    return reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason ||
           reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
}

// Focus that only leaves for a while and comes back to the same list: another window (a
// message box) or the list's own popup.
bool lentAway(Qt::FocusReason reason) {
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
}

} // namespace

ChoiceList::ChoiceList(QWidget* parent) : QComboBox(parent) {
    // A plain list takes the focus from the wheel too; this one only from a click or Tab.
    setFocusPolicy(Qt::StrongFocus);
}

void ChoiceList::wheelEvent(QWheelEvent* event) {
    if (!takesWheel()) {
        event->ignore(); // the window under it may scroll instead
        return;
    }
    QComboBox::wheelEvent(event);
}

void ChoiceList::mousePressEvent(QMouseEvent* event) {
    // A click on a list that already had the focus (the window gave it) chooses it too.
    m_focusByUser = true;
    QComboBox::mousePressEvent(event);
}

void ChoiceList::focusInEvent(QFocusEvent* event) {
    if (givenByUser(event->reason())) {
        m_focusByUser = true;
    } else if (!lentAway(event->reason())) {
        // The window put the focus here (its first list when it opens): not the user's doing.
        m_focusByUser = false;
    }
    QComboBox::focusInEvent(event);
}

void ChoiceList::focusOutEvent(QFocusEvent* event) {
    // The list's own popup takes the focus in more than one step while it opens.
    const bool popupOpen = QApplication::activePopupWidget() != nullptr;
    if (!lentAway(event->reason()) && !popupOpen && !m_focusOnEnable) {
        m_focusByUser = false;
    }
    QComboBox::focusOutEvent(event);
}

bool ChoiceList::focusNextPrevChild(bool next) {
    // Disabled while it holds the focus, Qt would hand the focus to the next control as if the
    // user had pressed Tab, and a wheel turn over that one would choose there. The focus is
    // dropped instead and comes back here when the list is enabled again.
    if (!isEnabled()) {
        m_focusOnEnable = true;
        return false;
    }
    return QComboBox::focusNextPrevChild(next);
}

void ChoiceList::changeEvent(QEvent* event) {
    QComboBox::changeEvent(event);
    if (event->type() != QEvent::EnabledChange || !isEnabled() || !m_focusOnEnable) {
        return;
    }
    m_focusOnEnable = false;
    if (window()->focusWidget() != nullptr || !isVisible()) {
        m_focusByUser = false; // the user has moved on meanwhile
        return;
    }
    const bool byUser = m_focusByUser;
    setFocus(Qt::OtherFocusReason);
    m_focusByUser = byUser;
}

} // namespace ui
