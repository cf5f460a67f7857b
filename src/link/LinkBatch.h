#pragma once

#include <QString>

#include <cstddef>
#include <functional>
#include <vector>

namespace meterlink {

// What one request of a batch gave: what a single SendCommand of it would have given.
struct BatchReply {
    bool ok = false;
    QString reply;        // the reply line without CR and checksum; empty when it failed
    bool skipped = false; // its condition kept it off the wire
};

using BatchReplies = std::vector<BatchReply>;

// One request of a batch. A condition, when given, decides from the replies before it whether
// the request goes out at all; it runs on the link's thread and only looks at those replies.
struct BatchItem {
    QString request; // ends with CR
    std::function<bool(const BatchReplies&)> when;
};

using BatchItems = std::vector<BatchItem>;

// Anything that answers requests one at a time as SendCommand does: the link itself, or the
// replies of a batch taken in their order.
class Exchanges {
public:
    virtual ~Exchanges() = default;
    [[nodiscard]] virtual bool SendCommand(const QString& request, QString& reply) = 0;
};

// The replies of a batch handed out to code written for one request at a time, in the order
// the batch asked them. A request the batch did not ask at that place goes to the link as a
// single request, as does everything after it: a batch that does not match its reader costs
// time, never a wrong reply.
class BatchReplay : public Exchanges {
public:
    BatchReplay(Exchanges& link, BatchItems items, BatchReplies replies)
        : m_link(link), m_items(std::move(items)), m_replies(std::move(replies)) {}

    [[nodiscard]] bool SendCommand(const QString& request, QString& reply) override {
        // Items kept off the wire by their condition are not asked for either.
        while (m_next < m_replies.size() && m_replies[m_next].skipped) {
            ++m_next;
        }
        if (m_next < m_items.size() && m_next < m_replies.size() &&
            m_items[m_next].request == request) {
            const BatchReply& r = m_replies[m_next++];
            reply = r.reply;
            return r.ok;
        }
        m_next = m_items.size();
        return m_link.SendCommand(request, reply);
    }

private:
    Exchanges& m_link;
    BatchItems m_items;
    BatchReplies m_replies;
    std::size_t m_next = 0;
};

} // namespace meterlink
