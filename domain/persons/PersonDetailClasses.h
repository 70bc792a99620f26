#pragma once

class TFrameClassRegistry;

// The person detail lists under their class names (non-modal forms over a
// TBrowserExtraData whose data source is the working relation), and the
// record forms of account movements and pick-ups, which the full lists of
// other libraries open by class name.
void registerPersonDetailClasses(TFrameClassRegistry& registry);
