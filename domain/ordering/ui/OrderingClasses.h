#pragma once

class TFrameClassRegistry;

// The windows of meals, menus and orders that the main window opens by
// class name.
void registerOrderingClasses(TFrameClassRegistry& registry);
