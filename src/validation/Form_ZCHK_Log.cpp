/*
 * A fixed-size window that shows the validation log as padded columns in a read-only, unwrapped,
 * fixed-pitch text box. Its History button only emits historyRequested. The text is filled once by
 * load, through viewerText, and text() hands back what is shown.
 */
#include "validation/Form_ZCHK_Log.h"

#include "app/AppInfo.h"
#include "ui/WindowLayout.h"
#include "ui/WindowPlaces.h"
#include "validation/ValidationLog.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>

namespace validation {

Form_ZCHK_Log::Form_ZCHK_Log(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("Form_ZCHK_Log"));
    // Closing the window deletes it, so no pointer to it may be kept past close.
    setAttribute(Qt::WA_DeleteOnClose);
    ui::setUpFixedWhiteWindow(this, 9030, 6765);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("Text_log"));
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Fixed pitch, so the padded columns line up.
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The text leaves room below it for the history button.
    ui::placeTwips(m_text, 120, 120, 8775, 5955);
    auto* history = new QPushButton(QStringLiteral("History…"), this);
    history->setObjectName(QStringLiteral("Check_History"));
    // The button's right edge, 6870 + 2025 = 8895, meets the text box's 120 + 8775. Its top at
    // 6180 sits below the box's bottom at 6075.
    ui::placeTwips(history, 6870, 6180, 2025, 465);
    connect(history, &QPushButton::clicked, this, &Form_ZCHK_Log::historyRequested);
}

void Form_ZCHK_Log::load(const QString& logPath) {
    ui::setUpWindow(this, QStringLiteral("Z-Test Log"));
    QString text = viewerText(logPath);
    // viewerText ends each line with CR LF; these become LF, and the last one is dropped so the
    // box shows no empty line at the end. The no-log message carries no line end and passes
    // unchanged.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (text.endsWith(u'\n')) {
        text.chop(1);
    }
    m_text->setPlainText(text);
}

QString Form_ZCHK_Log::text() const {
    return m_text->toPlainText();
}

} // namespace validation
