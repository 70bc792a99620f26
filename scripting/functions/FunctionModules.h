#pragma once

class TfsScript;

// Builds the program's function modules into the unit (the global unit), in
// their fixed order, once per unit; every script and report expression with
// that unit as parent then sees the same names. Descriptions are translated
// now, in the language active at this moment.
void registerScriptFunctionModules(TfsScript& unit);
