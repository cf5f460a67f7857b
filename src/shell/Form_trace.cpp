/*
 * Builds the protocol trace window around a TraceModel that the LinkMonitor feeds. The grid shows
 * the model's rows, and a delegate draws failed exchanges in red. Model signals keep the row count
 * current and keep the newest row in view. Pause, Clear and Save act on the model, and Save runs
 * its file dialog and write inside a conversation that ends by emitting saveFinished.
 */
#include "shell/Form_trace.h"

#include "app/AppInfo.h"
#include "app/Conversation.h"
#include "app/LinkMonitor.h"
#include "app/Prompt.h"
#include "tables/FileHelpers.h"
#include "ui/WindowLayout.h"
#include "ui/WindowPlaces.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace shell {

namespace {

// Failed exchanges stand out in a long trace.
class FailedRowsDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The base delegate fills the option first, so only the text colour changes, and only for rows
    // whose kFailedRole is true; the rest of the styling stays the base delegate's.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.data(app::TraceModel::kFailedRole).toBool()) {
            option->palette.setColor(QPalette::Text, QColor(0xb0, 0x00, 0x00));
        }
    }
};

} // namespace

Form_trace::Form_trace(app::Services& services, app::LinkMonitor& monitor, QWidget* parent)
    : QWidget(parent, Qt::Window), m_services(services), m_model(monitor) {
    setObjectName(QStringLiteral("Form_trace"));
    ui::setUpWindow(this, QStringLiteral("Trace"));

    auto* title = ui::boldLabel(QStringLiteral("Protocol Trace"), this);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("lblTraceCount"));

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("grdTrace"));
    m_grid->setModel(&m_model);
    m_grid->setItemDelegate(new FailedRowsDelegate(m_grid));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setWordWrap(false);
    m_grid->verticalHeader()->hide();
    // Fixed row heights keep ten thousand rows cheap to lay out.
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Each row is the font height plus six pixels, so rows never need measuring one by one.
    m_grid->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // Widths are counted in widths of the digit '0' and so follow the font; column 2, for example,
    // gets 24 digits. Columns past 4 get no fixed width, and the last one stretches.
    const int digit = fontMetrics().horizontalAdvance(u'0');
    for (const auto& [column, digits] : {std::pair{0, 14}, std::pair{1, 18}, std::pair{2, 24},
                                         std::pair{3, 9}, std::pair{4, 13}}) {
        m_grid->setColumnWidth(column, digits * digit);
    }

    m_pause = new QPushButton(QStringLiteral("Pause"), this);
    m_pause->setObjectName(QStringLiteral("Check_pause"));
    connect(m_pause, &QPushButton::clicked, this, &Form_trace::Check_pause_Click);
    auto* clear = new QPushButton(QStringLiteral("Clear"), this);
    clear->setObjectName(QStringLiteral("Check_clear"));
    connect(clear, &QPushButton::clicked, this, &Form_trace::Check_clear_Click);
    auto* save = new QPushButton(QStringLiteral("Save as Text…"), this);
    save->setObjectName(QStringLiteral("Check_save"));
    connect(save, &QPushButton::clicked, this, &Form_trace::Check_save_Click);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("Check_close"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    auto* top = new QHBoxLayout;
    top->addWidget(title);
    top->addStretch();
    top->addWidget(m_count);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_pause);
    buttons->addWidget(clear);
    buttons->addWidget(save);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid);
    layout->addLayout(buttons);

    // New rows keep the newest in view, unless the user has scrolled back to read.
    QScrollBar* bar = m_grid->verticalScrollBar();
    // This must be read before the insert: afterwards the maximum has grown, and a view that was
    // at the bottom would no longer look as if it were.
    connect(&m_model, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this, bar] { m_followNewest = bar->value() == bar->maximum(); });
    connect(&m_model, &QAbstractItemModel::rowsInserted, this, [this] {
        if (m_followNewest) {
            m_grid->scrollToBottom();
        }
        showCount();
    });
    // Rows can also go without an insert, so the count is refreshed on removal and on reset as
    // well.
    connect(&m_model, &QAbstractItemModel::rowsRemoved, this, &Form_trace::showCount);
    connect(&m_model, &QAbstractItemModel::modelReset, this, &Form_trace::showCount);
    showCount();
    resize(ui::twips(14400), ui::twips(7200));
}

void Form_trace::showOver(QWidget* owner) {
    // An open window keeps its place and scroll position, and only the raise and activate below
    // run. A hidden one is shown first, then placed through ui::placeWindow with a lambda that
    // centres it over owner, then scrolled to its newest row.
    if (!isVisible()) {
        show();
        ui::placeWindow(this, [&] { ui::centreOver(this, owner); });
        m_grid->scrollToBottom();
    }
    raise();
    activateWindow();
}

// With 120 rows and the trace paused, this reads "120 rows (the last N are kept), paused", where N
// is TraceRing::kCapacity.
void Form_trace::showCount() {
    QString text = QStringLiteral("%1 rows (the last %2 are kept)")
                       .arg(m_model.rowCount())
                       .arg(meterlink::TraceRing::kCapacity);
    if (m_model.paused()) {
        text += QStringLiteral(", paused");
    }
    m_count->setText(text);
}

void Form_trace::Check_pause_Click() {
    m_model.setPaused(!m_model.paused());
    // The button names what the next click will do, not the current state.
    m_pause->setText(m_model.paused() ? QStringLiteral("Resume") : QStringLiteral("Pause"));
    showCount();
}

void Form_trace::Check_clear_Click() {
    m_model.clear();
}

void Form_trace::Check_save_Click() {
    // The rows as shown now: a paused trace saves what the technician is looking at.
    const QByteArray text = m_model.text().toUtf8();
    // The suggested name sits in the documents folder and is stamped with the current date and
    // time as yyyyMMdd-hhmmss.
    const QString preset = tables::documentsFile(
        QStringLiteral("KR420-trace-") +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss")) +
        QStringLiteral(".txt"));
    auto& prompt = m_services.prompt;
    m_services.conversations.run(
        this,
        [&prompt, text, preset] {
            const std::optional<QString> name =
                prompt.saveFile(preset, QStringLiteral("Save the trace as text"));
            // A cancelled dialog ends quietly, and saveFinished reports false.
            if (!name) {
                return false;
            }
            // QSaveFile writes to a temporary file, and only commit puts it under the chosen name.
            // A failure in open, write or commit shows an error box, and no partial file is left
            // at that name.
            QSaveFile file(*name);
            if (!file.open(QIODevice::WriteOnly) || file.write(text) < 0 || !file.commit()) {
                prompt.message(QStringLiteral("The trace could not be saved to ") + *name,
                               app::PromptIcon::Error, QStringLiteral("Error"));
                return false;
            }
            return true;
        },
        [this](bool saved) { emit saveFinished(saved); });
}

} // namespace shell
