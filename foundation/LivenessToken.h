#pragma once

#include <memory>

// Lets whoever names an object by a handle (a script's object table) tell
// whether that object still exists, without comparing addresses: a new object
// at a freed object's address has a token of its own. The token is made on
// the first watch, so objects nobody watches pay nothing but a pointer.
//
// A copy is another object, and an object assigned over becomes another one
// for its watchers (a list slot that now holds a different item).
class TLivenessToken {
public:
    TLivenessToken() = default;
    TLivenessToken(const TLivenessToken&) noexcept { }
    TLivenessToken& operator=(const TLivenessToken&) noexcept
    {
        m_life.reset();
        return *this;
    }

    std::weak_ptr<const void> watch() const
    {
        if (!m_life)
            m_life = std::make_shared<char>();
        return m_life;
    }

private:
    mutable std::shared_ptr<char> m_life;
};
