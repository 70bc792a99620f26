#pragma once

// Registers, once per process, the classes and properties that translation
// must never touch: names of fields, key lists, SQL, connection settings.
// Programs call it before the first form is created.
void RegisterTranslationIgnores();
