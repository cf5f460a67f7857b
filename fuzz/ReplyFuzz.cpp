// Fuzz target: everything that reads what the meter sends. The input is the bytes the link
// received; it goes through receive assembly, checksum and echo checks, the value field, the
// number rules and masks, the alarm word and the texts the windows take from replies.

#include "app/Alarms.h"
#include "app/AppInfo.h"
#include "link/ParameterAccess.h"
#include "link/Protocol.h"
#include "tables/FileHelpers.h"
#include "tables/NumberFormat.h"
#include "validation/ValidationLog.h"
#include "validation/ZTest.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Every parser below gets the same arbitrary bytes. Results are discarded; only their handling
    // of the input is exercised.
    const QByteArray received(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    (void)meterlink::isReplyComplete(received, false);
    (void)meterlink::isReplyComplete(received, true);
    (void)meterlink::VerifyChecksum(received);
    (void)meterlink::ComputeChecksum(received);
    (void)meterlink::requestParameter(received);
    (void)meterlink::traceText(received);
    // CutAtCR changes its argument, so it works on a copy. The untouched bytes are still needed
    // for fromWindows1252 below.
    QByteArray line = received;
    meterlink::CutAtCR(line);
    // The cut line is matched against fixed read and set requests, including a two-digit read.
    for (const char* request : {"R 059\r", "R 000\r", "S 024 5093\r", "R 106\r", "R 23\r"}) {
        (void)meterlink::replyMatches(request, line);
    }

    // Latin-1 maps each byte to one character, so every input yields a text.
    const QString text = QString::fromLatin1(line);
    const QString value = meterlink::valueField(text);
    // The leading number of the value field feeds every number formatter below.
    const double v = tables::LeadingNumber(value);
    (void)tables::LeadingInteger(value);
    // The masks vary the decimals and leading zeros the formatter must produce for the same value.
    for (const char16_t* mask : {u"0", u"0.#", u"0.##", u"0.###", u"0.####", u"#.0", u"000",
                                 u"0.00", u"0.00000", u"0.######", u"0.#########"}) {
        (void)tables::MaskFormat(v, mask, QStringLiteral("."));
    }
    (void)tables::MaskFormat(v, tables::displayValueMask(v), QStringLiteral(","));
    (void)tables::MagnitudeFormat(v, QStringLiteral("."));
    (void)tables::NumberText(v);

    (void)app::decodeAlarms(true, text, app::AlarmWording::MainWindow, 4);
    (void)app::decodeAlarms(true, text, app::AlarmWording::ConfigWindow, 12);
    (void)app::Get_Firmware_Version_Number(text.mid(5));

    double number = 0;
    (void)validation::replyNumber(text, number);
    (void)validation::temperatureText(text, text);
    (void)meterlink::digitAt(text, 7);
    (void)meterlink::digitAt(text, 6);
    (void)validation::viewerLine(validation::unscramble(validation::fromWindows1252(received)));
    (void)validation::toWindows1252(validation::scramble(text));
    (void)tables::GetTabField(text, static_cast<int>(size % 12));
    return 0;
}
