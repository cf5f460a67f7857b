#pragma once

#include "validation/ZTestHistory.h"
#include "validation/ZTestTrend.h"

#include <QColor>
#include <QImage>

#include <optional>
#include <vector>

class QPainter;

namespace validation {

// The colour that marks a run of this verdict, in the window's chart and on paper.
[[nodiscard]] QColor verdictColour(VerdictKind kind);

// One meter's runs drawn with a painter alone (no widgets, so a report made without a window
// has it too): value over calendar time, the warning band, the limit when known, the runs
// marked by verdict, and the trend line.
void paintHistory(QPainter& painter, const QRectF& area, const std::vector<HistoryRecord>& runs,
                  const Trend& trend, std::optional<double> limit);
[[nodiscard]] QImage historyImage(const std::vector<HistoryRecord>& runs, const Trend& trend,
                                  std::optional<double> limit, const QSize& size);

} // namespace validation
