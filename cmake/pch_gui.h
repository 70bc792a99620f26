#pragma once
#include "pch_core.h"
#include <QWidget>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QLayout>
