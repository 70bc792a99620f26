/*
 * Supplies the widgets, queries and guards that the meal screens are built from. Most functions
 * stand alone, while TMealFilters combines several: it creates two list queries with ListQuery,
 * feeds them to look-ups, and turns ticked boxes with chosen codes into an SQL condition. Its
 * owner sets onChange, opens the lists and asks for the condition when notified. Codes can be
 * stored in and restored from a configuration container independently of the ticks.
 */
#include "domain/ordering/ui/MealsCommon.h"

#include "client/mainDM.h"
#include "database/DBPlatform.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"
#include "foundation/ui/GMessags.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace mealsui {

TMenuRangeHead MenuRangeHead(QWidget* dialog, QVBoxLayout* layout, const TMenuRangeCaptions& captions, TDateTime day)
{
    TMenuRangeHead head;
    head.title = new QLabel(captions.title, dialog);
    head.title->setObjectName(QStringLiteral("LabelNadpis"));
    QFont titleFont = head.title->font();
    titleFont.setBold(true);
    titleFont.setPointSize(titleFont.pointSize() + 2);
    head.title->setFont(titleFont);
    layout->addWidget(head.title);

    head.grid = new QGridLayout;
    head.canteenCaption = new QLabel(QStringLiteral("Refekta"), dialog);
    head.grid->addWidget(head.canteenCaption, 0, 0);
    head.canteenName = new QLabel(dialog);
    head.canteenName->setObjectName(QStringLiteral("LabelRefektaPopis"));
    QFont nameFont = head.canteenName->font();
    nameFont.setBold(true);
    head.canteenName->setFont(nameFont);
    // The name spans columns 1 to 3, so that row 0 is as wide as the row below with its two
    // captions and two pickers. Rows from 2 on are free for the caller.
    head.grid->addWidget(head.canteenName, 0, 1, 1, 3);
    auto picker = [&](const char* name) {
        auto* e = new TDateTimePicker(dialog);
        e->setDate(DateOf(day));
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    head.grid->addWidget(new QLabel(captions.from, dialog), 1, 0);
    head.from = picker(captions.fromName);
    head.grid->addWidget(head.from, 1, 1);
    head.grid->addWidget(new QLabel(captions.to, dialog), 1, 2);
    head.to = picker(captions.toName);
    head.grid->addWidget(head.to, 1, 3);
    layout->addLayout(head.grid);
    return head;
}

namespace {

const QString kTypDennihoJidla = QStringLiteral("TypDennihoJidla");
const QString kDruhJidla = QStringLiteral("DruhJidla");

QString keyText(const TDBLookupComboBox* box)
{
    const QVariant v = box->KeyValue();
    return v.isNull() ? QString() : v.toString();
}

} // namespace

bool PortionNormsUsed()
{
    TMainDataModule* dm = MainDM();
    // A missing data module or missing settings count as norms off, so callers need no check of
    // their own.
    return dm && dm->settings && dm->settings->getBoolean(4);
}

void ApplyPortionNormColumns(TDBGrid* grid)
{
    if (!grid || PortionNormsUsed())
        return;
    TDBGridColumns& columns = grid->Columns();
    columns.BeginUpdate();
    for (int i = 0; i < columns.Count(); ++i) {
        TColumn* column = columns[i];
        const QString name = column->FieldName();
        // The prefix picks out the price columns whatever their case. For example, "cenaJidla_B"
        // passes here and is hidden below, "cenaJidla_A" passes and is only retitled, and a column
        // such as "popis" is skipped.
        if (!name.startsWith(QLatin1String("cenaJidla_"), Qt::CaseInsensitive))
            continue;
        if (name.compare(QLatin1String("cenaJidla_A"), Qt::CaseInsensitive) == 0) {
            const TField* field = column->Field();
            // A title that still equals the field's display label has not been changed by the
            // user, so it may be replaced. A column without a field keeps its title.
            if (field && column->TitleCaption() == field->DisplayLabel())
                column->setTitleCaption(QStringLiteral("Cena jídla"));
        } else {
            column->setVisible(false);
        }
    }
    columns.EndUpdate();
}

TADOConnection* MainConnection()
{
    TAbstractDataModule* dm = MainDataModule();
    return dm ? dm->Connection.get() : nullptr;
}

// The query is returned closed and its connection may be null; openLists checks for that before
// opening.
std::unique_ptr<TADOQuery> ListQuery(const char* name, const QString& sql)
{
    auto q = std::make_unique<TADOQuery>(QString::fromLatin1(name));
    q->setConnection(MainConnection());
    q->LockType = ltReadOnly;
    q->SQL().setText(sql);
    return q;
}

void RunGuarded(const std::function<void()>& fn)
{
    try {
        // The silent abort is caught ahead of the general handlers so that no message appears for
        // it. Something thrown that is none of the three caught types still leaves this function.
        fn();
    } catch (const EAbort&) {
    } catch (const Exception& e) {
        ShowExceptionMessage(e);
    } catch (const std::exception& e) {
        ShowExceptionMessage(e);
    }
}

TDBEdit* BoundEdit(QWidget* parent, TDataSource* source, const char* name, const QString& field, int width)
{
    auto* e = new TDBEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setDataSource(source);
    e->setDataField(field);
    // Zero or a negative width leaves the edit's maximum width as it was.
    if (width > 0)
        e->setMaximumWidth(width);
    return e;
}

TDBCheckBox* BoundCheckBox(
    QWidget* parent, TDataSource* source, const char* name, const QString& field, const QString& caption)
{
    auto* box = new TDBCheckBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setText(caption);
    box->setDataSource(source);
    box->setDataField(field);
    box->setValueChecked(QStringLiteral("1"));
    box->setValueUnchecked(QStringLiteral("0"));
    return box;
}

// The sources point at the queries, so the queries have to be declared first in the class: members
// are built in declaration order and destroyed in reverse, which removes each source before its
// query.
TMealFilters::TMealFilters(QWidget* panel, QHBoxLayout* layout, const QString& typeCaption, const QString& kindCaption)
    : QObject(panel)
    , Q_TypJidla(ListQuery("Q_TypJidla", QStringLiteral("SELECT kod, popis FROM TypDennihoJidla ORDER BY poradi")))
    , Q_DruhJidla(ListQuery("Q_DruhJidla", QStringLiteral("SELECT kod, popis FROM DruhJidla ORDER BY Popis")))
    , DS_TypJidla(std::make_unique<TDataSource>(Q_TypJidla.get()))
    , DS_DruhJidla(std::make_unique<TDataSource>(Q_DruhJidla.get()))
{
    auto lookup = [panel](const char* name, TDataSource* list) {
        auto* box = new TDBLookupComboBox(panel);
        box->setObjectName(QString::fromLatin1(name));
        box->setListSource(list);
        box->setKeyField(QStringLiteral("kod"));
        box->setListField(QStringLiteral("kod;popis"));
        box->setListFieldIndex(0);
        box->setMinimumWidth(160);
        return box;
    };
    CB_TypJidla = new QCheckBox(typeCaption, panel);
    CB_TypJidla->setObjectName(QStringLiteral("CB_TypJidla"));
    DBLCB_TypJidla = lookup("DBLCB_TypJidla", DS_TypJidla.get());
    CB_DruhJidla = new QCheckBox(kindCaption, panel);
    CB_DruhJidla->setObjectName(QStringLiteral("CB_DruhJidla"));
    DBLCB_DruhJidla = lookup("DBLCB_DruhJidla", DS_DruhJidla.get());
    layout->addWidget(CB_TypJidla);
    layout->addWidget(DBLCB_TypJidla);
    layout->addSpacing(12);
    layout->addWidget(CB_DruhJidla);
    layout->addWidget(DBLCB_DruhJidla);
    layout->addStretch(1);
    // Touches all four controls, so it can run only once they exist. Both boxes start unticked,
    // hence both look-ups start disabled.
    enableLookups();

    // Reads onChange at the time of the click, so the owner may set it after construction or leave
    // it empty.
    auto changed = [this] {
        if (onChange)
            onChange();
    };
    // Qt emits clicked for a click but not for setChecked, so ticking a box from code neither
    // enables its look-up nor notifies the owner. The look-up is enabled before the owner hears of
    // the change.
    connect(CB_TypJidla, &QCheckBox::clicked, this, [this, changed] {
        enableLookups();
        changed();
    });
    connect(CB_DruhJidla, &QCheckBox::clicked, this, [this, changed] {
        enableLookups();
        changed();
    });
    // While the box is unticked its code takes no part in the condition, so a new choice would not
    // alter the result and is not reported.
    connect(DBLCB_TypJidla, &TDBLookupControl::Click, this, [this, changed] {
        if (CB_TypJidla->isChecked())
            changed();
    });
    connect(DBLCB_DruhJidla, &TDBLookupControl::Click, this, [this, changed] {
        if (CB_DruhJidla->isChecked())
            changed();
    });
}

// The look-ups belong to the panel and can outlive this object, while the list sources are
// destroyed with it. Detaching them keeps the look-ups from pointing at dead sources.
TMealFilters::~TMealFilters()
{
    DBLCB_TypJidla->setListSource(nullptr);
    DBLCB_DruhJidla->setListSource(nullptr);
}

void TMealFilters::enableLookups()
{
    DBLCB_TypJidla->setEnabled(CB_TypJidla->isChecked());
    DBLCB_DruhJidla->setEnabled(CB_DruhJidla->isChecked());
}

void TMealFilters::restoreCodes(TGConfigurationContainer* ccf)
{
    if (!ccf)
        return;
    const QString type = ccf->currentGetStringDefault(kTypDennihoJidla, QString());
    const QString kind = ccf->currentGetStringDefault(kDruhJidla, QString());
    // An empty stored text becomes a null key, meaning no choice, instead of a search for a row
    // whose code is empty.
    DBLCB_TypJidla->setKeyValue(type.isEmpty() ? QVariant() : QVariant(type));
    DBLCB_DruhJidla->setKeyValue(kind.isEmpty() ? QVariant() : QVariant(kind));
}

void TMealFilters::storeCodes(TGConfigurationContainer* ccf) const
{
    if (!ccf)
        return;
    ccf->currentSetStringDefault(kTypDennihoJidla, typeCode(), QString());
    ccf->currentSetStringDefault(kDruhJidla, kindCode(), QString());
}

void TMealFilters::openLists()
{
    // Without a connection the lists stay closed and no error is raised. A list that is already
    // open is left alone, so repeated calls do not run the queries again.
    for (TADOQuery* q : { Q_TypJidla.get(), Q_DruhJidla.get() })
        if (q->Connection() && !q->Active())
            q->Open();
}

void TMealFilters::closeLists()
{
    for (TADOQuery* q : { Q_TypJidla.get(), Q_DruhJidla.get() })
        if (q->Active())
            q->Close();
}

QString TMealFilters::typeCode() const
{
    return keyText(DBLCB_TypJidla);
}

QString TMealFilters::kindCode() const
{
    return keyText(DBLCB_DruhJidla);
}

QString TMealFilters::condition(
    const TADOConnection* connection, const QString& typeField, const QString& kindField) const
{
    // With only the type box ticked, field "TypJidla" and code "A", the result has the form
    // (TypJidla = 'A'). Two active filters are joined by AND; with none the text is empty, and the
    // caller must not put a bare WHERE in front of it. Both values go into one arg call, which
    // substitutes them in a single pass, so a "%1" inside a code is not replaced again.
    QStringList parts;
    // The codes go in as literals of the engine: a quote in a code stays text.
    if (CB_TypJidla->isChecked() && !typeCode().isEmpty())
        parts << QStringLiteral("(%1 = %2)").arg(typeField, DB_VariantToSQLConst(connection, typeCode(), false));
    if (CB_DruhJidla->isChecked() && !kindCode().isEmpty())
        parts << QStringLiteral("(%1 = %2)").arg(kindField, DB_VariantToSQLConst(connection, kindCode(), false));
    return parts.join(QStringLiteral(" AND "));
}

} // namespace mealsui
