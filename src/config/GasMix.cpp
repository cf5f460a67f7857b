/*
 * Maps the meter's gas codes to gas list positions, picks the first mix parameter by firmware, and
 * checks, scales and formats a twelve-row gas mix. checkMix and normaliseMix both round through
 * roundHalfEven, which first passes each value through a 15-significant-digit text form. checkMix
 * judges the total and the count of nonzero rows. normaliseMix rescales the shown rows towards 100
 * minus the hidden row.
 */
#include "config/GasMix.h"

#include "tables/NumberFormat.h"

#include <cmath>

namespace config {

namespace {

// Rounds to `decimals` places, halves to the even neighbour. The value is first put into its
// shortest decimal form so that 2.675 rounds as the 2.675 a person reads, not as the binary
// number just below it.
double roundHalfEven(double value, int decimals) {
    const double scaled = QString::number(value, 'g', 15).toDouble() * std::pow(10.0, decimals);
    const double shortest = QString::number(scaled, 'g', 15).toDouble();
    return static_cast<double>(tables::RoundHalfEven(shortest)) / std::pow(10.0, decimals);
}

} // namespace

int gasListIndex(long long code) {
    // Code 12 has no entry of its own in kGasList and is shown as the Gas Mix entry, like 9 and
    // 250.
    if (isMixMode(code) || code == 12) {
        return kGasMixIndex;
    }
    // The first nine list entries carry codes 0 to 8 in order, so for these the code is the
    // position.
    if (code >= 0 && code <= 8) {
        return static_cast<int>(code);
    }
    // Codes 10, 11 and 13 follow at positions 9 to 11. Any other code, negative ones included, has
    // no entry.
    switch (code) {
    case 10:
        return 9;
    case 11:
        return 10;
    case 13:
        return 11;
    default:
        return -1;
    }
}

bool isMixMode(long long code) {
    return code == 9 || code == 250;
}

int mixBase(double firmwareVersion) {
    return firmwareVersion >= 5 ? 496 : 184;
}

MixCheck checkMix(const MixValues& values, long long limit) {
    double sum = 0;
    int count = 0;
    for (const double v : values) {
        sum += v;
        count += v > 0 ? 1 : 0;
    }
    sum = roundHalfEven(sum, 2);
    // Both bounds are exclusive on the rounded sum: 99.99 or 100.01 is wrong, and only a total
    // that rounds to 100.00 passes. A total of 100 with more positive rows than `limit` is also
    // wrong, and shows "TOTAL    100%".
    if (sum <= 99.99 || sum >= 100.01 || count > limit) {
        // Plain decimal notation without trailing zeros: 99.5, 99.99, 0.
        QString text = QString::number(sum, 'f', 2);
        // The loop stops at the point, so zeros before it survive: "100.00" becomes "100." and
        // then "100", and "0.00" becomes "0".
        while (text.endsWith(u'0')) {
            text.chop(1);
        }
        if (text.endsWith(u'.')) {
            text.chop(1);
        }
        return {true, QStringLiteral("TOTAL    ") + text + u'%'};
    }
    return {false, QStringLiteral("TOTAL    100%")};
}

MixValues normaliseMix(MixValues values) {
    const auto hidden = static_cast<float>(values.at(kHiddenMixRow));
    const float target = 100.0F - hidden;
    // A hidden row of 100 or more leaves no target, and the rows come back unchanged.
    for (int pass = 0; pass < 10 && target > 0.0F; ++pass) {
        float sum = 0;
        for (int i = 0; i < kMixRows; ++i) {
            if (i != kHiddenMixRow) {
                sum += static_cast<float>(values.at(static_cast<size_t>(i)));
            }
        }
        // An all-zero set of shown rows stops here before the division. Example: hidden 5 and
        // shown sum 90 give target 95 and a factor of about 1.0556.
        if ((sum > target - 0.01F && sum < target + 0.01F) || sum == 0.0F) {
            break;
        }
        const float factor = target / sum;
        for (int i = 0; i < kMixRows; ++i) {
            if (i != kHiddenMixRow) {
                double& v = values.at(static_cast<size_t>(i));
                // The product is taken in float and then rounded to six decimals, so one pass can
                // land just outside the 0.01 band; the next pass corrects it.
                v = roundHalfEven(static_cast<double>(static_cast<float>(v) * factor), 6);
            }
        }
    }
    return values;
}

QStringList unansweredComponents(const MixAnswered& answered) {
    QStringList names;
    for (size_t i = 0; i < answered.size(); ++i) {
        if (!answered.at(i)) {
            // kMixCaptions has the same row order as `answered`, so index i names the row's
            // component.
            names << QLatin1String(kMixCaptions.at(i));
        }
    }
    return names;
}

QString percentText(double value) {
    return tables::MaskFormat(value, u"0.000000", QStringLiteral("."));
}

} // namespace config
