#pragma once

class TFrameClassRegistry;

// The windows of the terminals, the identification media and the manual
// operations, registered by the names the main window and the person
// windows open them by.
void registerTerminalClasses(TFrameClassRegistry& registry);
