#pragma once

class TFrameClassRegistry;

// The persons' classes in a windowed program.
void registerPersonsClasses(TFrameClassRegistry& registry);
