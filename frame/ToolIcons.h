#pragma once

#include <QIcon>
#include <QString>

class QToolBar;

// The picture of a standard list or record-form action, known by the action's
// object name; a null icon for an action of a form's own.
QIcon StandardActionIcon(const QString& actionName);

// Gives every action of the bar that has no picture of its own its standard
// one. A button without a picture shows its whole caption, and a row of
// captions does not fit a window's bar.
void GiveToolBarStandardIcons(QToolBar* bar);
