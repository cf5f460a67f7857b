// Trend charts: one sample on all four charts (both main charts and both chart windows) at
// N = 10, 100 and 1000 points, with and without the redraw; then the running program's CPU use
// with both chart windows open at N = 1000 and 0.5 s against the paced software meter, which
// runs as a separate process so its work is not counted as the program's.

#include "app/AppState.h"
#include "app/Conversation.h"
#include "app/Prompt.h"
#include "app/SettingsName.h"
#include "charts/Form_Chart.h"
#include "charts/MainChart.h"
#include "charts/TrendChart.h"
#include "link/ParameterAccess.h"
#include "link/SerialLink.h"
#include "shell/Form_com_select.h"
#include "shell/Form_main.h"
#include "shell/Program.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTextStream>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <vector>

namespace {

// Returns this process's user plus system CPU time in seconds. For example, utime 1 s 600000 us
// and stime 0 s 500000 us give 1 + 1.1 = 2.1 s.
double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Blocks until the signal arrives or ms milliseconds pass. A timeout is not reported, and the
// caller carries on either way.
void waitFor(QObject* sender, const char* signal, int ms) {
    QSignalSpy spy(sender, signal);
    spy.wait(ms);
}

// Only a release of Return is delivered, synchronously through sendEvent, so whatever the window
// does on that release has already run when this returns.
void typeAndEnter(QLineEdit* box, const QString& text) {
    box->setText(text);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(box, &release);
}

// Both times are in milliseconds and are medians over the timed runs. withPaint is measured from
// the same start, so it includes the update time.
struct TickTimes {
    double update = 0; // ms, median
    double withPaint = 0;
};

// Median time of one sample on all four charts, at `n` points. A noisy reading (like a steady
// flow) moves the Auto range only now and then; a rising one moves it on every sample.
TickTimes measureTick(int n, bool rising) {
    QWidget host;
    host.resize(1200, 300);
    // The main charts are owned here, and the two windows are deleted by hand before returning.
    // The views and labels belong to host.
    std::array<std::unique_ptr<charts::MainChart>, 2> mains;
    std::array<charts::Form_Chart*, 2> windows{};
    std::vector<charts::TrendChart*> views;
    QSettings store;
    for (int i = 0; i < 2; ++i) {
        auto* view = new charts::TrendChart(&host);
        view->setGeometry(i * 600, 0, 440, 225);
        auto* label = new QLabel(&host);
        mains.at(i) = std::make_unique<charts::MainChart>(i, view, label);
        mains.at(i)->initMainCharts(store);
        // NumPoints is set after initMainCharts, so n replaces whatever value it loaded from the
        // store.
        mains.at(i)->settings.NumPoints = n;
        views.push_back(view);
    }
    host.show();
    for (int i = 0; i < 2; ++i) {
        windows.at(i) = new charts::Form_Chart(*mains.at(i));
        windows.at(i)->initChart();
        windows.at(i)->show();
        // The windows get n through their point-count box, as a user would enter it.
        typeAndEnter(windows.at(i)->findChild<QLineEdit*>(QStringLiteral("txtNumPoints")),
                     QString::number(n));
        // views ends with four entries: two main-chart views, then the two windows' charts.
        views.push_back(windows.at(i)->chart());
    }
    QApplication::processEvents();

    double v = 125;
    unsigned noise = 12345;
    const auto sampleAll = [&] {
        if (rising) {
            // A rising reading climbs 0.37 per sample, so at n = 1000 the n + 3 filling samples
            // alone take it from 125 to about 496.
            v += 0.37;
        } else {
            // A linear congruential step whose unsigned arithmetic wraps modulo 2^32. (noise >>
            // 16) % 1000 lies in 0..999, so v stays in 124.5..125.499.
            noise = noise * 1103515245U + 12345U;
            v = 125.0 + static_cast<double>((noise >> 16) % 1000) / 1000.0 - 0.5;
        }
        for (auto& main : mains) {
            main->UpdateMainChart(v);
        }
        for (auto* window : windows) {
            window->UpdateChart(v);
        }
    };
    // Each of the n + 3 filling samples is followed by a repaint, so every chart holds n points
    // and has drawn before timing starts.
    for (int i = 0; i < n + 3; ++i) { // fill every point and warm up
        sampleAll();
        for (auto* view : views) {
            // repaint draws at once, unlike update, so the drawing falls inside the measured
            // interval.
            view->viewport()->repaint();
        }
    }
    constexpr int kRuns = 40;
    std::vector<double> update;
    std::vector<double> painted;
    for (int run = 0; run < kRuns; ++run) {
        const auto start = std::chrono::steady_clock::now();
        sampleAll();
        const auto updated = std::chrono::steady_clock::now();
        for (auto* view : views) {
            view->viewport()->repaint();
        }
        const auto done = std::chrono::steady_clock::now();
        // update times only the samples going into the four charts. painted also covers the
        // synchronous redraw of the four viewports.
        update.push_back(std::chrono::duration<double, std::milli>(updated - start).count());
        painted.push_back(std::chrono::duration<double, std::milli>(done - start).count());
    }
    // The windows were built from the main charts, so they are deleted here while the mains still
    // exist.
    for (auto* window : windows) {
        delete window;
    }
    std::sort(update.begin(), update.end());
    std::sort(painted.begin(), painted.end());
    // With 40 sorted values, index 20 is the upper of the two middle values.
    return {update.at(update.size() / 2), painted.at(painted.size() / 2)};
}

} // namespace

int main(int argc, char** argv) {
    // offscreen is used only when no platform is set, so a platform given in the environment takes
    // precedence.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    app::useSettingsName(QStringLiteral("KR420-View-bench"));
    // The store under this name starts empty and is cleared again before main returns.
    QSettings().clear();
    // The CPU window is in seconds, taken from the first argument, defaulting to 30.
    const int cpuWindow = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 30;
    QTextStream out(stdout);

    // Six measurements in all: two reading kinds times three sizes.
    for (const bool rising : {false, true}) {
        out << "One sample on all four charts (median of 40), "
            << (rising ? "a rising reading (the Y range moves every sample)"
                       : "a noisy steady reading")
            << ":\n";
        for (const int n : {10, 100, 1000}) {
            const TickTimes t = measureTick(n, rising);
            out << "  N = " << qSetFieldWidth(4) << n << qSetFieldWidth(0)
                << ": the tick (samples, series, ranges) " << QString::number(t.update, 'f', 3)
                << " ms; with the redraw at the next paint " << QString::number(t.withPaint, 'f', 3)
                << " ms";
            // Only the noisy reading at N = 1000 is checked against a target.
            if (n == 1000 && !rising) {
                out << (t.update <= 2.0 ? "  (target <= 2 ms: met)"
                                        : "  (target <= 2 ms: NOT met)");
            }
            out << Qt::endl;
        }
    }

    QProcess meterProcess;
    // getrusage with RUSAGE_SELF counts only this process, so the meter's work stays out of the
    // CPU figure.
    meterProcess.start(QApplication::applicationDirPath() +
                           QStringLiteral("/../virtualmeter/kr420-virtualmeter"),
                       {QStringLiteral("--paced")});
    // Waits up to 5 s for the meter's first output. Its first line is taken as the device path.
    if (!meterProcess.waitForReadyRead(5000)) {
        QTextStream(stderr) << "cannot start kr420-virtualmeter\n";
        return 1;
    }
    const QString device = QString::fromLocal8Bit(meterProcess.readLine()).trimmed();
    {
        QSettings store;
        for (int i = 0; i < 2; ++i) {
            store.setValue(QStringLiteral("Chart Settings/NumPoints%1").arg(i), "1000");
            store.setValue(QStringLiteral("Chart Settings/ChartSampleTime%1").arg(i), "0.5");
        }
    }

    app::ScriptedPrompt prompt;
    // The catalog offers one port, number 1, mapped to the meter's device.
    shell::Program program(prompt, app::AccessSettings::load(),
                           meterlink::PortCatalog::fromMap({{1, device}}), 1);
    {
        shell::Form_main& main = program.openMain();
        main.start();
        // The port probe is awaited for up to 5 s, then OK is clicked whether or not it finished.
        waitFor(main.portWindow(), SIGNAL(probeFinished(int)), 5000);
        main.portWindow()->findChild<QPushButton*>(QStringLiteral("Check_Ok"))->click();
        waitFor(&main, SIGNAL(startupFinished()), 10000);
        main.Check_chart_Click();
        for (int i = 0; i < 2; ++i) {
            auto* window = main.chartWindow(i);
            typeAndEnter(window->findChild<QLineEdit*>(QStringLiteral("txtNumPoints")), "1000");
            typeAndEnter(window->findChild<QLineEdit*>(QStringLiteral("txtSampleRate")), "0.5");
        }
        // Up to six refreshes, 3 s each, are awaited so that startup and the first refreshes fall
        // outside the CPU window.
        for (int i = 0; i < 6; ++i) {
            waitFor(&main, SIGNAL(refreshFinished()), 3000);
        }
        const double cpuBefore = cpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        // The single-shot timer ends exec after cpuWindow seconds. Meanwhile the event loop drives
        // live readings and the charts.
        QTimer::singleShot(std::chrono::seconds(cpuWindow), &app, [] { QApplication::exit(0); });
        QApplication::exec();
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // CPU use as a percentage of one core: 0.6 s of CPU over 30 s of wall time gives 2 %.
        const double cpu = (cpuSeconds() - cpuBefore) / wall * 100.0;
        out << "CPU use over " << QString::number(wall, 'f', 1)
            << " s, live readings and four charts of 1000 points at 0.5 s: "
            << QString::number(cpu, 'f', 2) << " % of one core"
            << (cpu <= 3.0 ? "  (target <= 3 %: met)" : "  (target <= 3 %: NOT met)") << Qt::endl;
        // Each chart's row count is printed beside the CPU figure.
        out << "  points: main " << main.mainChart(0).rows().size() << " and "
            << main.mainChart(1).rows().size() << ", windows " << main.chartWindow(0)->rows().size()
            << " and " << main.chartWindow(1)->rows().size() << Qt::endl;
        // shutdown runs while main, a reference into program, is still in scope, and before the
        // meter process is stopped.
        program.shutdown();
    }
    meterProcess.terminate();
    meterProcess.waitForFinished(2000);
    QSettings().clear();
    // Always returns 0, whichever targets were missed.
    return 0;
}
