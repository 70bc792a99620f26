#pragma once

#include <QString>

// A contact card (the support dealer, the hardware supplier) as configured
// for the installation. Its built-in values come from the deployment file
// beside the program (REFEKTA.cards.ini: the file named after the executable
// with ".cards.ini"), one section per card; without the file they are empty.
class TDealerInfo {
public:
    TDealerInfo() = default;

    // Reads the card from the section of the ini file named after the
    // executable. When its "Firma" is empty or missing the card keeps its
    // built-in values; otherwise all eight values come from the section,
    // missing keys giving empty texts. Never raises.
    void loadFromINIFile(const QString& Section);

    QString firma, ulice, mesto, PSC, telefon, fax, internet, e_mail;

    static QString iniFileName();
    static QString cardsFileName();

private:
    // False when the section has no "Firma".
    bool readSection(const QString& fileName, const QString& section);
};
