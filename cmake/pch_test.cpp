// Holder of the test precompiled header; it has no code of its own.
