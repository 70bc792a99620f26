#pragma once

#include <QMutex>

#include <memory>
#include <utility>

// One implementation that a program registers for the frame to create on
// demand; empty until registered.
template <class Factory>
class TRegisteredFactory {
public:
    void set(Factory f)
    {
        QMutexLocker lock(&m_mutex);
        m_factory = std::move(f);
    }
    bool has() const
    {
        QMutexLocker lock(&m_mutex);
        return bool(m_factory);
    }
    // The factory as registered now; called outside the lock, so that it may
    // itself ask the registry.
    Factory get() const
    {
        QMutexLocker lock(&m_mutex);
        return m_factory;
    }

private:
    mutable QMutex m_mutex;
    Factory m_factory;
};
