/*
 * Builds and runs a chart window that trends one quantity on its own schedule, using a copy of its
 * main chart's settings. initChart fills the copy, the entries and the rows from the MainChart.
 * takeSample and UpdateChart then feed samples into the window's TrendBuffer and redraw its
 * TrendChart. Each entry box sends Enter and focus loss through eventFilter to a checker, which
 * either accepts the value into the copy or restores the box from it. Check_Save_Click is the only
 * path that writes the copy back to the main chart and to QSettings, and it also hands over the
 * window's rows.
 */
#include "charts/Form_Chart.h"

#include "app/AppInfo.h"
#include "charts/MainChart.h"
#include "charts/TrendChart.h"
#include "tables/NumberFormat.h"
#include "ui/ChoiceList.h"
#include "ui/WindowLayout.h"
#include "ui/WindowPlaces.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>

namespace charts {

namespace {

// Height of one entry row, in twips, like every position placed in this window.
constexpr int kRowHeight = 300;

// Window sizes and the chart's left edge of the two windows, in twips.
struct Geometry {
    int width;
    int height;
    int chartLeft;
};
// Indexed by the chart index, so m_index must be 0 or 1; the second window is narrower and places
// its chart and axis label 120 twips in from the left.
constexpr Geometry kGeometry[2] = {{9345, 6120, 0}, {9195, 6105, 120}};

// Joins section, name and chart index: settingsKey("NumPoints", 1) gives "Chart
// Settings/NumPoints1", the same key loadSettings reads back.
QString settingsKey(const char* name, int index) {
    return QStringLiteral("Chart Settings/") + QLatin1String(name) + QString::number(index);
}

} // namespace

// The chart index is taken from the main chart and picks the geometry, captions, object names and
// settings keys.
Form_Chart::Form_Chart(MainChart& main, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint),
      m_main(main), m_index(main.index()) {
    setObjectName(m_index == 0 ? QStringLiteral("Form_Chart_1") : QStringLiteral("Form_Chart_2"));
    // Closing deletes the window, so any holder of its pointer must drop it then.
    setAttribute(Qt::WA_DeleteOnClose);
    buildWindow();
}

// Places the optional caption at x and the box at x + labelWidth; the event filter routes the
// box's Enter and focus loss to checkEntry.
QLineEdit* Form_Chart::addEntry(const char* caption, const char* name, int x, int y, int labelWidth,
                                int width) {
    if (caption != nullptr) {
        ui::placeTwips(new QLabel(QLatin1String(caption), m_frame), x, y, labelWidth, kRowHeight);
    }
    auto* box = new QLineEdit(m_frame);
    box->setObjectName(QLatin1String(name));
    box->setAlignment(Qt::AlignCenter);
    box->installEventFilter(this);
    ui::placeTwips(box, x + labelWidth, y, width, kRowHeight);
    return box;
}

void Form_Chart::buildWindow() {
    const Geometry& g = kGeometry[m_index];
    ui::setUpFixedWhiteWindow(this, g.width, g.height);

    m_header = ui::boldLabel(
        m_index == 0 ? QStringLiteral("Chart 1 Setup") : QStringLiteral("Chart 2 Setup"), this);
    m_header->setObjectName(QStringLiteral("Label_Flow"));
    ui::placeTwips(m_header, 120, 60, 3000, kRowHeight);

    m_frame = new QFrame(this);
    m_frame->setObjectName(QStringLiteral("Frame1"));
    m_frame->setFrameShape(QFrame::StyledPanel);
    ui::placeTwips(m_frame, 120, 420, 8895, 1440);

    // initChart overwrites these starting texts from the copy.
    m_numPoints = addEntry("Total Points", "txtNumPoints", 120, 120, 1300, 900);
    m_numPoints->setText(QStringLiteral("300"));
    m_sampleRate = addEntry("Update Rate (s)", "txtSampleRate", 2520, 120, 1500, 900);
    m_sampleRate->setText(QStringLiteral("0.5"));
    ui::placeTwips(new QLabel(QStringLiteral("Parameter"), m_frame), 5160, 120, 1000, kRowHeight);
    m_dataDisplayed = new ui::ChoiceList(m_frame);
    m_dataDisplayed->setObjectName(QStringLiteral("cmbDataDisplayed"));
    m_dataDisplayed->addItem(QStringLiteral("Flow"), 0);
    m_dataDisplayed->addItem(QStringLiteral("Total"), 1);
    m_dataDisplayed->addItem(QStringLiteral("Temperature"), 2);
    ui::placeTwips(m_dataDisplayed, 6240, 105, 2400, kRowHeight + 30);
    connect(m_dataDisplayed, &QComboBox::activated, this, &Form_Chart::cmbDataDisplayed_Click);

    // Button ids are ScaleMode values (1 manual, 0 % Scale, 2 Auto): Option1_Click stores the
    // clicked id in the copy, and initChart checks the button whose id is the copy's mode.
    m_options = new QButtonGroup(this);
    const auto option = [this](int id, const char* caption, int x, int y, int width) {
        auto* button = new QRadioButton(QLatin1String(caption), m_frame);
        button->setObjectName(QStringLiteral("Option1(%1)").arg(id));
        ui::placeTwips(button, x, y, width, kRowHeight);
        m_options->addButton(button, id);
    };
    option(1, "Manual Settings", 120, 560, 1900);
    m_min = addEntry("Min", "txtMin", 2160, 560, 500, 1300);
    m_min->setText(QStringLiteral("0"));
    m_max = addEntry("Max", "txtMax", 4200, 560, 500, 1300);
    m_max->setText(QStringLiteral("100"));
    // Min and Max start disabled; applyScaleEnabling enables them only in manual mode.
    m_min->setEnabled(false);
    m_max->setEnabled(false);
    option(0, "% Scale", 120, 1000, 1300);
    m_margin = addEntry(nullptr, "txtVerticalMargin", 1440, 1000, 0, 900);
    m_margin->setText(QStringLiteral("2.0"));
    option(2, "Auto", 2520, 1000, 1000);
    connect(m_options, &QButtonGroup::idClicked, this, &Form_Chart::Option1_Click);

    m_save = ui::mainButton("Check_Save", QStringLiteral("Save Settings"), "#656565", m_frame);
    ui::placeTwips(m_save, 6240, 900, 2400, 420);
    connect(m_save, &QPushButton::clicked, this, &Form_Chart::Check_Save_Click);

    m_chart = new TrendChart(this);
    m_chart->setObjectName(QStringLiteral("chartSetup"));
    ui::placeTwips(m_chart, g.chartLeft, 1920, 9135, 3675);

    m_xAxis = ui::boldLabel(QStringLiteral("X Axis Label"), this);
    m_xAxis->setObjectName(QStringLiteral("lbl_XAxis"));
    m_xAxis->setAlignment(Qt::AlignCenter);
    ui::placeTwips(m_xAxis, g.chartLeft, 5640, 9135, kRowHeight);
}

void Form_Chart::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_chart == nullptr) {
        return; // still being built
    }
    // The settings stay centred over a wide window and the chart takes the width; the axis
    // label stays centred under the chart.
    const int w = width() * 15;
    const int frameLeft = w >= 10700 ? (w - 10700) / 2 + 120 : 120;
    m_frame->move(ui::twips(frameLeft), m_frame->y());
    const int chartWidth = std::max(0, w - 10700 + 10335);
    m_chart->resize(ui::twips(chartWidth), m_chart->height());
    m_xAxis->setGeometry(m_chart->x(), m_xAxis->y(), m_chart->width(), m_xAxis->height());
}

// Rows, y range and gap counting come from or restart with the main chart, so the window opens on
// the trend it enlarges.
void Form_Chart::initChart() {
    ui::setUpWindow(this, m_index == 0 ? QStringLiteral("Chart 1") : QStringLiteral("Chart 2"));
    const ChartSettings& main = m_main.settings;
    const double sampleTime = m_main.windowSampleTime; // kept from the window's last entry
    m_copy = main;
    m_copy.SampleTime = sampleTime;
    m_numPoints->setText(QString::number(m_copy.NumPoints));
    m_sampleRate->setText(tables::MaskFormat(m_copy.SampleTime, u"0.0"));
    m_dataDisplayed->setCurrentIndex(m_copy.DataType);
    m_margin->setText(tables::MaskFormat(m_copy.VerticalMargin, u"0.0"));
    if (QAbstractButton* button = m_options->button(m_copy.ScaleMode)) {
        button->setChecked(true);
    }
    applyScaleEnabling();
    m_min->setText(tables::MaskFormat(m_copy.ChartMin, u"0.0000"));
    m_max->setText(tables::MaskFormat(m_copy.ChartMax, u"0.0000"));
    // The span uses the main chart's points and sample time, not the window's rate, and is written
    // to both labels; for example, 300 points at 2 s is a span of 600 seconds.
    const QString span = timeAxisLabel(main.NumPoints * main.SampleTime, u"0.0");
    m_main.setXLabel(span);
    m_xAxis->setText(span);

    m_chart->setTitleText(titleOf(m_copy.DataType));
    m_buffer.setRows(m_main.rows());
    m_gaps.forget();
    m_chart->setRows(m_buffer.rows());
    // Only % Scale needs the reference: the band centres on the oldest reading in the rows, or on
    // 0 when the rows hold only gaps.
    if (m_copy.ScaleMode == PercentScale) {
        m_refValue = oldestReading(m_buffer.rows());
    }
    m_chart->setYRange(m_main.yRange());
    // The window's schedule restarts from now, and scheduleChanged wakes the live loop so that it
    // sees the new due time.
    due.restartAt(DueTime::Clock::now());
    due.setSampleTime(m_copy.SampleTime);
    emit scheduleChanged();
}

// A hidden window takes nothing. A dropped sample on an empty trend is ignored, since there is
// nothing to show a gap in.
void Form_Chart::UpdateChart(double value) {
    if (!isVisible() || (dropSample(value) && m_buffer.fresh())) {
        return;
    }
    if (dropSample(value)) {
        value = kGap; // the trend shows the time the meter gave nothing as a gap
    }
    if (m_buffer.fresh()) {
        // The sample fills the trend and becomes its oldest row: the % Scale band is centred
        // on it, not on a value of the quantity shown before.
        m_refValue = value;
    }
    // sampleWindow refits the rows when NumPoints has changed; the copy's NumPoints then takes the
    // row count, which is at least 1.
    const YRange samples = m_buffer.sampleWindow(value, m_copy.NumPoints);
    m_copy.NumPoints = static_cast<int>(m_buffer.rows().size());
    m_chart->setRows(m_buffer.rows());
    // In Auto, a window holding only gaps keeps its previous range; manual and % Scale ranges do
    // not depend on the samples, so they are always applied.
    if (hasReadings(samples) || m_copy.ScaleMode != Auto) {
        applyRange(scaledRange(m_copy, m_refValue, samples.min, samples.max));
    }
}

// For example, at 1 s per sample, a sample due 5 s after the last one is 5 periods on, so four
// gaps go in first. The count is capped at NumPoints, and it is 0 for two periods or fewer or
// right after a rate change.
void Form_Chart::takeSample(int dataType, double value, DueTime::Clock::time_point at) {
    if (dataType != m_copy.DataType) {
        return;
    }
    for (int gaps = m_gaps.before(at, m_copy.SampleTime, m_copy.NumPoints); gaps > 0; --gaps) {
        UpdateChart(kGap);
    }
    UpdateChart(value);
}

void Form_Chart::applyRange(const YRange& range) {
    m_chart->setYRange(range);
}

// Enter counts on key release, not on press. The event is passed on to QWidget in every case, so
// the box still gets its keys and focus.
bool Form_Chart::eventFilter(QObject* watched, QEvent* event) {
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (box != nullptr) {
        if (event->type() == QEvent::KeyRelease) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                checkEntry(box, Check::Enter);
            }
        } else if (event->type() == QEvent::FocusOut) {
            checkEntry(box, Check::Leave);
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Routes each box to its checker; the Max and margin checkers take how but do not use it.
void Form_Chart::checkEntry(QLineEdit* box, Check how) {
    if (box == m_numPoints) {
        txtNumPoints(how);
    } else if (box == m_sampleRate) {
        txtSampleRate(how);
    } else if (box == m_min) {
        if (how == Check::Enter) { // the lower limit is checked on Enter only
            txtMin();
        }
    } else if (box == m_max) {
        txtMax(how);
    } else if (box == m_margin) {
        txtVerticalMargin(how);
    }
}

// Enter accepts up to 1000 points, but leaving the box accepts only up to 300. Rounding is half to
// even, so 4.5 becomes 4 and is rejected, while 5.5 becomes 6. An accepted count changes only the
// copy and the axis label; the trend is resized by the next sample.
void Form_Chart::txtNumPoints(Check how) {
    double v = 0;
    const int upper = how == Check::Enter ? 1000 : 300;
    if (readEntry(m_numPoints->text(), v)) {
        const auto n = tables::RoundHalfEven(v);
        if (n >= 5 && n <= upper) {
            m_copy.NumPoints = static_cast<int>(n);
            m_numPoints->setText(QString::number(n));
            showXLabel();
            return;
        }
    }
    m_numPoints->setText(QString::number(m_copy.NumPoints));
}

// Rates from 0.5 to 10 s are accepted after narrowing to float. An accepted rate also goes to
// windowSampleTime, restarts the window's schedule from now and wakes the live loop.
void Form_Chart::txtSampleRate(Check how) {
    double v = 0;
    if (readEntry(m_sampleRate->text(), v)) {
        const auto rate = static_cast<float>(v);
        if (rate >= 0.5F && rate <= 10.0F) {
            m_copy.SampleTime = rate;
            m_main.windowSampleTime = m_copy.SampleTime;
            m_sampleRate->setText(tables::MaskFormat(m_copy.SampleTime, u"0.0"));
            due.setSampleTime(m_copy.SampleTime);
            due.restartAt(DueTime::Clock::now());
            emit scheduleChanged();
            showXLabel();
            return;
        }
    }
    // The second window shows a rejected rate with two decimals when the box is left.
    const bool twoDecimals = m_index == 1 && how == Check::Leave;
    m_sampleRate->setText(tables::MaskFormat(m_copy.SampleTime, twoDecimals ? u"0.00" : u"0.0"));
}

// Min must lie within plus or minus a million and may equal the Max box. Both boxes are read as
// text, so a Max typed but not yet checked counts too. Any failure restores the copy's ChartMin.
void Form_Chart::txtMin() {
    double v = 0;
    double other = 0;
    if (readEntry(m_min->text(), v) && readEntry(m_max->text(), other)) {
        const auto value = static_cast<float>(v);
        if (value >= -1000000.0F && value <= 1000000.0F && value <= static_cast<float>(other)) {
            m_copy.ChartMin = value;
            m_min->setText(tables::MaskFormat(value, u"0.0000"));
            return;
        }
    }
    m_min->setText(tables::MaskFormat(m_copy.ChartMin, u"0.0000"));
}

// Max must be strictly above the number in the Min box, while Min may equal Max.
void Form_Chart::txtMax(Check /*how*/) {
    double v = 0;
    double other = 0;
    if (readEntry(m_max->text(), v) && readEntry(m_min->text(), other)) {
        const auto value = static_cast<float>(v);
        if (value >= -1000000.0F && value <= 1000000.0F && value > static_cast<float>(other)) {
            m_copy.ChartMax = value;
            m_max->setText(tables::MaskFormat(value, u"0.0000"));
            return;
        }
    }
    m_max->setText(tables::MaskFormat(m_copy.ChartMax, u"0.0000"));
}

// Margins from 0 to 100 are previewed at once. With an oldest reading of 50 and a margin of 2, the
// rows widen by 50 * 2 / 200 = 0.5 each way, so readings from 48 to 52 show as 47.5 to 52.5.
// Without readings the range is left alone.
void Form_Chart::txtVerticalMargin(Check /*how*/) {
    double v = 0;
    if (readEntry(m_margin->text(), v)) {
        const auto margin = static_cast<float>(v);
        if (margin >= 0.0F && margin <= 100.0F) {
            m_copy.VerticalMargin = margin;
            m_margin->setText(tables::MaskFormat(margin, u"0.0"));
            if (const YRange preview = m_buffer.marginPreview(margin); hasReadings(preview)) {
                applyRange(preview);
            }
            return;
        }
    }
    m_margin->setText(tables::MaskFormat(m_copy.VerticalMargin, u"0.0"));
}

// Switching to % Scale re-centres the band on the oldest reading in the window's rows; the range
// itself changes with the next sample.
void Form_Chart::Option1_Click(int index) {
    m_copy.ScaleMode = index;
    applyScaleEnabling();
    if (index == PercentScale) {
        m_refValue = oldestReading(m_buffer.rows());
    }
}

void Form_Chart::applyScaleEnabling() {
    m_min->setEnabled(m_copy.ScaleMode == ManualSettings);
    m_max->setEnabled(m_copy.ScaleMode == ManualSettings);
    m_margin->setEnabled(m_copy.ScaleMode == PercentScale);
}

// activated fires even when the same entry is picked again; in that case the trend is kept.
void Form_Chart::cmbDataDisplayed_Click(int index) {
    if (index == m_copy.DataType) {
        return;
    }
    m_copy.DataType = index;
    m_buffer.reset(); // the next sample fills the trend with the new quantity
    // Gap counting restarts as well, so the time spent on the old quantity is not filled with gaps
    // for the new one.
    m_gaps.forget();
    m_chart->setRows(m_buffer.rows());
    m_chart->setTitleText(titleOf(index));
}

void Form_Chart::showXLabel() {
    m_xAxis->setText(timeAxisLabel(m_copy.NumPoints * m_copy.SampleTime, u"0.0"));
}

// ScaleMode is stored under the VerticalMarginFixed key, and float values as their shortest text
// that reads back the same.
void Form_Chart::Check_Save_Click() {
    // The main chart takes the window's accepted values, never a box's text read again: the
    // boxes show them in the user's number format. A Min typed without Enter is checked first,
    // so that what is saved is what the box shows.
    txtMin();
    QSettings store;
    ChartSettings& main = m_main.settings;
    const int i = m_index;
    main.NumPoints = m_copy.NumPoints;
    store.setValue(settingsKey("NumPoints", i), QString::number(main.NumPoints));

    main.SampleTime = m_copy.SampleTime;
    store.setValue(settingsKey("ChartSampleTime", i),
                   settingText(static_cast<float>(main.SampleTime)));
    if (i == 1) {
        // The second window restarts both schedules: both trends sample on the next tick.
        const auto now = DueTime::Clock::now();
        due.restartAt(now);
        m_main.due.restartAt(now);
        emit scheduleChanged();
    }
    // In both windows, the main chart's schedule takes the saved rate.
    m_main.due.setSampleTime(main.SampleTime);

    main.VerticalMargin = m_copy.VerticalMargin;
    store.setValue(settingsKey("VerticalMargin", i), settingText(main.VerticalMargin));
    main.ScaleMode = m_copy.ScaleMode;
    store.setValue(settingsKey("VerticalMarginFixed", i), QString::number(main.ScaleMode));
    main.ChartMin = m_copy.ChartMin;
    store.setValue(settingsKey("ChartMin", i), settingText(main.ChartMin));
    main.ChartMax = m_copy.ChartMax;
    store.setValue(settingsKey("ChartMax", i), settingText(main.ChartMax));

    m_main.setXLabel(timeAxisLabel(main.NumPoints * main.SampleTime, u"0.0"));

    // A changed quantity clears the main chart and is stored; an unchanged one is not written
    // again.
    const int selected = m_dataDisplayed->currentIndex();
    const bool newQuantity = selected != main.DataType;
    if (newQuantity) {
        m_main.reset();
        store.setValue(settingsKey("DataType", i), QString::number(selected));
        main.DataType = selected;
    }
    m_main.showTitle();
    // The window's rows replace the main chart's in every case, including straight after the
    // reset.
    m_main.setRows(m_buffer.rows());
    if (newQuantity && !m_buffer.fresh()) {
        // The rows show the new quantity: its % Scale band is centred on the oldest of them,
        // as the window's is. A fresh chart's first sample sets it.
        m_main.setRefValue(oldestReading(m_buffer.rows()));
    }
}

} // namespace charts
