#pragma once

// Finds captions and values that a window cuts off at the platform's default font.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableWidget>
#include <QWidget>

// The names (or texts) of the widgets under `window` whose text does not fit them.
inline QStringList clippedTexts(const QWidget* window) {
    QStringList clipped;
    const auto report = [&clipped](const QWidget* w, const QString& text) {
        clipped << (w->objectName().isEmpty() ? text : w->objectName() + ": " + text);
    };
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        // The text's own width, not the room a label may ask for beyond it.
        if (!label->text().isEmpty() && label->QLabel::sizeHint().width() > label->width()) {
            report(label, label->text());
        }
    }
    for (const QLineEdit* edit : window->findChildren<QLineEdit*>()) {
        // The frame and the text margins take a few pixels on either side.
        const int room = edit->width() - 8;
        if (edit->fontMetrics().horizontalAdvance(edit->text()) > room) {
            report(edit, edit->text());
        }
    }
    for (const QComboBox* list : window->findChildren<QComboBox*>()) {
        QStyleOptionComboBox option;
        option.initFrom(list);
        const QRect field = list->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                          QStyle::SC_ComboBoxEditField, list);
        for (int i = 0; i < list->count(); ++i) {
            if (list->fontMetrics().horizontalAdvance(list->itemText(i)) > field.width()) {
                report(list, list->itemText(i));
            }
        }
    }
    for (const QTableWidget* grid : window->findChildren<QTableWidget*>()) {
        // A cell's text stands a focus-frame margin and a pixel in from either side.
        const int margins =
            2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
        for (int row = 0; row < grid->rowCount(); ++row) {
            for (int column = 0; column < grid->columnCount(); ++column) {
                const QTableWidgetItem* cell = grid->item(row, column);
                if (cell != nullptr &&
                    grid->fontMetrics().horizontalAdvance(cell->text()) + margins >
                        grid->columnWidth(column)) {
                    report(grid, cell->text());
                }
            }
        }
    }
    for (const QPushButton* button : window->findChildren<QPushButton*>()) {
        if (button->sizeHint().width() > button->width()) {
            report(button, button->text());
        }
    }
    return clipped;
}
