#pragma once

// The user's regional settings for one test, put back when it ends (failed or not).

#include <QLocale>

class DefaultLocale {
public:
    explicit DefaultLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~DefaultLocale() { QLocale::setDefault(m_previous); }
    DefaultLocale(const DefaultLocale&) = delete;
    DefaultLocale& operator=(const DefaultLocale&) = delete;

    // A decimal-comma locale, as on a German, French or Dutch machine.
    static QLocale decimalComma() { return QLocale(QLocale::German, QLocale::Germany); }

private:
    QLocale m_previous;
};
