#pragma once

#include <QString>

#include <exception>

class QWidget;

// The text of an error: our exceptions' message, anything else's own text.
QString ExceptionText(const std::exception& e);
// Shows a failed edit or post of a data control through the dialog service;
// a program without a screen logs it.
void ShowDataError(QWidget* owner, const QString& message);
