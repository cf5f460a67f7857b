#include "app/LastGood.h"

namespace app {

void LastGood::update(const Reading& reading, const QDateTime& at) {
    m_stale = !reading.good;
    m_why = reading.good ? QString() : reading.why;
    if (reading.good) {
        m_text = reading.text;
        m_at = at;
    }
}

QString LastGood::toolTip() const {
    if (!m_stale) {
        return {};
    }
    const QString why = m_why.isEmpty() ? QString() : m_why + u'\n';
    if (m_at.isNull()) {
        return why + QStringLiteral("No good value yet");
    }
    // The boxes' texts carry the layout's spaces ("12.3  Hr"); the tip reads as a sentence.
    return why + QStringLiteral("Last good value %1 at %2")
                     .arg(m_text.simplified(), m_at.toLocalTime().toString(u"hh:mm:ss"));
}

} // namespace app
