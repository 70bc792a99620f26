#pragma once

#include "foundation/ui/AbstractForm.h"

#include <QStringList>

class QPushButton;
class QTreeWidget;
class TADOConnection;
class TCustomADODataSet;

// A check list of the rows of a query; the checked rows' keys make one text
// ("key;key;key") that a setting keeps.
class TVyberZaznamuFormular : public TAbstractForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TVyberZaznamuFormular")
public:
    // Over a dataset that the caller has opened.
    TVyberZaznamuFormular(QWidget* AOwner, const QString& fieldcaptions, const QString& visiblefields,
        const QString& primaryfieldname, TCustomADODataSet& dataset);
    // Over its own query of the text.
    TVyberZaznamuFormular(QWidget* AOwner, const QString& fieldcaptions, const QString& visiblefields,
        const QString& primaryfieldname, const QString& sql, TADOConnection* connection);

    QTreeWidget* ListView = nullptr;
    QPushButton* B_VybratVse = nullptr;
    QPushButton* B_ZrusitVyber = nullptr;
    QPushButton* B_OK = nullptr;
    QPushButton* B_Storno = nullptr;
    // The key of each row, in the rows' order.
    QStringList values;

    void SelectRecords(const QString& keys, QChar separator);
    QString GetSelectRecords(QChar separator) const;
    void SelectAll(bool check);

    // On OK the selected values become the keys of the checked rows.
    static bool Execute(QWidget* AOwner, TADOConnection* connection, const QString& formcaption,
        QString& selectedvalues, const QString& fieldcaptions, const QString& visiblefields,
        const QString& primaryfieldname, const QString& sql);

private:
    void createControls();
    void buildList(const QString& fieldcaptions, const QString& visiblefields, const QString& primaryfieldname,
        TCustomADODataSet& dataset);
};
