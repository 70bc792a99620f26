/*
 * Lets the user tick which division types are to be shown and turns the ticks into a ';'-joined
 * string of codes and back. NastaveniSkupin drives a whole dialog run: it hands the codes to the
 * form, showEvent builds the list from the database through NaplnListBox, and B_OKClick reads the
 * ticks back through VratNastaveniRozdeleni. The two list functions are static and work on the
 * list widget they are given, so they depend on each other only through the item text "kod -
 * popis".
 */
#include "client/settings/F_NastaveniRozdeleniPP.h"

#include "foundation/GSysUtil.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DialogService.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

TNastaveniRozdeleniPPFormular::TNastaveniRozdeleniPPFormular(QWidget* AOwner)
    : TAbstractForm(AOwner)
{
    setObjectName(QStringLiteral("NastaveniRozdeleniPPFormular"));
    setWindowTitle(QStringLiteral("Nastavení zobrazených rozdělení"));
    auto* layout = new QVBoxLayout(this);
    L_Popis
        = new QLabel(QStringLiteral("Vyberte, která rozdělení se budou zobrazovat v seznamu pracovních poměrů"), this);
    L_Popis->setObjectName(QStringLiteral("L_Popis"));
    L_Popis->setWordWrap(true);
    layout->addWidget(L_Popis);
    CLB_TypyRozdeleni = new QListWidget(this);
    CLB_TypyRozdeleni->setObjectName(QStringLiteral("CLB_TypyRozdeleni"));
    layout->addWidget(CLB_TypyRozdeleni);
    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    B_OK = new QPushButton(QStringLiteral("OK"), this);
    B_OK->setObjectName(QStringLiteral("B_OK"));
    B_OK->setDefault(true);
    B_Storno = new QPushButton(QStringLiteral("Storno"), this);
    B_Storno->setObjectName(QStringLiteral("B_Storno"));
    buttons->addStretch();
    buttons->addWidget(B_OK);
    buttons->addWidget(B_Storno);
    connect(B_OK, &QPushButton::clicked, this, &TNastaveniRozdeleniPPFormular::B_OKClick);
    connect(B_Storno, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

// The list is filled here and not in the constructor because NastaveniSkupin sets SeznamRozdeleni
// only after the form has been constructed.
void TNastaveniRozdeleniPPFormular::showEvent(QShowEvent* event)
{
    TAbstractForm::showEvent(event);
    // NaplnListBox appends without clearing, so a second fill would double the items and reset the
    // user's ticks.
    if (m_filled)
        return;
    m_filled = true;
    NaplnListBox(CLB_TypyRozdeleni, SeznamRozdeleni);
}

// SeznamRozdeleni changes only here, so leaving with Storno keeps the list the form was given.
void TNastaveniRozdeleniPPFormular::B_OKClick()
{
    SeznamRozdeleni = VratNastaveniRozdeleni(CLB_TypyRozdeleni);
    done(mrOk);
}

void TNastaveniRozdeleniPPFormular::NaplnListBox(QListWidget* checkList, const QString& chosenCodes)
{
    TWaitCursor wait;
    // Empty parts are dropped: "A;;B;" gives just A and B.
    const QStringList chosen = chosenCodes.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    TAbstractDataModule* module = MainDataModule();
    TADOQuery query;
    query.setConnection(module ? module->Connection.get() : nullptr);
    // This order also decides the order of the result: with A and B in the table, "B;A" comes back
    // after OK as "A;B". A chosen code without a row here gets no item and so drops out of the
    // result.
    query.SQL().setText(QStringLiteral("select kod, popis from typRozdeleni order by kod"));
    query.Open();
    for (query.First(); !query.Eof(); query.Next()) {
        const QString kod = query.FieldByName(QStringLiteral("kod")).AsString();
        auto* item = new QListWidgetItem(
            kod + QStringLiteral(" - ") + query.FieldByName(QStringLiteral("popis")).AsString(), checkList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(chosen.contains(kod, Qt::CaseSensitive) ? Qt::Checked : Qt::Unchecked);
    }
    query.Close();
}

QString TNastaveniRozdeleniPPFormular::VratNastaveniRozdeleni(const QListWidget* checkList)
{
    QStringList codes;
    for (int i = 0; i < checkList->count(); ++i) {
        const QListWidgetItem* item = checkList->item(i);
        if (item->checkState() != Qt::Checked)
            continue;
        // The first word, leading delimiters skipped.
        const QString text = item->text();
        // For "A1 - Denni" start stays 0 and end stops at the space at 2, which gives "A1". The
        // code has to stand first in the text and contain neither a space nor '-', since both end
        // the word.
        int start = 0;
        while (start < text.size() && (text[start] == QLatin1Char(' ') || text[start] == QLatin1Char('-')))
            ++start;
        int end = start;
        while (end < text.size() && text[end] != QLatin1Char(' ') && text[end] != QLatin1Char('-'))
            ++end;
        if (end > start)
            codes << text.mid(start, end - start);
    }
    return codes.join(QLatin1Char(';'));
}

// The given codes are copied into the form before result is written, so a caller may pass the same
// variable for both.
bool TNastaveniRozdeleniPPFormular::NastaveniSkupin(QWidget* owner, const QString& chosenCodes, QString& result)
{
    auto form = std::make_unique<TNastaveniRozdeleniPPFormular>(owner);
    form->SeznamRozdeleni = chosenCodes;
    result = chosenCodes;
    if (DialogService().execDialog(form.get(), mrCancel, form->windowTitle()) != mrOk)
        return false;
    result = form->SeznamRozdeleni;
    return true;
}
