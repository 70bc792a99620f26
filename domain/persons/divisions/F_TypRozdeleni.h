#pragma once

#include "foundation/DateTimeValue.h"
#include "frame/ABrForm.h"

#include <QString>
#include <QStringList>

class QCheckBox;
class QFrame;
class QLabel;
class TADOConnection;
class TDBCheckBox;
class TDBEdit;

// The memberships of a division type that break a rule, one line per
// offending pair of one working relation: overlaps (gaps false) or gaps
// (gaps true). Empty when every working relation keeps the rule.
QStringList ScanTypuRozdeleni(TADOConnection& connection, const QString& typ, bool gaps);

// The record form of a division type: its name, the rules of its
// memberships (each refused while existing memberships break it) and
// whether it is in use.
class TForm_TypRozdeleni : public TAbstractBrowserForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TForm_TypRozdeleni")
public:
    TForm_TypRozdeleni(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData);
    ~TForm_TypRozdeleni() override;

    // True when no working relation breaks the rule; otherwise offers the
    // list of the offenders.
    bool KontrolaDuplicityTypu(const QString& typ);
    bool KontrolaMezerTypu(const QString& typ);

    void beforePostAction() override;

    void CB_ZakazatDuplicituClick();
    void CB_ZakazatMezeryClick();
    void CB_AktivniClick();
    // The rule boxes follow "Aktivní" and the user's field rights.
    void adjustRuleCheckBoxes();

    TDBEdit* DBEditKod = nullptr;
    TDBEdit* DBEditPopis = nullptr;
    TDBCheckBox* CB_ZakazatDuplicitu = nullptr;
    TDBCheckBox* CB_ZakazatMezery = nullptr;
    TDBCheckBox* CB_ZakazatZmenuVUzavObdobi = nullptr;
    TDBCheckBox* CB_Aktivni = nullptr;
    QLabel* LabelZakazatDuplicitu = nullptr;
    QLabel* LabelZakazatMezery = nullptr;
    QLabel* LabelZakazatZmenuVUzavObdobi = nullptr;
    QFrame* BevelAgendy = nullptr;
    QList<TDBCheckBox*> agendaCheckBoxes;

protected:
    void FormShow() override;

private:
    bool scan(const QString& typ, bool gaps);
    QString recordType() const;
};
