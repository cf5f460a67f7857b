// What a new reading costs the UI thread in one of the main window's reading boxes: the text
// set and the box painted into the window's backing store, with the frame the style draws each
// time and with the frame drawn once. Thread CPU time, the two kinds taken in turn in blocks so
// that a busy machine weighs on both alike.
//
//   bench_reading_box [rounds, default 20]

#include "ui/FrameCache.h"
#include "ui/Repaints.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTextStream>

#include <time.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

double threadCpuMicros() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// Three boxes as the main window makes them: read-only, centred, 13.5 pt, own background.
struct Boxes {
    explicit Boxes(bool frameOnce) {
        window.resize(560, 80);
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            auto* box = new QLineEdit(QStringLiteral("----"), &window);
            box->setReadOnly(true);
            box->setAlignment(Qt::AlignCenter);
            QFont font = box->font();
            font.setPointSizeF(13.5);
            box->setFont(font);
            box->setGeometry(10 + static_cast<int>(i) * 180, 10, 169, 40);
            ui::paintsItsOwnBackground(box);
            if (frameOnce) {
                ui::drawsItsFrameOnce(box);
            }
            boxes.at(i) = box;
        }
        window.show();
    }
    // CPU microseconds for each new reading shown, over `count` refreshes of the three boxes.
    double showReadings(int count, int& serial) {
        const double start = threadCpuMicros();
        for (int n = 0; n < count; ++n, ++serial) {
            for (QLineEdit* box : boxes) {
                box->setText(QString::number(1500.0 + serial * 0.37, 'f', 2) +
                             QStringLiteral("  SCFM"));
                box->repaint();
            }
        }
        return (threadCpuMicros() - start) / (count * static_cast<double>(boxes.size()));
    }

    QWidget window;
    std::array<QLineEdit*, 3> boxes{};
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 20;
    QTextStream out(stdout);

    Boxes styled(false);
    Boxes cached(true);
    if (!QTest::qWaitForWindowExposed(&styled.window) ||
        !QTest::qWaitForWindowExposed(&cached.window)) {
        return 1;
    }
    int serial = 0;
    (void)styled.showReadings(50, serial); // warm-up: fonts, glyphs, the first picture
    (void)cached.showReadings(50, serial);
    constexpr int kBlock = 200;
    std::vector<double> withStyle;
    std::vector<double> withPicture;
    for (int round = 0; round < rounds; ++round) {
        withStyle.push_back(styled.showReadings(kBlock, serial));
        withPicture.push_back(cached.showReadings(kBlock, serial));
    }
    const double a = median(withStyle);
    const double b = median(withPicture);
    out << "A new reading in a reading box (set and painted), CPU of the UI thread, median of "
        << rounds << " blocks of " << kBlock * 3 << ":\n"
        << "  frame drawn by the style each time  " << QString::number(a, 'f', 1) << " us\n"
        << "  frame drawn once                    " << QString::number(b, 'f', 1) << " us  ("
        << QString::number(100.0 * (a - b) / a, 'f', 0) << " % less)\n"
        << "  at six new readings a second: " << QString::number(6 * a / 1e4, 'f', 4) << " % and "
        << QString::number(6 * b / 1e4, 'f', 4) << " % of one core" << Qt::endl;
    return 0;
}
