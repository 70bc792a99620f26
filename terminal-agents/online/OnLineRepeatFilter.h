#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>

// Repeats of a request, per sender: a terminal sends a request again with
// the same packet ID until it is answered. A repeat of an answered request
// gets the first answer again without being handled; a repeat while the
// first is in hand gets nothing; a repeat of a request that got no answer is
// handled again. The table forgets its oldest senders beyond a bound.
class TOnLineRepeatFilter {
public:
    static constexpr std::size_t MaxSenders = 4096;

    enum class TDecision { Handle, Ignore, Resend };

    // A valid datagram from the sender; with Resend, answer holds the bytes.
    TDecision received(const QString& sender, std::uint32_t packetID, QByteArray& answer);
    // The outcome of a handled request; an outcome of an older ID than the
    // sender's latest changes nothing.
    void answered(const QString& sender, std::uint32_t packetID, const QByteArray& answer);
    void failed(const QString& sender, std::uint32_t packetID);

    std::size_t size() const { return m_senders.size(); }

private:
    enum class TState { InHand, Answered, Failed };
    struct TEntry {
        std::uint32_t id = 0;
        TState state = TState::InHand;
        QByteArray answer;
        std::uint64_t used = 0;
    };
    std::map<QString, TEntry> m_senders;
    std::uint64_t m_clock = 0;
};
