#pragma once

#include "link/LinkEvent.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace meterlink {

// The last rows of the link's trace, in a ring of fixed size: memory stays bounded however
// long the program runs. Rows are numbered from 0 in the order they came; a reader asks for
// the rows since the last number it has seen. Safe for one writer and readers on other threads.
class TraceRing : public LinkEventSink {
public:
    static constexpr std::size_t kCapacity = 10000;

    explicit TraceRing(std::size_t capacity = kCapacity);

    void linkEvent(const LinkEvent& event) override;

    // Appends the rows numbered `from` and later that the ring still holds, oldest first, and
    // returns the number the next row will have.
    std::uint64_t rowsSince(std::uint64_t from, std::vector<LinkEvent>& out) const;
    // Forgets every row held so far; numbering goes on.
    void clear();

    [[nodiscard]] std::size_t capacity() const { return m_rows.size(); }
    [[nodiscard]] std::size_t size() const;

private:
    mutable std::mutex m_mutex;
    std::vector<LinkEvent> m_rows;
    std::uint64_t m_next = 0;  // the number of the next row
    std::uint64_t m_first = 0; // the oldest number still held (before clearing: 0)
};

} // namespace meterlink
