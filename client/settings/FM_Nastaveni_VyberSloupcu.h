#pragma once

#include <QFrame>
#include <QString>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSpinBox;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TADOConnection;

// Edits an ordered list of entries, each a caption and a value, and turns the
// list into one text and back ("caption:value;caption:value"). Where entries
// carry the edit flag, a flagged value is written with a leading '*'. The
// embedding settings page keeps the text; members differ in where values are
// picked from and how a value is shown and stored.
class TFrame_Nastaveni_VyberSloupcu : public QFrame {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TFrame_Nastaveni_VyberSloupcu")
public:
    explicit TFrame_Nastaveni_VyberSloupcu(QWidget* AOwner = nullptr);
    ~TFrame_Nastaveni_VyberSloupcu() override;

    enum Column { colNadpis = 0, colHodnota = 1, colEditace = 2 };

    QTreeWidget* ListViewSloupce = nullptr;
    QLineEdit* E_NadpisSloupce = nullptr;
    QLineEdit* E_Hodnota = nullptr;
    QLabel* L_NadpisSloupce = nullptr;
    QLabel* L_Hodnota = nullptr;
    QAction* A_MoveFirst = nullptr;
    QAction* A_MoveUp = nullptr;
    QAction* A_MoveDown = nullptr;
    QAction* A_MoveLast = nullptr;
    QAction* A_Novy = nullptr;
    QAction* A_Smazat = nullptr;
    QAction* A_Pridat = nullptr;

    // Empties the two edits and appends the entries of the text (the list is
    // not cleared first).
    void NaplnDataZRetezce(const QString& text);
    QString VytvorRetezecZListView();
    void VlozPolozkuDoListView(const QString& caption, const QString& value, bool editable);
    void UpdateListViewItem();
    void ListViewChange(QCheckBox* editCheckBox);

    void MoveSelectedItemFirst();
    void MoveSelectedItemUp();
    void MoveSelectedItemDown();
    void MoveSelectedItemLast();
    void NovaPolozka();
    void SmazatPolozku();

    // The selected entry; null when none is.
    QTreeWidgetItem* selectedItem() const;
    // The flag texts, translated.
    static QString flagYes();
    static QString flagNo();

protected:
    virtual bool JeEditacePovolena() const { return false; }
    virtual bool JeSloupecEditovatelny() const { return false; }
    virtual void UpravDataProZobrazeni(QString& caption, QString& value);
    virtual void UpravDataProZapis(QString& value);
    virtual QString VratVzorecekPodleControlu();
    virtual void NastavControlyPodleVzorecku(const QString& value);
    // Adds an entry from the member's own source.
    virtual void PridatPolozku() { }
    // Runs on every change of the list; members with an edit check box pass it.
    virtual void ListChanged();

    void setColumns(const QStringList& headings);
    // The place under the list where members put their own controls.
    QWidget* sourcePanel() const { return m_sourcePanel; }
    QWidget* buttonPanel() const { return m_buttonPanel; }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void moveSelectedTo(int index);
    QWidget* m_sourcePanel = nullptr;
    QWidget* m_buttonPanel = nullptr;
};

// The grid of payroll time components that three members pick values from;
// a failure to read them leaves the grid empty.
QTableWidget* CreateTimeComponentGrid(QWidget* parent, TADOConnection* connection);

// Daily results: values are a unit prefix ("#H", "#D", "#K") and "_" + code,
// or "Poznamka"; entries carry the edit flag while editing is allowed.
class TFrame_Nastaveni_DenniVysledky : public TFrame_Nastaveni_VyberSloupcu {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TFrame_Nastaveni_DenniVysledky")
public:
    TFrame_Nastaveni_DenniVysledky(QWidget* AOwner, TADOConnection* connection);

    QTableWidget* DBGrid_CasoveSlozky = nullptr;
    QComboBox* CB_Jednotka = nullptr;
    QCheckBox* CB_PovolitEditaci = nullptr;
    QCheckBox* CHB_ZobrazovatPrazdne = nullptr;
    QAction* A_PridatPoznamku = nullptr;

    void NastavEditaci(bool allow);
    bool EditacePovolena() const { return m_editace; }

protected:
    bool JeEditacePovolena() const override { return m_editace; }
    bool JeSloupecEditovatelny() const override;
    QString VratVzorecekPodleControlu() override;
    void NastavControlyPodleVzorecku(const QString& value) override;
    void PridatPolozku() override;
    void ListChanged() override;

private:
    bool m_editace = true;
};

// Monthly results: rows of "_" + code or any typed value.
class TFrame_Nastaveni_MesicniVysledky : public TFrame_Nastaveni_VyberSloupcu {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TFrame_Nastaveni_MesicniVysledky")
public:
    TFrame_Nastaveni_MesicniVysledky(QWidget* AOwner, TADOConnection* connection);

    QTableWidget* DBGrid_CasoveSlozky = nullptr;
    QCheckBox* CHB_PouzeNastaveneRadky = nullptr;
    QCheckBox* CHB_NezobrazovatNulove = nullptr;

protected:
    void PridatPolozku() override;
};

// Head counts: columns of "_" + code or any typed value.
class TFrame_Nastaveni_PoctyOsob : public TFrame_Nastaveni_VyberSloupcu {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TFrame_Nastaveni_PoctyOsob")
public:
    TFrame_Nastaveni_PoctyOsob(QWidget* AOwner, TADOConnection* connection);

    QTableWidget* DBGrid_CasoveSlozky = nullptr;
    QCheckBox* CHB_ZobrazovatPrazdne = nullptr;

protected:
    void PridatPolozku() override;
};

// The monitoring page: values are item codes, shown by their names.
class TFrame_Nastaveni_Monitorovani : public TFrame_Nastaveni_VyberSloupcu {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TFrame_Nastaveni_Monitorovani")
public:
    explicit TFrame_Nastaveni_Monitorovani(QWidget* AOwner = nullptr);

    QListWidget* LB_SeznamPolozek = nullptr;
    QCheckBox* CHB_RychleMonitorovani = nullptr;
    QCheckBox* CHB_BezPrihlaseni = nullptr;
    QSpinBox* SE_PocetDnu = nullptr;
    QComboBox* CB_Trideni = nullptr;

    void NastavTrideni(const QString& code);
    QString VratTrideni() const;

    // The items in their fixed order: code and shown (translated) name.
    static QList<QPair<QString, QString>> Polozky();
    static QList<QPair<QString, QString>> Trideni();

protected:
    void UpravDataProZobrazeni(QString& caption, QString& value) override;
    void UpravDataProZapis(QString& value) override;
    void PridatPolozku() override;
};

// The personal-data page: values are "Osoba." or "PracovniPomer." and a column.
class TFrame_Nastaveni_OsobniUdaje : public TFrame_Nastaveni_VyberSloupcu {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TFrame_Nastaveni_OsobniUdaje")
public:
    TFrame_Nastaveni_OsobniUdaje(QWidget* AOwner, TADOConnection* connection);

    QListWidget* LB_PoleProOsobni = nullptr;

    // A caption edited in the list; one holding ':' or ';' is refused with
    // a message and the entry keeps its caption.
    bool PrejmenujPolozku(QTreeWidgetItem* item, const QString& caption);

protected:
    void PridatPolozku() override;

private:
    void captionEdited(QTreeWidgetItem* item, int column);
    bool m_restoring = false;
};

// The portal's own menu items: id, menu item and PHP file per entry,
// written "id:item:file;id:item:file".
class TFrame_Nastaveni_Uzivatelske : public TFrame_Nastaveni_VyberSloupcu {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TFrame_Nastaveni_Uzivatelske")
public:
    explicit TFrame_Nastaveni_Uzivatelske(QWidget* AOwner = nullptr);

    enum UserColumn { colId = 0, colMenu = 1, colPHP = 2 };

    QLineEdit* E_PHPSoubor = nullptr;

    void NactiUzivatelske(const QString& text);
    QString VratNastaveni() const;
    void NovaUzivatelska();
    void ZapisUzivatelske(bool phpOnly);

protected:
    void ListChanged() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
