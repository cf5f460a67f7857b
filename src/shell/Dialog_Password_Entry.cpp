/*
 * A fixed-size password dialog, laid out in twips, with a masked line edit and an OK button.
 * Return in the field and a click on OK both go to Check_Enter_Click, which emits passwordEntered
 * with the typed text. m_entered records that a password was sent, so a later Escape or close box
 * emits closedWithoutPassword only when none was. setChecking locks the field and the button while
 * the caller checks the password.
 */
#include "shell/Dialog_Password_Entry.h"

#include "ui/WindowLayout.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace shell {

Dialog_Password_Entry::Dialog_Password_Entry(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint | Qt::Tool) {
    setObjectName(QStringLiteral("Dialog_Password_Entry"));
    setWindowTitle(QStringLiteral("Password Entry"));
    setFixedSize(ui::twips(3600), ui::twips(1800));

    m_label = new QLabel(QStringLiteral("Enter Password"), this);
    m_label->setObjectName(QStringLiteral("Label_Password_Entry"));
    ui::placeTwips(m_label, 240, 180, 3000, 300);

    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("Text_Password"));
    m_text->setEchoMode(QLineEdit::Password);
    ui::placeTwips(m_text, 240, 540, 3000, 360);
    connect(m_text, &QLineEdit::returnPressed, this, &Dialog_Password_Entry::Check_Enter_Click);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("Check_Enter"));
    // Return in the field is already wired to Check_Enter_Click. Without this, the dialog could
    // also take Return as a press of its default button.
    m_ok->setAutoDefault(false);
    ui::placeTwips(m_ok, 1080, 1080, 1440, 420);
    connect(m_ok, &QPushButton::clicked, this, &Dialog_Password_Entry::Check_Enter_Click);
}

void Dialog_Password_Entry::setChecking(bool checking) {
    m_text->setEnabled(!checking);
    m_ok->setEnabled(!checking);
}

void Dialog_Password_Entry::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    m_text->setFocus();
}

void Dialog_Password_Entry::Check_Enter_Click() {
    // While setChecking has disabled the controls, no second password is sent by any path.
    if (!m_ok->isEnabled()) {
        return;
    }
    m_entered = true;
    emit passwordEntered(m_text->text());
}

void Dialog_Password_Entry::reject() {
    // The close box and Escape both end here.
    QDialog::reject();
    // m_entered is never reset, so once any password has been sent, a later close emits nothing.
    if (!m_entered) {
        emit closedWithoutPassword();
    }
}

} // namespace shell
