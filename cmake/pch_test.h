#pragma once
// Shared by every test executable and fuzz replay: one precompiled header for
// all of them, so each test file skips parsing Qt Test, Widgets and Sql.
#include "pch_gui.h"
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <functional>
#include <map>
#include <set>
#include <string>
