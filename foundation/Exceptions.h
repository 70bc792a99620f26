#pragma once

#include <QString>

#include <exception>
#include <memory>

// Root of every failure the suite raises. Texts are shown to users, so they
// live as QString; what() exists for std tooling and logs only.
class Exception : public std::exception {
public:
    explicit Exception(QString message = {});
    Exception(const Exception& other);
    Exception& operator=(const Exception& other);
    ~Exception() override;

    const QString& Message() const { return m_message; }
    void setMessage(const QString& message);

    const char* what() const noexcept override { return m_what.constData(); }

    // Stable name, stored in logs and scripts; never derived from the C++ type.
    virtual const char* ClassName() const { return "Exception"; }
    virtual std::unique_ptr<Exception> clone() const { return std::make_unique<Exception>(*this); }
    [[noreturn]] virtual void raise() const { throw *this; }

    // A failure that replaced another keeps it here.
    const Exception* inner() const { return m_inner.get(); }
    void setInner(const Exception& inner) { m_inner = inner.clone(); }

    // Puts a context line in front of the message and keeps the class:
    // "context\rmessage".
    void prependContext(const QString& context, const QString& joiner = QStringLiteral("\r"));

private:
    QString m_message;
    QByteArray m_what;
    std::unique_ptr<Exception> m_inner;
};

#define REFEKTA_DECLARE_EXCEPTION(Name, Base)                                            \
    class Name : public Base {                                                           \
    public:                                                                              \
        using Base::Base;                                                                \
        const char* ClassName() const override { return #Name; }                        \
        std::unique_ptr<Exception> clone() const override                                \
        {                                                                                \
            return std::make_unique<Name>(*this);                                       \
        }                                                                                \
        [[noreturn]] void raise() const override { throw *this; }                        \
    };

// The first line of a method's failure: "Chyba v metodě <method> !".
QString MethodErrorText(const QString& method);
// The message of any failure: ours carry one, the library's only what().
QString ExceptionMessage(const std::exception& e);

// The silent abort: ends an operation without any message to the user.
REFEKTA_DECLARE_EXCEPTION(EAbort, Exception)
// Text that does not parse as a number or a date.
REFEKTA_DECLARE_EXCEPTION(EConvertError, Exception)
// Misuse of a list: duplicates where none are allowed, an index out of range.
REFEKTA_DECLARE_EXCEPTION(EListError, Exception)
// Streams and files: "Stream read error", "Stream write error", "Invalid
// property value" (reading), a file that cannot be created or opened.
REFEKTA_DECLARE_EXCEPTION(EStreamError, Exception)
REFEKTA_DECLARE_EXCEPTION(EReadError, EStreamError)
REFEKTA_DECLARE_EXCEPTION(EWriteError, EStreamError)
REFEKTA_DECLARE_EXCEPTION(EFCreateError, EStreamError)
REFEKTA_DECLARE_EXCEPTION(EFOpenError, EStreamError)

[[noreturn]] void Abort();
