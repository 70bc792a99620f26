#pragma once

// Node classes of the compiled tree. Every expression node answers the typed
// read of its static kind (i for Int and Char, f for Float, b for Bool, s for
// Str, v for the rest); the compiler puts conversion nodes between kinds, so
// integer and float code never boxes a value.

#include "platform/script/fsInternal.h"

#include <cmath>

namespace fs {

[[noreturn]] void runError(const QString& msg);

// ---- constants and variables ----

struct ConstE : Expr {
    TfsVariant val;
    qint64 i(Ctx&) override { return val.type == TfsVType::Float || val.type == TfsVType::DateTime ? qint64(val.d) : val.i; }
    double f(Ctx&) override { return val.type == TfsVType::Float || val.type == TfsVType::DateTime ? val.d : double(val.i); }
    bool b(Ctx&) override { return val.b; }
    QString s(Ctx&) override { return val.s; }
    TfsVariant v(Ctx&) override { return val; }
    bool isConst() const override { return true; }
};

// Reads through a slot pointer; subclasses say where the slot is.
struct SlotE : Expr {
    int idx = 0;
    qint64 i(Ctx& c) override { return ref(c)->i; }
    double f(Ctx& c) override { return ref(c)->d; }
    bool b(Ctx& c) override { return ref(c)->b; }
    QString s(Ctx& c) override { return ref(c)->s; }
    TfsVariant v(Ctx& c) override { return *ref(c); }
    bool isLValue() const override { return true; }
    virtual int slotId() const = 0;
};

struct LocalE final : SlotE {
    TfsVariant* ref(Ctx& c) override { return c.frame + idx; }
    qint64 i(Ctx& c) override { return c.frame[idx].i; }
    double f(Ctx& c) override { return c.frame[idx].d; }
    bool b(Ctx& c) override { return c.frame[idx].b; }
    int slotId() const override { return idx; }
};

struct GlobalE final : SlotE {
    TfsVariant* ref(Ctx& c) override { return c.globals + idx; }
    qint64 i(Ctx& c) override { return c.globals[idx].i; }
    double f(Ctx& c) override { return c.globals[idx].d; }
    bool b(Ctx& c) override { return c.globals[idx].b; }
    int slotId() const override { return 1000000 + idx; }
};

// A local or parameter of an enclosing routine.
struct OuterE final : SlotE {
    int level = 0;
    bool byRef = false;
    TfsVariant* ref(Ctx& c) override
    {
        TfsVariant* r = c.display[level] + idx;
        return byRef && r->type == TfsVType::Ref ? r->p : r;
    }
    int slotId() const override { return 3000000 + level * 100000 + idx; }
};

struct VarParamE final : SlotE {
    TfsVariant* ref(Ctx& c) override
    {
        TfsVariant* r = c.frame + idx;
        return r->type == TfsVType::Ref ? r->p : r;
    }
    int slotId() const override { return 2000000 + idx; }
};

} // namespace fs
