#pragma once

// Objects that every script and every report expression of the process may
// reach without an engine context having lent them (the company logo): one
// process-wide table whose handles every script's object table resolves
// after its own. The handle is what the program hands out, never an
// address, so code that holds a number can reach only what was entered
// here, and only while it lives.
//
// Handles of this table start at WellKnownHandleBase, far above the handles
// a single run gives its own objects, and fit a script's Integer.

#include "platform/script/fsScript.h"

#include <QString>

class TfsWellKnownObjects {
public:
    static constexpr qint64 WellKnownHandleBase = 0x40000000;

    // Enters the object under a name and gives its handle. The same object
    // entered again under the same name keeps its handle; another object
    // under a taken name gets a new handle and the old one is gone. The
    // class is looked up by name in the script that resolves the handle.
    static qint64 Register(const QString& name, void* object, const QString& className, TfsLiveness liveness = {});
    static void Unregister(const QString& name);
    // 0 when nothing lives under the name.
    static qint64 Handle(const QString& name);

    // The live object of a handle with its class name; false for an unknown
    // handle or an object that is gone.
    static bool Find(qint64 handle, void*& object, QString& className);
};
