#pragma once

#include "foundation/ui/AbstractForm.h"

#include <QString>

class QLabel;
class QListWidget;
class QPushButton;

// "Nastavení zobrazených rozdělení": which division types the list of working
// relations shows, kept as their codes joined by ';'. The two list
// operations also serve the application settings form.
class TNastaveniRozdeleniPPFormular : public TAbstractForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TNastaveniRozdeleniPPFormular")
public:
    explicit TNastaveniRozdeleniPPFormular(QWidget* AOwner = nullptr);

    QLabel* L_Popis = nullptr;
    QListWidget* CLB_TypyRozdeleni = nullptr;
    QPushButton* B_OK = nullptr;
    QPushButton* B_Storno = nullptr;

    // The edited list of chosen codes.
    QString SeznamRozdeleni;

    // One checkable item "kod - popis" per division type (by code) of the
    // main data module's database; checked when its code is a whole
    // ';'-word of the chosen codes (exact letter case).
    static void NaplnListBox(QListWidget* checkList, const QString& chosenCodes);
    // The codes of the checked items in list order, joined by ';': each the
    // first word of the item text, words delimited by ' ' or '-'.
    static QString VratNastaveniRozdeleni(const QListWidget* checkList);
    // The edited list when the dialog ends with OK, else the given one.
    static bool NastaveniSkupin(QWidget* owner, const QString& chosenCodes, QString& result);

    void B_OKClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_filled = false;
};
