// The configuration window's editors and file functions without the window: the mix row
// editor, the scaling of the mix, saving, comparing and restoring, each run as a conversation
// against the software meter.

#include "../shell/MeterFixture.h"

#include "config/ConfigFileRuns.h"
#include "config/ConfigTransfer.h"
#include "config/GasMixEdits.h"
#include "config/MeterConfig.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <optional>

using app::PromptRequest;

class ConfigRunsTest : public QObject {
    Q_OBJECT
private slots:
    void percentTypedIsWrittenAndReadBack();
    void percentNotANumberOrCancelledSendsNothing();
    void percentWriteUnanswered();
    void normalisedMixNamesTheUnansweredWrites();
    void saveThenCompareAndRestore();
};

namespace {

// A started program whose live loop stands aside, a firmware-5 meter in mix mode.
struct Runs {
    Runs() {
        f.meter.setValue(23, "KR420 V5.02");
        f.meter.setValue(28, "250");
    }

    bool open() {
        if (!f.startUp()) {
            return false;
        }
        f.state.ConfigActive = true; // as under the configuration window: no live reads
        return f.settle();
    }

    // Runs `work` as the window does, off the user-interface thread, and waits for its result.
    template <typename Work> auto run(Work work) -> std::optional<decltype(work())> {
        std::optional<decltype(work())> result;
        f.conversations.run(&context, std::move(work),
                            [&result](const decltype(work())& r) { result = r; });
        (void)QTest::qWaitFor([&result] { return result.has_value(); }, 20000);
        return result;
    }

    [[nodiscard]] QStringList writes() const {
        return f.meter.requests().filter(QRegularExpression("^S "));
    }
    [[nodiscard]] PromptRequest lastAsked() const { return f.prompt.asked().back(); }

    MeterFixture f;
    QObject context;
};

} // namespace

void ConfigRunsTest::percentTypedIsWrittenAndReadBack() {
    Runs r;
    r.f.meter.setValue(222, "5"); // the meter's largest component count
    QVERIFY(r.open());
    r.f.meter.clearLog();
    r.f.prompt.push({true, QStringLiteral("12.5")});
    const auto e = r.run([&link = r.f.link, &prompt = r.f.prompt] {
        return config::editMixPercent(link, prompt, 497);
    });
    QVERIFY(e);
    QVERIFY(e->written);
    QVERIFY(e->writeAnswered);
    QVERIFY(e->value.read());
    QCOMPARE(e->value.value, 12.5);
    QCOMPARE(e->limit, std::optional<long long>(5));
    QCOMPARE(r.lastAsked().text, QString("Enter Gas Percent"));
    QCOMPARE(r.lastAsked().title, QString("KR420 View"));
    const QStringList sent = r.f.meter.requests();
    QCOMPARE(r.writes(), QStringList{"S 497 12.500000"});
    QVERIFY(sent.indexOf("R 497") > sent.indexOf("S 497 12.500000"));
    QCOMPARE(r.f.meter.value(497), QString("12.500000"));
}

void ConfigRunsTest::percentNotANumberOrCancelledSendsNothing() {
    Runs r;
    QVERIFY(r.open());
    r.f.meter.clearLog();
    const auto work = [&link = r.f.link, &prompt = r.f.prompt] {
        return config::editMixPercent(link, prompt, 496);
    };
    // A text that is not a number is refused in a warning.
    r.f.prompt.push({true, QStringLiteral("12,5%")});
    auto e = r.run(work);
    QVERIFY(e);
    QVERIFY(!e->written);
    QCOMPARE(r.lastAsked().icon, app::PromptIcon::Warning);
    // Cancel, and OK on an empty box, end it without a word.
    for (const app::PromptAnswer& answer :
         {app::PromptAnswer{false, QStringLiteral("5")}, app::PromptAnswer{true, QString()}}) {
        r.f.prompt.clear();
        r.f.prompt.push(answer);
        e = r.run(work);
        QVERIFY(e);
        QVERIFY(!e->written);
        QCOMPARE(r.f.prompt.asked().size(), size_t{1}); // the input box only
    }
    QCOMPARE(r.f.meter.requests(), QStringList());
}

void ConfigRunsTest::percentWriteUnanswered() {
    Runs r;
    r.f.meter.setValue(496, "40");
    r.f.meter.setWriteUnanswered(496, true);
    QVERIFY(r.open());
    r.f.prompt.push({true, QStringLiteral("60")});
    const auto e = r.run([&link = r.f.link, &prompt = r.f.prompt] {
        return config::editMixPercent(link, prompt, 496);
    });
    QVERIFY(e);
    // Sent, not answered: the row as read back is what the meter still holds.
    QVERIFY(e->written);
    QVERIFY(!e->writeAnswered);
    QVERIFY(e->value.read());
    QCOMPARE(e->value.value, 40.0);
    QCOMPARE(r.f.meter.value(496), QString("40"));
}

void ConfigRunsTest::normalisedMixNamesTheUnansweredWrites() {
    Runs r;
    r.f.meter.setWriteUnanswered(498, true);
    QVERIFY(r.open());
    config::MixValues mix{};
    mix.at(0) = 40;
    mix.at(2) = 40;
    const config::MixNormalisation plan = config::planNormalisation(
        mix, {true, true, true, true, true, true, true, true, true, true, true, true});
    QVERIFY(plan.refusal.isEmpty());
    r.f.meter.clearLog();
    const auto unanswered = r.run([&link = r.f.link, &prompt = r.f.prompt, &plan] {
        return config::writeNormalisedMix(link, prompt, 496, plan.scaled);
    });
    QVERIFY(unanswered);
    QCOMPARE(*unanswered, QStringList{"Nitrogen"});
    QStringList sent = r.writes();
    sent.removeDuplicates();   // the link tries an unanswered write again
    QCOMPARE(sent.size(), 11); // every row but the hidden one
    QVERIFY(sent.filter("S 505").isEmpty());
    QVERIFY(r.writes().contains("S 496 50.000000"));
    QCOMPARE(r.f.meter.value(496), QString("50.000000"));
    QVERIFY(r.lastAsked().text.startsWith("The meter did not answer the write of Nitrogen."));
    QCOMPARE(r.lastAsked().icon, app::PromptIcon::Warning);
}

void ConfigRunsTest::saveThenCompareAndRestore() {
    Runs r;
    QVERIFY(r.open());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString name = dir.filePath("meter.json");
    auto& params = r.f.params;
    auto& prompt = r.f.prompt;

    // Saved: the file holds the meter, and the box says where.
    prompt.push({true, name});
    auto saved = r.run([&] { return config::saveConfiguration(params, prompt, "preset.json"); });
    QVERIFY(saved && *saved);
    QCOMPARE(prompt.asked().front().kind, PromptRequest::Kind::SaveFile);
    QCOMPARE(prompt.asked().front().defaultText, QString("preset.json"));
    QCOMPARE(r.lastAsked().text, "The meter's configuration is saved in " + name);
    // A file that cannot be written is said so.
    prompt.push({true, dir.filePath("no/such/folder/meter.json")});
    saved = r.run([&] { return config::saveConfiguration(params, prompt, {}); });
    QVERIFY(saved && !*saved);
    QVERIFY(r.lastAsked().text.startsWith("The configuration could not be saved to "));

    // The saved file opens for a restore with the meter as it is now.
    r.f.meter.clearLog();
    prompt.push({true, name});
    auto opened = r.run([&] { return config::openConfiguration(params, prompt, {}, true); });
    QVERIFY(opened && *opened);
    QCOMPARE((*opened)->name, name);
    QCOMPARE((*opened)->file.serial, (*opened)->meter.serial);
    QVERIFY(config::restorePlan((*opened)->file, (*opened)->meter).empty());
    QCOMPARE(r.writes(), QStringList());

    // Another model's file is compared, but not restored.
    QString error;
    std::optional<config::MeterConfig> other = config::readConfigFile(name, error);
    QVERIFY(other);
    other->model = QStringLiteral("KR400");
    const QString otherName = dir.filePath("other.json");
    QVERIFY(config::writeConfigFile(otherName, *other));
    prompt.push({true, otherName});
    opened = r.run([&] { return config::openConfiguration(params, prompt, {}, false); });
    QVERIFY(opened && *opened);
    prompt.push({true, otherName});
    opened = r.run([&] { return config::openConfiguration(params, prompt, {}, true); });
    QVERIFY(opened && !*opened);
    QVERIFY(r.lastAsked().text.endsWith("\rNothing was written to the meter."));
    QCOMPARE(r.lastAsked().icon, app::PromptIcon::Error);
    // Cancelled: nothing is read.
    r.f.meter.clearLog();
    prompt.push({false, {}});
    opened = r.run([&] { return config::openConfiguration(params, prompt, {}, true); });
    QVERIFY(opened && !*opened);
    QCOMPARE(r.f.meter.requests(), QStringList());
    QCOMPARE(r.writes(), QStringList());
}

QTEST_MAIN(ConfigRunsTest)
#include "ConfigRunsTest.moc"
