#pragma once

class TFrameClassRegistry;

// The accounting's classes in a windowed program: the client's period object
// (made by the main data module) with the program's user settings, database
// structure and warning box.
void registerAccountingClasses(TFrameClassRegistry& registry);
