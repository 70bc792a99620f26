#pragma once

#include "frame/ABrForm.h"

#include <QString>

class TFrameClassRegistry;

// The person detail lists under their class names (non-modal forms over a
// TBrowserExtraData whose data source is the working relation), and the
// record forms of account movements and pick-ups as modal entries:
// - args "extraData" (void*: the dataset or the owning browser's data
//   source), "parent" (QObject*: the owner widget, optional);
// - with "operation" (a TTypeOfBrowserFormInitialOperation) the form is
//   shown once and freed; the answer is its modal result and
//   args "recordPosted" tells whether a record was posted;
// - without it the form is made and handed over in args "form" (QObject*,
//   the caller frees it); the answer is true.
void registerPersonDetailClasses(TFrameClassRegistry& registry);

// The class reference of a record form registered as above; empty when the
// name is not registered.
TBrowserFormClass RegisteredBrowserFormClass(const QString& className);
