#pragma once

// Puts the windows of a windowed program behind what the database core shows
// and asks (progress, splash, questions, the list of changes); programs and
// tests with windows call it once at start.
void InstallDatabaseWindows();
