#include "link/PortCatalog.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

using namespace meterlink;

TEST(Probe, RememberedPortFirstThenFromOne) {
    std::vector<int> tried;
    const int found = ProbeMeterPort(5, 5, [&](int port) {
        tried.push_back(port);
        return port == 3;
    });
    EXPECT_EQ(found, 3);
    EXPECT_EQ(tried, (std::vector<int>{5, 1, 2, 3}));
}

TEST(Probe, RememberedPortIsTriedAgainInItsTurn) {
    std::vector<int> tried;
    const int found = ProbeMeterPort(2, 2, [&](int port) {
        tried.push_back(port);
        return port == 4 && tried.size() > 3;
    });
    EXPECT_EQ(found, 4);
    EXPECT_EQ(tried, (std::vector<int>{2, 1, 2, 3, 4}));
}

TEST(Probe, NothingFoundAfterPort255) {
    int count = 0;
    int last = 0;
    EXPECT_EQ(ProbeMeterPort(256, 256,
                             [&](int port) {
                                 ++count;
                                 last = port;
                                 return false;
                             }),
              0);
    EXPECT_EQ(count, 255); // 256 was not a remembered port, so the search starts at 1
    EXPECT_EQ(last, 255);
}

TEST(PortCatalog, SessionDevicesTakeFreeNumbersAndLabelsNameTheDevice) {
    QTemporaryDir dir;
    QSettings settings(dir.filePath("s.ini"), QSettings::IniFormat);
    settings.setValue("Port Map/COM1", "/dev/ttyGone0"); // remembered, not present now
    const auto catalog = PortCatalog::discover(settings, {"/tmp/x/ttyKR420"});
    EXPECT_EQ(catalog.numberOf("/tmp/x/ttyKR420"), 2); // 1 stays reserved for its device
    EXPECT_EQ(catalog.device(2), "/tmp/x/ttyKR420");
    EXPECT_EQ(catalog.label(2), "COM2  (ttyKR420)");
    EXPECT_EQ(catalog.label(7), "COM7");
    // Session devices are not remembered.
    EXPECT_FALSE(settings.contains("Port Map/COM2"));
}
