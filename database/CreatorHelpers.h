#pragma once

#include "database/DBInteraction.h"
#include "database/DatabaseCreator.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Format.h"
#include "platform/data/DataSet.h"

#include <memory>

// Small pieces shared by the creator's loaders of default records and of
// shipped reports and scripts.
namespace CreatorHelpers {

[[noreturn]] inline void raiseWrapped(const QString& message, const Exception& inner)
{
    EDatabseCreator failure(message);
    failure.setInner(inner);
    throw failure;
}

// A row left in edit or insert state would be posted by the next move.
inline void cancelRow(TCustomADODataSet& dataSet)
{
    if (dataSet.State() == dsEdit || dataSet.State() == dsInsert)
        dataSet.Cancel();
}

// The window is hidden and freed when the operation ends, also on error.
class ScopedProgress {
public:
    explicit ScopedProgress(std::unique_ptr<IDBProgress> window)
        : m_window(std::move(window))
    {
        m_window->Show();
    }
    ~ScopedProgress() { m_window->Hide(); }
    ScopedProgress(const ScopedProgress&) = delete;
    ScopedProgress& operator=(const ScopedProgress&) = delete;
    IDBProgress* operator->() const { return m_window.get(); }
    IDBProgress* get() const { return m_window.get(); }

private:
    std::unique_ptr<IDBProgress> m_window;
};

// A client-cursor query of the creator's connection.
inline std::unique_ptr<TADOQuery> clientQuery(TADOConnection* connection, const QString& sql)
{
    auto q = std::make_unique<TADOQuery>();
    q->setConnection(connection);
    q->CursorLocation = clUseClient;
    q->LockType = ltOptimistic;
    q->SQL().setText(sql);
    return q;
}

} // namespace CreatorHelpers
