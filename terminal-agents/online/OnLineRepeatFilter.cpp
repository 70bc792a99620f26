/*
 * Decides whether a datagram is handled, ignored or answered from memory, keeping one entry per
 * sender with its latest packet ID. The caller asks received() first and, after Handle, reports
 * the outcome through answered() or failed() with the same ID. Until then the entry stays in hand
 * and repeats are dropped.
 */
#include "terminal-agents/online/OnLineRepeatFilter.h"

TOnLineRepeatFilter::TDecision TOnLineRepeatFilter::received(const QString& sender, std::uint32_t packetID,
                                                             QByteArray& answer)
{
    auto it = m_senders.find(sender);
    if (it != m_senders.end() && it->second.id == packetID) {
        TEntry& e = it->second;
        e.used = ++m_clock;
        switch (e.state) {
        case TState::Answered:
            answer = e.answer;
            return TDecision::Resend;
        case TState::InHand:
            return TDecision::Ignore;
        case TState::Failed:
            e.state = TState::InHand;
            return TDecision::Handle;
        }
    }
    // Eviction runs for a new sender only, so a known sender's next request costs no other entry.
    // The smallest used stamp marks the entry unheard from for longest.
    if (it == m_senders.end() && m_senders.size() >= MaxSenders) {
        auto oldest = m_senders.begin();
        for (auto j = m_senders.begin(); j != m_senders.end(); ++j) {
            if (j->second.used < oldest->second.used)
                oldest = j;
        }
        m_senders.erase(oldest);
    }
    TEntry& e = m_senders[sender];
    e.id = packetID;
    e.state = TState::InHand;
    e.answer.clear();
    e.used = ++m_clock;
    return TDecision::Handle;
}

void TOnLineRepeatFilter::answered(const QString& sender, std::uint32_t packetID, const QByteArray& answer)
{
    auto it = m_senders.find(sender);
    if (it == m_senders.end() || it->second.id != packetID)
        return;
    it->second.state = TState::Answered;
    it->second.answer = answer;
}

void TOnLineRepeatFilter::failed(const QString& sender, std::uint32_t packetID)
{
    auto it = m_senders.find(sender);
    if (it == m_senders.end() || it->second.id != packetID)
        return;
    it->second.state = TState::Failed;
}
