#pragma once

#include <QString>

// Parameters of one Skalda touch-screen terminal, shared by the driver and
// its parameter editor. The text form is lines of key=value.
class TRefektaTouchscreenParameters {
public:
    QString TypeCode = QStringLiteral("OT");
    QString IPAddress;
    int Port = 18000;
    int DefaultScreen = 0;
    int AutomaticLogout = 30;
    bool ProvestVyuctovani = true;

    QString GetParamsText() const;
    void SetParams(const QString& paramsstr);
    static QString GetDefaultParams();
};
