#pragma once

#include "frame/ADBForm.h"

#include <QString>
#include <QStringList>
#include <QVector>

class QAction;
class QCheckBox;
class QFrame;
class QLineEdit;
class QPushButton;
class QToolButton;
class TADOConnection;
class TADOQuery;
class TCustomADODataSet;
class TGConfigurationContainer;

// One item of a column list: which field of a new record takes what.
struct TImportColumnItem {
    enum TKind {
        Skip, // empty: the value at this place is passed over
        Count, // "$CNT": the value is the number of copies of the line's record
        Serial, // "#field": the next serial number of the field in the table
        Constant, // "field=constant"
        Copy, // "field<second": the value the second field holds at that moment
        Value, // "field" or "field/default": the next value of the line
    };
    TKind kind = Skip;
    QString field;
    // The constant, the second field or the default.
    QString argument;

    bool readsValue() const { return kind == Skip || kind == Count || kind == Value; }
};

// "Import seznamu z textového souboru": the lines of a text file, values
// separated by ';', become new records of one table; a column list says which
// field takes which value. The import itself is offered without the form as
// well, on any open dataset of the table.
class TImportTextForm : public TAbstractDBForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TImportTextForm")
public:
    TImportTextForm(
        QWidget* AOwner, const QString& _tablename, const QString& fieldnames, TGConfigurationContainer* _ccf);
    ~TImportTextForm() override;

    // Shows the form modally; true when an import ran (the form closed with OK).
    template <class T = TImportTextForm>
    static bool Execute(
        QWidget* AOwner, const QString& tablename, const QString& fieldnames, TGConfigurationContainer* _ccf)
    {
        T form(AOwner, tablename, fieldnames, _ccf);
        return ShowImportForm(form);
    }

    // ---- the column-list language
    // Items separated by ';', each tested in this order: empty, "$CNT" (any
    // case), a leading '#', a split at '=' into two or more words, a split at
    // '<' likewise, else a field with an optional "/default". Splits skip
    // empty words; names and arguments are trimmed.
    static QVector<TImportColumnItem> ParseColumnList(const QString& fieldnames);
    // Every field the items name must be a field of the dataset; raises the
    // dataset's own error otherwise. Runs before any name reaches SQL.
    static void CheckColumnList(const TCustomADODataSet& dataset, const QVector<TImportColumnItem>& items);

    // Appends a record and fills it from one line; values are split at any of
    // the separator characters, two in a row giving an empty value. Returns
    // the "$CNT" number, 0 when there is none or it is not a whole number.
    static int AssignValuesToFields(TCustomADODataSet& dataset, const QString& tablename, const QString& fieldnames,
        const QString& valuesstr, const QString& separators);
    static int AssignValuesToFieldsAndPost(TCustomADODataSet& dataset, const QString& tablename,
        const QString& fieldnames, const QString& valuesstr, const QString& separators);

    // Imports the file into an open dataset of the table; with an empty column
    // list the file's first line is the list. Returns the lines imported.
    static int ImportDataFromTextFile(TCustomADODataSet& dataset, const QString& filename, const QString& tablename,
        const QString& fieldnames, bool showOKInfo);
    // The same over a query of its own on the connection.
    static int ImportDataFromTextFile(TADOConnection& connection, const QString& tablename, const QString& filename,
        const QString& fieldnames, bool showOKInfo);
    // The file's text: code page 1250 unless a UTF-8 byte-order mark leads.
    static QString DecodeImportFile(const QByteArray& bytes);
    // The import of a file's decoded text; the file name only names it in
    // messages.
    static int ImportDataFromText(TCustomADODataSet& dataset, const QString& text, const QString& tablename,
        const QString& fieldnames, bool showOKInfo);

    // Caps the copies that one line's "$CNT" may ask for (0: no cap). Only
    // for harnesses that feed arbitrary lines.
    static void SetCopyCountCapSeam(int cap);

    // ---- the form
    QString tablename;
    QString defaultfieldnames;
    TGConfigurationContainer* ccf = nullptr;
    TADOQuery* Q_Import = nullptr;

    QFrame *P_Main = nullptr, *P_Settings = nullptr;
    QLineEdit *E_FileName = nullptr, *E_FieldNames = nullptr;
    QCheckBox* CB_LoadSettingFromFirstLine = nullptr;
    QPushButton *B_Import = nullptr, *B_Close = nullptr, *B_DefaultSettings = nullptr;
    QToolButton *B_OpenFile = nullptr, *B_Settings = nullptr;
    QAction *A_Import = nullptr, *A_Close = nullptr, *A_Settings = nullptr, *A_DefaultSettings = nullptr,
            *A_OpenFile = nullptr;

    virtual void OpenImportDataSet();
    virtual void ImportFile(const QString& filename, const QString& fieldnames);
    void ShowSettingsPanel(bool shown);

    void FormShow();
    void E_FileNameChange();
    void CB_LoadSettingFromFirstLineClick();
    void A_ImportExecute();
    void A_CloseExecute();
    void A_SettingsExecute();
    void A_DefaultSettingsExecute();
    void A_OpenFileExecute();

protected:
    void showEvent(QShowEvent* event) override;

private:
    static bool ShowImportForm(TImportTextForm& form);
};
