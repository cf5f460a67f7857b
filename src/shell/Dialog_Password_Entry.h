#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace shell {

// Asks for the access password. It only collects the text; the caller checks it with the meter.
class Dialog_Password_Entry : public QDialog {
    Q_OBJECT
public:
    explicit Dialog_Password_Entry(QWidget* parent = nullptr);

    // While the meter checks the password the dialog takes no further input.
    void setChecking(bool checking);

signals:
    void passwordEntered(const QString& password);
    void closedWithoutPassword();

protected:
    void showEvent(QShowEvent* event) override;

public slots:
    void reject() override;

private:
    void Check_Enter_Click();

    QLabel* m_label = nullptr;
    QLineEdit* m_text = nullptr;
    QPushButton* m_ok = nullptr;
    bool m_entered = false;
};

} // namespace shell
