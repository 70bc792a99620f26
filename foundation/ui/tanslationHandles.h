#pragma once

// Teaches the translation walk the widgets whose texts are not properties:
// every node of a tree view at every level, tab captions, list items.
class TCustomTranslationHandler {
public:
    TCustomTranslationHandler();
    static void ensureRegistered();
};
