/*
 * Keeps an exception's text and its UTF-8 form in step, and gives each copy its own clone of the
 * nested failure. The copy goes through the virtual clone(), so the nested failure keeps its
 * concrete class.
 */
#include "Exceptions.h"

Exception::Exception(QString message)
    : m_message(std::move(message))
    , m_what(m_message.toUtf8())
{
}

Exception::Exception(const Exception& other)
    : std::exception(other)
    , m_message(other.m_message)
    , m_what(other.m_what)
    , m_inner(other.m_inner ? other.m_inner->clone() : nullptr)
{
}

Exception& Exception::operator=(const Exception& other)
{
    if (this != &other) {
        m_message = other.m_message;
        m_what = other.m_what;
        m_inner = other.m_inner ? other.m_inner->clone() : nullptr;
    }
    return *this;
}

Exception::~Exception() = default;

void Exception::setMessage(const QString& message)
{
    m_message = message;
    // what() points into this buffer, so it must be rebuilt with the message; a pointer taken from
    // what() earlier is stale afterwards.
    m_what = m_message.toUtf8();
}

void Exception::prependContext(const QString& context, const QString& joiner)
{
    setMessage(context + joiner + m_message);
}

void Abort()
{
    throw EAbort(QStringLiteral("Operation aborted"));
}

QString MethodErrorText(const QString& method)
{
    return QStringLiteral("Chyba v metodě ") + method + QStringLiteral(" !");
}

QString ExceptionMessage(const std::exception& e)
{
    if (const auto* own = dynamic_cast<const Exception*>(&e))
        return own->Message();
    return QString::fromUtf8(e.what());
}
