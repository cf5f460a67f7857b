// A software KR420 on a pseudo-terminal: prints its device path and answers until stopped.

#include "VirtualMeter.h"

#include "app/AccessSettings.h"
#include "app/SettingsName.h"

#include <QCoreApplication>
#include <QTextStream>

#include <csignal>
#include <pthread.h>

int main(int argc, char** argv) {
    // Block the stop signals before the meter's thread starts, so only sigwait sees them.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    QCoreApplication app(argc, argv);
    app::useSettingsName(); // the meter's passwords are the program's access settings
    const app::AccessSettings access = app::AccessSettings::load();
    virtualmeter::VirtualMeter meter({access.factoryPassword, access.level1Password});
    if (!meter.start()) {
        QTextStream(stderr) << "kr420-virtualmeter: cannot create a pseudo-terminal\n";
        return 1;
    }
    // --paced: answer with the timing of a 115200-baud line.
    const QStringList args = QCoreApplication::arguments();
    meter.setPaced(args.contains(QStringLiteral("--paced")));
    // --ztest-seconds N: the length of the meter's Z-Test countdown.
    const auto zTest = args.indexOf(QStringLiteral("--ztest-seconds"));
    if (zTest > 0 && zTest + 1 < args.size()) {
        meter.setZTest(args.at(zTest + 1).toInt(), QStringLiteral("0.42"));
    }
    QTextStream(stdout) << meter.devicePath() << Qt::endl;
    int received = 0;
    sigwait(&stop, &received);
    return 0;
}
