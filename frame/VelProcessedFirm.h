#pragma once

#include "foundation/LivenessToken.h"
#include "foundation/Picture.h"

#include <QString>

class QWidget;
class TADOConnection;
class TGConfigurationContainer;

// The identity of the organisation that runs the program. It is kept as one
// container in the public BLOB variable "ProcessedFirm" of the application.
class TProcessedFirm {
public:
    TProcessedFirm() = default;
    TProcessedFirm(const TProcessedFirm&) = delete;
    TProcessedFirm& operator=(const TProcessedFirm&) = delete;

    // The variable of the main data module's connection; never raises: any
    // failure (no variable, damaged data, no connection) gives the defaults.
    void loadFromDatabase();
    void loadFromDatabase(TADOConnection* connection, const QString& applicationID);
    // Raises the database error.
    void storeToDatabase();
    void storeToDatabase(TADOConnection* connection, const QString& applicationID);
    // The keys in the container's current context; values equal to their
    // default are not written, the logo always is.
    void loadFromCCF(const TGConfigurationContainer* ccf);
    void storeToCCF(TGConfigurationContainer* ccf) const;
    void setDefaultValues();
    // The profile dialog; OK stores the profile in the database.
    bool processedFirmDialog(QWidget* owner = nullptr);

    // The subject kinds of TypDS.
    enum { tdsPravnickaOsoba = 0, tdsFyzickaOsoba = 1, tdsPlatcovaPokladna = 2 };

    QString nazev1, nazev2;
    int TypDS = tdsPravnickaOsoba;
    QString Ulice, Mesto, PSC, Stat, RegistraceUSoudu, Telefon, Fax, e_mail, www, kontaktniOsoba, ICO, DIC,
        DIC_PlatcovaPokladna;
    // Owned by the profile; scripts and reports reach it by a handle that
    // dies with the profile.
    TPicture Logo_picture;
    TLivenessToken LivenessToken;

    static inline const QString VariableName = QStringLiteral("ProcessedFirm");
};
