#pragma once

#include "foundation/Exceptions.h"

#include <QString>

#include <exception>

// Shared by the two halves of the structure object (its queries and its
// restructuring run).
namespace DBStructureSupport {

// The message of any failure: ours carry one, the library's only what().
inline QString messageOf(const std::exception& e)
{
    return ExceptionMessage(e);
}

// A failure with the message, keeping the one that caused it inside.
[[noreturn]] inline void raiseWithInner(const QString& message, const std::exception& e)
{
    Exception failure(message);
    if (const auto* inner = dynamic_cast<const Exception*>(&e))
        failure.setInner(*inner);
    else
        failure.setInner(Exception(QString::fromLocal8Bit(e.what())));
    throw failure;
}

const QString kBlank = QStringLiteral(" ");

[[noreturn]] inline void raiseIn(const QString& method, const QString& separator, const QString& text)
{
    throw Exception(MethodErrorText(QStringLiteral("TDBStructure.") + method) + separator + text);
}

} // namespace DBStructureSupport
