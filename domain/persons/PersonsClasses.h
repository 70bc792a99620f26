#pragma once

class TFrameClassRegistry;

// The persons' classes in a windowed program, and the move of the older
// person photos that the canteen's upgrade steps run.
void registerPersonsClasses(TFrameClassRegistry& registry);
