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
    // Removes the handlers that hold a callable of type F for which pred
    // answers true, so that an owner can take back exactly what it added.
    template <typename F, typename Pred>
    void removeTargets(Pred pred)
    {
        for (auto it = m_handlers.begin(); it != m_handlers.end();) {
            const F* f = it->second.template target<F>();
            if (f && pred(*f))
                it = m_handlers.erase(it);
            else
                ++it;
        }
    }
    template <typename F, typename Pred>
    bool hasTarget(Pred pred) const
    {
        for (const auto& h : m_handlers)
            if (const F* f = h.second.template target<F>(); f && pred(*f))
                return true;
        return false;
    }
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
