#pragma once

class TFrameClassRegistry;

// The administration's classes and entries, the frame's administration and
// the security dialogs of the program. The program's main calls it after
// registerFrameClasses.
void registerAdminClasses(TFrameClassRegistry& registry);
