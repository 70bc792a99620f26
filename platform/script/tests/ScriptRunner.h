#pragma once

// What the script tests share: a script with Print, run to the printed
// lines joined by "|", or its error as "message na line:col!" (the runner's
// text) or "Class: message" for an exception a handler raised.

#include "platform/script/fsScript.h"

#include <QStringList>

class ScriptRunner {
public:
    QStringList out;
    TfsScript s;

    explicit ScriptRunner(const TfsScript* parent = nullptr) : s(parent)
    {
        s.AddMethod(QStringLiteral("procedure Print(v: Variant)"), [this](TfsMethodHelper& h) {
            out.append(h.GetVParam(0).toString());
            return TfsVariant();
        });
    }

    QString run(const QString& source)
    {
        out.clear();
        s.SetLines(source);
        if (!s.Compile())
            return QStringLiteral("%1 na %2!").arg(s.ErrorMsg(), s.ErrorPos());
        try {
            s.Execute();
        } catch (const EfsScriptError& e) {
            out.append(QStringLiteral("%1 na %2!").arg(e.Message(), e.position()));
        } catch (const Exception& e) {
            out.append(QStringLiteral("%1: %2").arg(QString::fromUtf8(e.ClassName()), e.Message()));
        }
        return out.join(QLatin1Char('|'));
    }
};
