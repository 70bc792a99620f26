/*
 * Offers the rows of a dataset as a check list and turns the checked rows into one separated text
 * of keys, and such a text back into check marks. Both constructors create the controls before
 * filling the list, because the filling needs the tree widget. Tree and keys run side by side: row
 * n of the tree belongs to values[n], and both the restoring and the collecting of keys rely on
 * that. Execute makes the whole round: query, list, marks from the caller's text, modal dialog,
 * keys back to the caller.
 */
#include "F_VyberZaznamuDoRetezce.h"

#include "foundation/NameCollation.h"
#include "platform/data/DataSet.h"
#include "platform/ui/DialogService.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>
#include <vector>

TVyberZaznamuFormular::TVyberZaznamuFormular(QWidget* AOwner, const QString& fieldcaptions,
    const QString& visiblefields, const QString& primaryfieldname, TCustomADODataSet& dataset)
    : TAbstractForm(AOwner)
{
    createControls();
    buildList(fieldcaptions, visiblefields, primaryfieldname, dataset);
}

TVyberZaznamuFormular::TVyberZaznamuFormular(QWidget* AOwner, const QString& fieldcaptions,
    const QString& visiblefields, const QString& primaryfieldname, const QString& sql, TADOConnection* connection)
    : TAbstractForm(AOwner)
{
    createControls();
    // The query may end with this constructor: buildList copies keys and cell texts out as strings
    // and keeps no field pointer after it returns.
    TADOQuery query;
    query.setConnection(connection);
    query.SQL().setText(sql);
    query.Open();
    buildList(fieldcaptions, visiblefields, primaryfieldname, query);
}

void TVyberZaznamuFormular::createControls()
{
    setWindowTitle(QStringLiteral("Výběr záznamů"));
    resize(480, 400);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    layout->addLayout(top);
    B_VybratVse = new QPushButton(QStringLiteral("Vybrat &vše"), this);
    B_VybratVse->setObjectName(QStringLiteral("B_VybratVse"));
    B_ZrusitVyber = new QPushButton(QStringLiteral("Zrušit výběr"), this);
    B_ZrusitVyber->setObjectName(QStringLiteral("B_ZrusitVyber"));
    top->addWidget(B_VybratVse);
    top->addWidget(B_ZrusitVyber);
    top->addStretch();
    ListView = new QTreeWidget(this);
    ListView->setObjectName(QStringLiteral("ListView"));
    ListView->setRootIsDecorated(false);
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    layout->addWidget(ListView, 1);
    auto* bottom = new QHBoxLayout;
    layout->addLayout(bottom);
    B_OK = new QPushButton(QStringLiteral("&OK"), this);
    B_OK->setObjectName(QStringLiteral("B_OK"));
    B_OK->setDefault(true);
    B_Storno = new QPushButton(QStringLiteral("&Storno"), this);
    B_Storno->setObjectName(QStringLiteral("B_Storno"));
    bottom->addStretch();
    bottom->addWidget(B_OK);
    bottom->addWidget(B_Storno);
    connect(B_VybratVse, &QPushButton::clicked, this, [this] { SelectAll(true); });
    connect(B_ZrusitVyber, &QPushButton::clicked, this, [this] { SelectAll(false); });
    // The buttons close with mrOk and mrCancel, the codes Execute tests, and F12 ends the dialog
    // just as OK does.
    connect(B_OK, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(B_Storno, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(new QShortcut(QKeySequence(Qt::Key_F12), this), &QShortcut::activated, this, [this] { done(mrOk); });
}

void TVyberZaznamuFormular::buildList(const QString& fieldcaptions, const QString& visiblefields,
    const QString& primaryfieldname, TCustomADODataSet& dataset)
{
    // The rows and their keys are emptied together, since a key is found by its row number alone.
    ListView->clear();
    values.clear();
    // Empty field names are dropped, but empty captions stay, because captions pair with the
    // fields by position: for the fields "a;b;c" the captions "Code;;Note" leave b without a
    // caption of its own.
    const QStringList fields = visiblefields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const QStringList captions = fieldcaptions.split(QLatin1Char(';'));
    // Every field is looked up before a row is taken, so that a missing one
    // fails the picker even over an empty result.
    TField& key = dataset.FieldByName(primaryfieldname);
    // The fields are resolved once; the same objects then give the values of whichever row the
    // dataset stands on.
    std::vector<TField*> shown;
    for (const QString& f : fields)
        shown.push_back(&dataset.FieldByName(f));

    ListView->setColumnCount(int(fields.size()));
    QStringList headings;
    QList<int> widths;
    for (int n = 0; n < fields.size(); ++n) {
        // value() gives an empty text past the end, so there may be fewer captions than fields.
        const QString word = captions.value(n);
        int width = -1;
        QString heading = word;
        const int colon = word.indexOf(QLatin1Char(':'));
        // A caption may carry a column width after its first colon: "Name:120" becomes the heading
        // "Name" with width 120. When no whole number follows, as in "Time: from", the full text
        // stays the heading and the width stays -1.
        if (colon >= 0) {
            bool isNumber = false;
            const int w = word.mid(colon + 1).trimmed().toInt(&isNumber);
            if (isNumber) {
                heading = word.left(colon);
                width = w;
            }
        }
        // The test is on the raw caption, not on the heading: an empty one takes the field's
        // display label, while ":80" keeps a blank heading with width 80.
        if (word.isEmpty())
            heading = shown[size_t(n)]->DisplayLabel();
        headings << heading;
        widths << width;
    }
    ListView->setHeaderLabels(headings);
    for (int n = 0; n < widths.size(); ++n) {
        if (widths[n] >= 0)
            ListView->header()->resizeSection(n, widths[n]);
    }

    // First() rewinds, so a dataset that the caller has already moved through is still listed from
    // its start.
    for (dataset.First(); !dataset.Eof(); dataset.Next()) {
        values << key.AsString();
        auto* item = new QTreeWidgetItem(ListView);
        item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
        // The check state has to be set even for an unchecked row, as a tree item shows no check
        // box until it has one.
        item->setCheckState(0, Qt::Unchecked);
        for (size_t n = 0; n < shown.size(); ++n)
            item->setText(int(n), shown[n]->AsString());
    }
}

void TVyberZaznamuFormular::SelectAll(bool check)
{
    for (int i = 0; i < ListView->topLevelItemCount(); ++i)
        ListView->topLevelItem(i)->setCheckState(0, check ? Qt::Checked : Qt::Unchecked);
}

// Makes the marks match a text of keys, whatever was checked before. A key without a row is passed
// over, so it is missing from the text collected later.
void TVyberZaznamuFormular::SelectRecords(const QString& keys, QChar separator)
{
    SelectAll(false);
    for (const QString& k : keys.split(separator, Qt::SkipEmptyParts)) {
        for (int row = 0; row < values.size() && row < ListView->topLevelItemCount(); ++row) {
            if (SameName(values[row], k)) {
                ListView->topLevelItem(row)->setCheckState(0, Qt::Checked);
                // One row per key: when rows share a key, the first of them gets the mark.
                break;
            }
        }
    }
}

// Gives the keys in the order of the rows, not of the text they were restored from: over rows 1,
// 2, 3 the text "3;1" comes back as "1;3". With nothing checked the text is empty.
QString TVyberZaznamuFormular::GetSelectRecords(QChar separator) const
{
    QStringList keys;
    for (int row = 0; row < ListView->topLevelItemCount() && row < values.size(); ++row) {
        if (ListView->topLevelItem(row)->checkState(0) == Qt::Checked)
            keys << values[row];
    }
    return keys.join(separator);
}

// selectedvalues is input and output: its keys set the initial marks, and it stays untouched
// unless the dialog ends with OK. OK with nothing checked returns true and empties it, so the
// caller can tell a cleared choice from a cancelled one.
bool TVyberZaznamuFormular::Execute(QWidget* AOwner, TADOConnection* connection, const QString& formcaption,
    QString& selectedvalues, const QString& fieldcaptions, const QString& visiblefields,
    const QString& primaryfieldname, const QString& sql)
{
    auto form = std::make_unique<TVyberZaznamuFormular>(
        AOwner, fieldcaptions, visiblefields, primaryfieldname, sql, connection);
    if (!formcaption.isEmpty())
        form->setWindowTitle(formcaption);
    form->SelectRecords(selectedvalues, QLatin1Char(';'));
    if (DialogService().execDialog(form.get(), mrCancel, form->windowTitle()) != mrOk)
        return false;
    selectedvalues = form->GetSelectRecords(QLatin1Char(';'));
    return true;
}
