#pragma once

class QWidget;

// The filter frames of a browser's quick-filter panel ask the browser that
// owns them to apply its filters again; an owner that is no browser (or
// none) is not told.
void NotifyOwnerBrowser(QWidget* owner);
