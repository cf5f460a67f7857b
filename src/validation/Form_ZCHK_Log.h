#pragma once

#include <QWidget>

class QPlainTextEdit;

namespace validation {

// The validation log in readable columns, read once when the window opens.
class Form_ZCHK_Log : public QWidget {
    Q_OBJECT
public:
    explicit Form_ZCHK_Log(QWidget* parent = nullptr);

    void load(const QString& logPath);
    [[nodiscard]] QString text() const;

signals:
    // "History…": the meters' runs over the years, from the same log.
    void historyRequested();

private:
    QPlainTextEdit* m_text = nullptr;
};

} // namespace validation
