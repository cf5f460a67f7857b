#include "link/PortCatalog.h"
#include "link/PortIdentity.h"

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

// Where a lost port is opened again, for the port lists a re-plug or a hub reset leaves. The
// wrong adapter is never chosen: an old name with another adapter behind it is not reopened,
// and an identity that more than one adapter has (clones, a chip with a fixed serial number)
// is never followed.
TEST(Reopen, TheLostPortOrNothing) {
    const PortIdentity meterAdapter{0x0403, 0x6001, QStringLiteral("A50285BI")};
    const PortIdentity twin{0x1a86, 0x7523, QStringLiteral("0001")};
    const PortIdentity other{0x067b, 0x2303, QStringLiteral("PL-77")};
    const QString usb0 = QStringLiteral("/dev/ttyUSB0");
    const QString usb1 = QStringLiteral("/dev/ttyUSB1");
    const QString usb2 = QStringLiteral("/dev/ttyUSB2");
    struct Case {
        const char* name;
        LostPort lost;
        bool oldNamePresent;
        std::vector<SystemPort> ports;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"same name, same identity",
         {usb0, meterAdapter, true},
         true,
         {{usb0, meterAdapter}},
         usb0},
        {"same name, another adapter behind it",
         {usb0, meterAdapter, true},
         true,
         {{usb0, other}},
         std::nullopt},
        {"same name, an adapter with an identity where there was none",
         {usb0, {}, false},
         true,
         {{usb0, other}},
         std::nullopt},
        {"same name, neither has an identity", {usb0, {}, false}, true, {{usb0, {}}}, usb0},
        {"unique identity back under another name",
         {usb0, meterAdapter, true},
         false,
         {{usb1, meterAdapter}, {usb2, other}},
         usb1},
        {"unique identity back under another name while a new adapter holds the old one",
         {usb0, meterAdapter, true},
         true,
         {{usb0, other}, {usb1, meterAdapter}},
         usb1},
        {"unique then, shared now",
         {usb0, meterAdapter, true},
         false,
         {{usb1, meterAdapter}, {usb2, meterAdapter}},
         std::nullopt},
        // The twin stays plugged in while the meter's adapter is pulled: alone with the identity
        // now, but it was never unique.
        {"shared identity, the twin left alone",
         {usb0, twin, false},
         false,
         {{usb1, twin}},
         std::nullopt},
        // The same name and the same identity: nothing in the port list tells the twin apart;
        // the meter's serial number, read before anything else, does.
        {"shared identity, the old name taken by the twin",
         {usb0, twin, false},
         true,
         {{usb0, twin}},
         usb0},
        {"no identity, back under another name",
         {usb0, {}, false},
         false,
         {{usb1, {}}},
         std::nullopt},
        {"not back yet", {usb0, meterAdapter, true}, false, {{usb2, other}}, std::nullopt},
        {"old name listed before it can be opened",
         {usb0, meterAdapter, true},
         false,
         {{usb0, meterAdapter}},
         std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(reopenTarget(c.lost, c.oldNamePresent, c.ports), c.expected) << c.name;
    }
    // Unique when the port was opened: the one port with that identity.
    EXPECT_TRUE(identityUnique(meterAdapter, {{usb0, meterAdapter}, {usb1, other}}));
    EXPECT_FALSE(identityUnique(twin, {{usb0, twin}, {usb1, twin}}));
    EXPECT_FALSE(identityUnique({}, {{usb0, {}}}));
}
