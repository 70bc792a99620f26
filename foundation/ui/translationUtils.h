#pragma once

class QWidget;

// Tool bars keep the width a drop-down button had before its caption was
// translated; switching the button's style and back lays it out again.
void FixToolBarButtonsAfterTranslation(QWidget* control);
