/*
 * Exports one meter's Z-Test history as CSV, PNG or PDF. Each export goes through saveExport,
 * which writes the file whole through QSaveFile and shows an error prompt on failure. saveExport
 * also emits exported with the path and the outcome, whether the write succeeded or not. Each
 * export hands saveExport a writer lambda that returns false when its output is short or fails, so
 * a failed export leaves any file already at the path as it was. The PNG and PDF exports call
 * drawPendingChart before they read the chart view.
 */
#include "app/Prompt.h"
#include "validation/Form_ZCHK_History.h"
#include "validation/HistoryModels.h"

#include <QChartView>
#include <QDir>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>

namespace validation {

namespace {

// Writes a file whole or not at all.
bool saveWhole(const QString& path, const std::function<bool(QIODevice&)>& write) {
    // The steps short-circuit: commit runs only after open and the write have both succeeded. An
    // uncommitted QSaveFile is discarded when it goes out of scope, so the target is never left
    // half written.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && write(file) && file.commit();
}

} // namespace

bool Form_ZCHK_History::saveExport(const QString& path,
                                   const std::function<bool(QIODevice&)>& write) {
    const bool written = saveWhole(path, write);
    if (!written) {
        m_services.prompt.notify(QStringLiteral("The file could not be written:\r") +
                                     QDir::toNativeSeparators(path),
                                 app::PromptIcon::Error, QStringLiteral("Error"));
    }
    // Emitted on failure too, with false, after the prompt has been shown.
    emit exported(path, written);
    return written;
}

bool Form_ZCHK_History::exportCsv(const QString& path) {
    const QByteArray csv = historyCsv(m_runs);
    // A short write counts as failure, so a truncated CSV is never committed.
    return saveExport(path, [&csv](QIODevice& file) { return file.write(csv) == csv.size(); });
}

bool Form_ZCHK_History::exportPng(const QString& path) {
    drawPendingChart();
    // grab renders the view at its on-screen size in pixels.
    const QPixmap picture = m_chartView->grab();
    return saveExport(path, [&picture](QIODevice& file) { return picture.save(&file, "PNG"); });
}

bool Form_ZCHK_History::exportPdf(const QString& path) {
    return saveExport(path, [this](QIODevice& file) {
        QPdfWriter writer(&file);
        // Layout and resolution are set before painter.begin, since they fix the page the painter
        // is given.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                         QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter));
        writer.setTitle(QStringLiteral("Z-Test history of meter %1").arg(serialText(m_serial)));
        writer.setResolution(300);
        QPainter painter;
        if (!painter.begin(&writer)) {
            return false;
        }
        const QRect page = painter.viewport();
        QFont title = font();
        title.setPointSizeF(14);
        title.setBold(true);
        painter.setFont(title);
        QRect used;
        painter.drawText(page, Qt::AlignLeft | Qt::AlignTop,
                         QStringLiteral("Z-Test history of meter %1").arg(serialText(m_serial)),
                         &used);
        QFont body = font();
        body.setPointSizeF(10);
        painter.setFont(body);
        // The text starts half a title height below the title: a title 60 dots tall puts it 90
        // dots below the page's top.
        QRect below = page.adjusted(0, used.height() + used.height() / 2, 0, 0);
        painter.drawText(below, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                         m_trendLabel->text().remove(QRegularExpression(QStringLiteral("<[^>]*>"))),
                         &used);
        // The chart gets the rest of the page, starting half a body line below the text.
        below.setTop(used.bottom() + used.height() / 2);
        // The window's chart, drawn again at the printer's resolution.
        drawPendingChart();
        // The view is scaled into that rectangle keeping its aspect ratio, so the chart may leave
        // space to its right or below it.
        m_chartView->render(&painter, below, m_chartView->viewport()->rect(), Qt::KeepAspectRatio);
        // end's result decides the return, so a PDF that failed to finish is not committed.
        return painter.end();
    });
}

} // namespace validation
