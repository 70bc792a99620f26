#pragma once

#include "platform/script/fsScript.h"

// A function module: publishes functions to a unit (the global unit) and
// answers every call of them in one handler. The handler gets the called name
// as the script wrote it; modules compare it without regard to case, the
// first match running, and a name without a branch gives Null.
class TfsRTTIModule {
public:
    explicit TfsRTTIModule(TfsScript& AScript)
        : m_script(AScript)
    {
    }
    virtual ~TfsRTTIModule() = default;
    TfsRTTIModule(const TfsRTTIModule&) = delete;
    TfsRTTIModule& operator=(const TfsRTTIModule&) = delete;

    TfsScript& Script() const { return m_script; }

protected:
    // Registers a function answered by callMethod.
    void AddMethod(const QString& signature, const QString& category, const QString& description)
    {
        m_script.AddMethod(
            signature, [this](TfsMethodHelper& h) { return callMethod(h.Name, h); }, category, description);
    }
    virtual TfsVariant callMethod(const QString& MethodName, TfsMethodHelper& Caller) = 0;
    // The type a registered function's result keeps, where its signature text
    // names a narrower one than what the function gives; the text stays as it is.
    void SetResultType(const QString& name, const QString& typeName);

    static bool sameName(const QString& called, const char* name)
    {
        return called.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    }

private:
    TfsScript& m_script;
};
