/*
 * Keeps the newest rows in a fixed vector, indexed by row number modulo its size. m_next counts
 * every row ever received; the rows still held run from max(m_next − size, m_first) up to m_next.
 * For example, with capacity 3 and m_next 5, rows 2, 3 and 4 are held in slots 2, 0 and 1.
 */
#include "link/TraceRing.h"

#include <algorithm>

namespace meterlink {

// A capacity of 0 becomes 1, so the modulo below never divides by zero.
TraceRing::TraceRing(std::size_t capacity) : m_rows(std::max<std::size_t>(capacity, 1)) {}

void TraceRing::linkEvent(const LinkEvent& event) {
    std::lock_guard lock(m_mutex);
    m_rows[m_next % m_rows.size()] = event;
    ++m_next;
}

std::uint64_t TraceRing::rowsSince(std::uint64_t from, std::vector<LinkEvent>& out) const {
    std::lock_guard lock(m_mutex);
    const std::uint64_t held = m_next > m_rows.size() ? m_next - m_rows.size() : 0;
    for (std::uint64_t n = std::max({from, held, m_first}); n < m_next; ++n) {
        out.push_back(m_rows[n % m_rows.size()]);
    }
    return m_next;
}

void TraceRing::clear() {
    std::lock_guard lock(m_mutex);
    // Moving m_first forward hides the held rows without touching the vector.
    m_first = m_next;
}

std::size_t TraceRing::size() const {
    std::lock_guard lock(m_mutex);
    const std::uint64_t held = m_next > m_rows.size() ? m_next - m_rows.size() : 0;
    return static_cast<std::size_t>(m_next - std::max(held, m_first));
}

} // namespace meterlink
