#pragma once

#include <QString>

class QWidget;

// What the lists on the menu editor's pages read of the editor: the canteen
// whose menu it edits.
class IJidelnicekOwner {
public:
    virtual ~IJidelnicekOwner() = default;
    virtual QString refekta() const = 0;
};

// The first widget from w up its parents that is a menu editor; null when none.
IJidelnicekOwner* FindJidelnicekOwner(QWidget* w);
