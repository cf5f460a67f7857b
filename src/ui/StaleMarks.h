#pragma once

#include "app/LastGood.h"

#include <QDateTime>

#include <map>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace ui {

// Boxes and lists that show when their value is not the meter's: a failed refresh shows the
// failure text the window gives (or, for a list, keeps the last entry read) drawn muted, and
// the tooltip tells why and the last good value with the time it was read. A good value
// restores the normal look at once.
class StaleMarks {
public:
    // Shows a refreshed reading in its box.
    void show(QLineEdit* box, const app::Reading& reading,
              const QDateTime& at = QDateTime::currentDateTimeUtc());
    void show(QLabel* label, const app::Reading& reading,
              const QDateTime& at = QDateTime::currentDateTimeUtc());
    // Shows a text that is no reading (the blanks while another window reads): unmarked, and
    // the box's last good value is kept.
    void showPlain(QLineEdit* box, const QString& text);
    // Shows a text marked with the reason given as its tooltip, whatever was read before: a
    // write the meter did not answer.
    void showMarked(QLineEdit* box, const QString& text, const QString& why);
    // Selects the entry the meter reported; with no entry (`index` empty) the list keeps the
    // entry last read, marked, or shows none when nothing was read yet. `why` says why there
    // is no entry.
    void showChoice(QComboBox* list, std::optional<int> index, const QString& why,
                    const QDateTime& at = QDateTime::currentDateTimeUtc());
    // The same for a choice that was not written: the list goes back to the entry last read.
    void showChoiceMarked(QComboBox* list, const QString& why);
    // Marks what a field shows now, as it is, with the reason; its next shown value clears it.
    void markShown(QWidget* field, const QString& why);

    [[nodiscard]] static bool isStale(const QWidget* field);

private:
    static void mark(QWidget* field, bool stale, const QString& reason);

    // The fields belong to the window that holds these marks and live as long as it does.
    std::map<const QWidget*, app::LastGood> m_fields;
    std::map<const QComboBox*, int> m_lastIndex; // the entry a list last read
};

} // namespace ui
