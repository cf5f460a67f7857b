#pragma once

#include "validation/ZTestHistory.h"

#include <QAbstractTableModel>

#include <vector>

namespace validation {

// The meters found in the logs: serial, runs, last date. Rows are made when shown, so a long
// list costs nothing until it is looked at.
class HistoryMetersModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void setMeters(std::vector<MeterSummary> meters);
    [[nodiscard]] const MeterSummary* meter(int row) const;
    [[nodiscard]] int rowOf(const QString& serial) const;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;

private:
    std::vector<MeterSummary> m_meters;
};

// One meter's runs, newest first: date and time, Z-Test value, verdict, temperature, performed
// by, tag, comments.
class HistoryRunsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void setRuns(const std::vector<HistoryRecord>* runs);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;

private:
    const std::vector<HistoryRecord>* m_runs = nullptr;
};

// A meter without a serial number in its records.
[[nodiscard]] QString serialText(const QString& serial);

} // namespace validation
