#pragma once

#include <functional>
#include <utility>
#include <vector>

// An event that holds several handlers, called in the order they were added.
// A handler added or removed while the event runs takes effect on the next call.
template <typename... Args>
class TEvent {
public:
    using Handler = std::function<void(Args...)>;

    int add(Handler handler)
    {
        m_handlers.push_back({++m_lastId, std::move(handler)});
        return m_lastId;
    }
    TEvent& operator+=(Handler handler)
    {
        add(std::move(handler));
        return *this;
    }
    // Replaces every handler: the form of a single assignment.
    TEvent& operator=(Handler handler)
    {
        m_handlers.clear();
        if (handler)
            add(std::move(handler));
        return *this;
    }
    void remove(int id)
    {
        for (auto it = m_handlers.begin(); it != m_handlers.end(); ++it)
            if (it->first == id) {
                m_handlers.erase(it);
                return;
            }
    }
    void clear() { m_handlers.clear(); }
    bool assigned() const { return !m_handlers.empty(); }
    explicit operator bool() const { return assigned(); }

    template <typename... CallArgs>
    void operator()(CallArgs&&... args) const
    {
        if (m_handlers.empty())
            return;
        const auto copy = m_handlers;
        for (const auto& h : copy)
            h.second(args...);
    }

private:
    std::vector<std::pair<int, Handler>> m_handlers;
    int m_lastId = 0;
};
