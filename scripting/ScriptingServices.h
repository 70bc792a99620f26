#pragma once

// Installs the scripting that the frame's windows raise their events through
// and run stored scripts with: the published classes and functions of the
// script engine, the frame's scripting factory, and the event categories the
// frame registered, before and after. A program calls it in main, before its
// first window; a second call changes nothing.
void registerScriptingClasses();
