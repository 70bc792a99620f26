/*
 * Saves a grid's columns and fonts as named layouts in a configuration container and applies them
 * again. The constructor copies the designed columns and fonts; that copy supplies the defaults
 * when storing and the starting point when loading. Loading resets the columns to the copy, lays
 * the stored values over them, restores their order and then removes hidden ones. copyColumns
 * links each column to its counterpart through columnReference, and the later steps rely on those
 * links. The list of layouts and the choice of the current one are left to m_settings.
 */
#include "frame/DbGrColS.h"

#include "foundation/DateTimeValue.h"
#include "foundation/GStrUtil.h"
#include "foundation/GSysUtil.h"
#include "foundation/ui/GMessags.h"
#include "foundation/ui/GSysUtilUI.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/Translation.h"

#include <QMetaClassInfo>

#include <set>

namespace {

// These names are keys in the stored data, so changing one would leave existing layouts unread.
const QString kCurrentItem = QStringLiteral("CurrentColumnsSetting");
const QString kColumns = QStringLiteral("columns");
const QString kDBGrid = QStringLiteral("DBGrid");

// Messages that contain names are lambdas, so the names and the translation are filled in when the
// error occurs. renameNoCurrent takes no name and is built at once.
TNamedSettings::Texts layoutTexts()
{
    TNamedSettings::Texts t;
    t.createTaken = [](const QString& name) {
        return _(QStringLiteral("Nastavení sloupců s názvem: \"%1\" nelze vytvořit. Nastavení sloupců s takovým "
                                "názvem již existuje!"))
            .arg(name);
    };
    t.setCurrentMissing = [](const QString& name) {
        return _(QStringLiteral("Nastavení sloupců s názvem: \"%1\" nelze nastavit jako aktuální, nastavení s "
                                "takovým názvem neexistuje!"))
            .arg(name);
    };
    t.renameTaken = [](const QString& oldName, const QString& newName) {
        return _(QStringLiteral("Aktulní nastavení sloupců s názvem: \"%1\" nelze přejmenovat na: \"%2\", nastavení "
                                "sloupců s takovým názvem již existuje!"))
            .arg(oldName, newName);
    };
    t.renameNoCurrent = MethodErrorText(QStringLiteral("TDBGridColumnsSettings.renameCurrentSetting"))
        + QLatin1Char(' ') + _(QStringLiteral("Není nastaveno aktulní nastavení sloupců!"));
    t.deleteMissing = [](const QString& name) {
        return _(QStringLiteral("Nastavení sloupců s názvem: \"%1\" nelze zrušit. Nastavení sloupců s takovým "
                                "názvem neexistuje!"))
            .arg(name);
    };
    return t;
}

// Colours go into a layout as plain RGB values.
TColor rgb(TColor color)
{
    return ResolveSysColor(color);
}

// The name a form's class is known by: its most derived ClassName class info.
QString classNameOf(const QObject* object)
{
    if (!object)
        return {};
    // A class without the class info falls back to its C++ class name, and a null object gives an
    // empty text.
    const QMetaObject* mo = object->metaObject();
    const int i = mo->indexOfClassInfo("ClassName");
    return i >= 0 ? QString::fromLatin1(mo->classInfo(i).value()) : QString::fromLatin1(mo->className());
}

// Finds the entry of one field under the layout's "columns" container. With create set, missing
// containers are made on the way, so the layout can change; without it the result may be null and
// the caller must test it.
TGConfigurationContainer* columnEntry(TGConfigurationContainer* layout, const QString& fieldName, bool create)
{
    if (!layout)
        return nullptr;
    if (create)
        return NeedChildContainer(NeedChildContainer(layout, kColumns), fieldName);
    const TGConfigurationContainer* columns = ChildContainer(layout, kColumns);
    // The constness comes only from the lookup function. The layout was passed in as modifiable,
    // so writing to the entry is allowed.
    return const_cast<TGConfigurationContainer*>(ChildContainer(columns, fieldName));
}

bool has(const TGConfigurationContainer* entry, const QString& key)
{
    return entry && entry->currentIndexOf(key) >= 0;
}

} // namespace

// ---------------------------------------------------------------- TExtendedColumn

TExtendedColumn::TExtendedColumn(TDBGridColumns* collection)
    : TColumn(collection)
{
}

// A collection with this factory creates TExtendedColumn objects when it is assigned. The
// static_casts in this class depend on that.
TDBGridColumns::ColumnFactory TExtendedColumn::factory()
{
    return [](TDBGridColumns* c) -> TColumn* { return new TExtendedColumn(c); };
}

// ---------------------------------------------------------------- TDBGridColumnsSettings

TDBGridColumnsSettings::TDBGridColumnsSettings(TGConfigurationContainer* _ccf, TDBGrid* _DBGrid,
    const QStringList* primaryColumnNames, bool _defaultReadOnlyColumnStatus)
    : ccf(_ccf)
    , DBGrid(_DBGrid)
    , originalColumns(std::make_unique<TDBGridColumns>(_DBGrid, nullptr))
    , originalTitleFont(_DBGrid->TitleFont())
    , originalFont(_DBGrid->Font())
    , defaultReadOnlyColumnStatus(_defaultReadOnlyColumnStatus)
    , m_settings(_ccf, kCurrentItem, layoutTexts())
{
    originalColumns->setColumnFactory(TExtendedColumn::factory());
    // This first copy demands a field for every column, so the constructor throws when the grid
    // has a column without one.
    copyColumns(DBGrid->Columns(), *originalColumns, true);
    if (primaryColumnNames) {
        auto listed = [&](const QString& name) { return primaryColumnNames->contains(name, Qt::CaseInsensitive); };
        for (int i = 0; i < originalColumns->Count(); ++i) {
            auto* c = static_cast<TExtendedColumn*>(originalColumns->Items(i));
            const TField* f = c->Field();
            // A lookup column shows a value from elsewhere, so it counts as a key by the field it
            // looks up with, not by its own name. KeyFields is compared as one whole string,
            // ignoring case.
            const bool key = f && f->Lookup() ? listed(f->KeyFields) : listed(c->FieldName());
            if (key) {
                c->setReadOnly(true);
                c->primary = true;
            }
        }
    }
    // A grid whose columns are still the default ones gets its own set, refilled from the copy
    // taken above, which is why that copy has to come first. A grid with customized columns is
    // left as it is here, so its columns may stay plain TColumn objects until a layout is loaded.
    if (DBGrid->Columns().State() == TDBGridColumns::csDefault) {
        DBGrid->Columns().setState(TDBGridColumns::csCustomized);
        copyColumns(*originalColumns, DBGrid->Columns(), false);
    }
}

TDBGridColumnsSettings::~TDBGridColumnsSettings() = default;

void TDBGridColumnsSettings::copyColumns(
    TDBGridColumns& columnsFrom, TDBGridColumns& columnsTo, bool TestFieldAssignment)
{
    if (TestFieldAssignment) {
        // Checked before anything changes, so that a refused grid leaves the target as it was.
        for (int i = 0; i < columnsFrom.Count(); ++i) {
            TColumn* c = columnsFrom.Items(i);
            if (!c->Field()) {
                // The message names the window that holds the grid. If the grid is itself the
                // window, its parent is used, and without a parent the name stays empty.
                QWidget* holder = DBGrid->window() != DBGrid ? DBGrid->window() : DBGrid->parentWidget();
                throw Exception(_(QStringLiteral("Sloupec: \"%1\" v DBGridu ve formuláři: \"%2\", nemá vazbu na "
                                                 "žádnou položku dataSetu!"))
                                    .arg(c->TitleCaption(), classNameOf(holder)));
            }
        }
    }
    TWaitCursor wait;
    columnsTo.BeginUpdate();
    // Must be set before Assign, since the loop below casts each new column to TExtendedColumn.
    columnsTo.setColumnFactory(TExtendedColumn::factory());
    columnsTo.Assign(columnsFrom);
    // Assign keeps the order, so columns with the same index belong together. The link is set on
    // both sides when the source is extended too, and a source column then points to its newest
    // copy. After a load, each designed column therefore refers to the collection loaded last.
    for (int i = 0; i < columnsTo.Count() && i < columnsFrom.Count(); ++i) {
        auto* to = static_cast<TExtendedColumn*>(columnsTo.Items(i));
        TColumn* from = columnsFrom.Items(i);
        to->columnReference = from;
        if (auto* ext = qobject_cast<TExtendedColumn*>(from)) {
            ext->columnReference = to;
            to->primary = ext->primary;
        }
    }
    columnsTo.EndUpdate();
}

// Finds the designed column that belongs to a shown one. The reference counts only if it is found
// in originalColumns, because a designed column's own reference points the other way, to a copy.
// Otherwise the field name decides, and the result is null if no designed column has that name.
TColumn* TDBGridColumnsSettings::twinOf(TColumn* column) const
{
    if (auto* ext = qobject_cast<TExtendedColumn*>(column))
        if (ext->columnReference && originalColumns->IndexOf(ext->columnReference) >= 0)
            return ext->columnReference;
    return originalColumns->FindColumn(column->FieldName());
}

// Writes the columns into an existing layout, passing each value with its designed counterpart as
// the default. An empty name or an empty collection stores nothing and returns null, while an
// unknown name throws. Creating the layout is a separate step that must come first.
TGConfigurationContainer* TDBGridColumnsSettings::storeColumnsToCCF(
    TDBGridColumns& columns, const QString& nameOfColumnSetting)
{
    TWaitCursor wait;
    if (nameOfColumnSetting.isEmpty() || columns.Count() == 0)
        return nullptr;
    TGConfigurationContainer* layout = m_settings.find(nameOfColumnSetting);
    if (!layout)
        throw Exception(_(QStringLiteral("Aktuální stav sloupců nelze uložit do nastavení sloupců s názvem: \"%1\". "
                                         "Nastavení sloupců s takovým názvem neexistuje!"))
                            .arg(nameOfColumnSetting));
    layout->currentSetDateTime(QStringLiteral("lastSavingDateTime"), Now(), true);

    const int n = columns.Count();
    QVector<int> positions(n);
    // With no column hidden, the present order is the complete order and can be stored as it
    // stands.
    if (n == originalColumns->Count()) {
        for (int k = 0; k < n; ++k)
            positions[k] = k;
    } else {
        // Hidden columns keep their stored places; the shown ones share out
        // the places stored for them, in their present order.
        std::set<QString> sorted;
        // Designed A, B, C, D have places 0 to 3. If B is hidden and the grid shows D, A, C, the
        // places found are 3, 0 and 2. Sorted and dealt out in the shown order, they give D 0, A 2
        // and C 3, while B keeps 1.
        for (int k = 0; k < n; ++k) {
            TColumn* twin = twinOf(columns.Items(k));
            int stored = twin ? twin->Index() : k;
            if (twin) {
                // An unreadable entry is passed over and the designed index stands in for the
                // stored place.
                try {
                    if (const TGConfigurationContainer* e = columnEntry(layout, twin->FieldName(), false))
                        stored = e->currentGetIntegerDefault(QStringLiteral("Index"), twin->Index());
                } catch (const Exception&) {
                }
            }
            // Padding to four digits makes the texts sort like numbers: "0002" comes before
            // "0010", while "2" would come after "10".
            QString text = AddCharsLeft(QLatin1Char('0'), QString::number(stored), 4);
            // Two columns with the same stored place still need two places, so the second takes
            // one above the largest so far: 1, 3, 3 becomes 1, 3, 4. Without this the set would
            // hold fewer places than there are columns.
            if (!sorted.insert(text).second)
                sorted.insert(AddCharsLeft(QLatin1Char('0'), QString::number(sorted.rbegin()->toInt() + 1), 4));
        }
        auto it = sorted.begin();
        for (int k = 0; k < n && it != sorted.end(); ++k, ++it)
            positions[k] = it->toInt();
    }

    for (int k = 0; k < n; ++k) {
        TColumn* c = columns.Items(k);
        TColumn* d = twinOf(c);
        // Without a designed counterpart there are no defaults to store against, so the column is
        // left out of the layout.
        if (!d)
            continue;
        TGConfigurationContainer* e = columnEntry(layout, c->FieldName(), true);
        e->currentSetIntegerDefault(QStringLiteral("Index"), positions[k], d->Index());
        // With defaultReadOnlyColumnStatus set, the default is true whatever the design says.
        // loadColumnsFromCCF must use the same default, or a column would come back with a
        // different status than it was stored with.
        e->currentSetBooleanDefault(
            QStringLiteral("ReadOnly"), c->ReadOnly(), defaultReadOnlyColumnStatus ? true : d->ReadOnly());
        e->currentSetIntegerDefault(QStringLiteral("Width"), c->Width(), d->Width());
        e->currentSetIntegerDefault(QStringLiteral("Alignment"), c->Alignment(), d->Alignment());
        // Both sides are resolved before they are passed on, so a system colour and the equal
        // plain colour count as the same value.
        e->currentSetIntegerDefault(QStringLiteral("ColumnColor"), rgb(c->Color()), rgb(d->Color()));
        e->currentSetIntegerDefault(QStringLiteral("FontColor"), rgb(c->FontColor()), rgb(d->FontColor()));
        e->currentSetStringDefault(QStringLiteral("TitleCaption"), c->TitleCaption(), d->TitleCaption());
        e->currentSetIntegerDefault(QStringLiteral("TitleAlignment"), c->TitleAlignment(), d->TitleAlignment());
        e->currentSetIntegerDefault(QStringLiteral("TitleColor"), rgb(c->TitleColor()), rgb(d->TitleColor()));
        e->currentSetIntegerDefault(
            QStringLiteral("TitleFontColor"), rgb(c->TitleFontColor()), rgb(d->TitleFontColor()));
    }
    return layout;
}

// Rebuilds a collection from the designed columns and one stored layout. An empty name gives just
// the designed columns and returns null. An unknown name throws after that reset, so a caller that
// wants to keep the old columns has to check the name first, as loadColumnsSettingFromCCF does.
TGConfigurationContainer* TDBGridColumnsSettings::loadColumnsFromCCF(
    TDBGridColumns& columns, const QString& nameOfColumnSetting, bool removeInvisibleColumns)
{
    TWaitCursor wait;
    columns.BeginUpdate();
    // Ends the update on every way out, including the early return and the exceptions thrown
    // below.
    struct EndUpdate {
        TDBGridColumns& c;
        ~EndUpdate() { c.EndUpdate(); }
    } endUpdate { columns };

    // Also renews the references between designed and loaded columns, which the reordering below
    // uses to find each column.
    copyColumns(*originalColumns, columns, false);
    if (nameOfColumnSetting.isEmpty())
        return nullptr;
    TGConfigurationContainer* layout = m_settings.find(nameOfColumnSetting);
    if (!layout)
        throw Exception(_(QStringLiteral("Stav sloupců nelze obnovit z nastavení sloupců s názvem: \"%1\". Nastavení "
                                         "sloupců s takovým názvem neexistuje!"))
                            .arg(nameOfColumnSetting));

    // Both collections have the same order only until the moves below begin, so values are matched
    // by index here.
    for (int i = 0; i < columns.Count() && i < originalColumns->Count(); ++i) {
        TColumn* c = columns.Items(i);
        TColumn* d = originalColumns->Items(i);
        // A separate try for each column keeps a bad value from stopping the others. Values of the
        // same column that were set before the bad one stay in force.
        try {
            // Creates the entry if it is missing, so e can be used without a test, and loading may
            // add empty entries to the layout.
            const TGConfigurationContainer* e = columnEntry(layout, c->FieldName(), true);
            // A key that is absent leaves the designed value, which is its default.
            c->setReadOnly(e->currentGetBooleanDefault(
                QStringLiteral("ReadOnly"), defaultReadOnlyColumnStatus ? true : d->ReadOnly()));
            if (has(e, QStringLiteral("Width")))
                c->setWidth(e->currentGetInteger(QStringLiteral("Width")));
            if (has(e, QStringLiteral("Alignment")))
                c->setAlignment(e->currentGetInteger(QStringLiteral("Alignment")));
            if (has(e, QStringLiteral("ColumnColor")))
                c->setColor(e->currentGetInteger(QStringLiteral("ColumnColor")));
            if (has(e, QStringLiteral("FontColor")))
                c->setFontColor(e->currentGetInteger(QStringLiteral("FontColor")));
            if (has(e, QStringLiteral("TitleCaption")))
                c->setTitleCaption(e->currentGetString(QStringLiteral("TitleCaption")));
            if (has(e, QStringLiteral("TitleAlignment")))
                c->setTitleAlignment(e->currentGetInteger(QStringLiteral("TitleAlignment")));
            if (has(e, QStringLiteral("TitleColor")))
                c->setTitleColor(e->currentGetInteger(QStringLiteral("TitleColor")));
            if (has(e, QStringLiteral("TitleFontColor")))
                c->setTitleFontColor(e->currentGetInteger(QStringLiteral("TitleFontColor")));
        } catch (const Exception&) {
            // A damaged entry leaves the column as designed.
        }
    }

    const int last = columns.Count() - 1;
    // Takes the designed columns one by one and swaps each into its stored place. A swap disturbs
    // only the column standing in the target place, so with distinct stored places a column
    // already put right is not moved again.
    for (int j = 0; j < originalColumns->Count() && last >= 0; ++j) {
        auto* d = static_cast<TExtendedColumn*>(originalColumns->Items(j));
        int stored = j;
        try {
            if (const TGConfigurationContainer* e = columnEntry(layout, d->FieldName(), false))
                stored = e->currentGetIntegerDefault(QStringLiteral("Index"), j);
        } catch (const Exception&) {
        }
        int present = columns.IndexOf(d->columnReference);
        if (present < 0)
            continue;
        // A layout can hold a place beyond the last column, for instance after the grid has lost
        // columns. Such a place is brought back to the end.
        stored = qBound(0, stored, last);
        present = qBound(0, present, last);
        if (stored == present)
            continue;
        const int low = qMin(stored, present), high = qMax(stored, present);
        // The two moves together are a swap. With A, B, C, D and places 1 and 3, the first gives
        // A, D, B, C and the second A, D, C, B. A single move would shift the columns in between.
        columns.Move(high, low);
        columns.Move(low + 1, high);
    }

    if (removeInvisibleColumns) {
        bool shownAfter = false;
        // Runs backwards, so that a deletion does not change the indexes still to be visited. On
        // reaching index 0, shownAfter also tells whether any column will remain.
        for (int i = columns.Count() - 1; i >= 0; --i) {
            TColumn* c = columns.Items(i);
            if (getColumnVisibility(c->FieldName(), layout)) {
                shownAfter = true;
                continue;
            }
            // If every column is hidden, the first one in the restored order is kept. The change
            // is also written to the layout, so the warning does not return at the next load.
            if (i == 0 && !shownAfter) {
                WarnInfoMsg(_(QStringLiteral("Alespoň jeden sloupec musí zůstat viditelný.")) + QLatin1Char('\r')
                    + _(QStringLiteral("Slupec: \"%1\" bude nastaven jako viditelný!")).arg(c->TitleCaption()));
                setColumnVisibility(c->FieldName(), layout, true);
                continue;
            }
            columns.Delete(i);
        }
    }
    return layout;
}

// Writes both fonts into the layout's "DBGrid" container, with the grid's original fonts as
// defaults. Without a layout it does nothing.
void TDBGridColumnsSettings::storeDBGridSetting(
    const TGridFont& titleFont, const TGridFont& font, TGConfigurationContainer* currentSettingCCF)
{
    if (!currentSettingCCF)
        return;
    TGConfigurationContainer* e = NeedChildContainer(currentSettingCCF, kDBGrid);
    // The prefix keeps the two fonts apart in one container, for example "TitleFontSize" and
    // "FontSize". The read lambda in loadDBGridSetting builds the same keys, so both must be
    // changed together.
    auto write = [e](const QString& prefix, const TGridFont& f, const TGridFont& d) {
        e->currentSetIntegerDefault(prefix + QStringLiteral("Size"), f.Size, d.Size);
        e->currentSetIntegerDefault(prefix + QStringLiteral("Charset"), f.Charset, d.Charset);
        e->currentSetStringDefault(prefix + QStringLiteral("Name"), f.Name, d.Name);
        e->currentSetBooleanDefault(prefix + QStringLiteral("Style_fsBold"), f.Bold, d.Bold);
        e->currentSetBooleanDefault(prefix + QStringLiteral("Style_fsItalic"), f.Italic, d.Italic);
        e->currentSetBooleanDefault(prefix + QStringLiteral("Style_fsUnderline"), f.Underline, d.Underline);
        e->currentSetBooleanDefault(prefix + QStringLiteral("Style_fsStrikeOut"), f.StrikeOut, d.StrikeOut);
    };
    write(QStringLiteral("TitleFont"), titleFont, originalTitleFont);
    write(QStringLiteral("Font"), font, originalFont);
}

// Fills both fonts from the layout, or with the grid's original fonts when there is no layout. The
// arguments are also input, because the colours they arrive with are kept.
void TDBGridColumnsSettings::loadDBGridSetting(
    TGridFont& titleFont, TGridFont& font, TGConfigurationContainer* currentSettingCCF)
{
    auto read = [](const TGConfigurationContainer* e, const QString& prefix, TGridFont& f, const TGridFont& d) {
        // The fonts' colours belong to the grid, not to a layout.
        const TColor color = f.Color;
        // The original font is put in first, so an error halfway leaves original values in the
        // parts not yet read.
        f = d;
        f.Color = color;
        if (!e)
            return;
        try {
            f.Size = e->currentGetIntegerDefault(prefix + QStringLiteral("Size"), d.Size);
            f.Charset = e->currentGetIntegerDefault(prefix + QStringLiteral("Charset"), d.Charset);
            f.Name = e->currentGetStringDefault(prefix + QStringLiteral("Name"), d.Name);
            f.Bold = e->currentGetBooleanDefault(prefix + QStringLiteral("Style_fsBold"), d.Bold);
            f.Italic = e->currentGetBooleanDefault(prefix + QStringLiteral("Style_fsItalic"), d.Italic);
            f.Underline = e->currentGetBooleanDefault(prefix + QStringLiteral("Style_fsUnderline"), d.Underline);
            f.StrikeOut = e->currentGetBooleanDefault(prefix + QStringLiteral("Style_fsStrikeOut"), d.StrikeOut);
        } catch (const Exception&) {
        }
    };
    const TGConfigurationContainer* e = currentSettingCCF ? NeedChildContainer(currentSettingCCF, kDBGrid) : nullptr;
    read(e, QStringLiteral("TitleFont"), titleFont, originalTitleFont);
    read(e, QStringLiteral("Font"), font, originalFont);
}

// A column counts as visible unless the layout says otherwise. A missing layout, entry or value,
// and one that cannot be read, all give true, so damaged data cannot hide a column.
bool TDBGridColumnsSettings::getColumnVisibility(
    const QString& columnFieldName, TGConfigurationContainer* currentSettingCCF) const
{
    try {
        const TGConfigurationContainer* e = columnEntry(currentSettingCCF, columnFieldName, false);
        return e ? e->currentGetBooleanDefault(QStringLiteral("Visible"), true) : true;
    } catch (const Exception&) {
        return true;
    }
}

// Changes only the layout, creating the column's entry if needed. The grid shows the change at the
// next load that removes invisible columns.
void TDBGridColumnsSettings::setColumnVisibility(
    const QString& columnFieldName, TGConfigurationContainer* currentSettingCCF, bool visible)
{
    if (!currentSettingCCF)
        return;
    columnEntry(currentSettingCCF, columnFieldName, true)
        ->currentSetBooleanDefault(QStringLiteral("Visible"), visible, true);
}

TGConfigurationContainer* TDBGridColumnsSettings::storeColumnsSettingToCCF(const QString& nameOfColumnSetting)
{
    if (nameOfColumnSetting.isEmpty() || DBGrid->Columns().Count() == 0)
        return nullptr;
    // Comes before the fonts because it looks the layout up and throws if it does not exist.
    TGConfigurationContainer* layout = storeColumnsToCCF(DBGrid->Columns(), nameOfColumnSetting);
    storeDBGridSetting(DBGrid->TitleFont(), DBGrid->Font(), layout);
    return layout;
}

// Applies a layout to the grid itself, fonts first and then columns. An empty name brings back the
// original fonts and the designed columns.
TGConfigurationContainer* TDBGridColumnsSettings::loadColumnsSettingFromCCF(
    const QString& nameOfColumnSetting, bool removeInvisibleColumns)
{
    TGConfigurationContainer* layout = nullptr;
    if (!nameOfColumnSetting.isEmpty()) {
        // Looked up before anything is changed, so an unknown name leaves the grid's fonts and
        // columns untouched.
        layout = m_settings.find(nameOfColumnSetting);
        if (!layout)
            throw Exception(_(QStringLiteral("Stav sloupců nelze obnovit z nastavení sloupců s názvem: \"%1\". "
                                             "Nastavení sloupců s takovým názvem neexistuje!"))
                                .arg(nameOfColumnSetting));
    }
    TGridFont title = DBGrid->TitleFont(), font = DBGrid->Font();
    loadDBGridSetting(title, font, layout);
    DBGrid->setTitleFont(title);
    DBGrid->setFont(font);
    return loadColumnsFromCCF(DBGrid->Columns(), nameOfColumnSetting, removeInvisibleColumns);
}

void TDBGridColumnsSettings::getListOfSettings(QStringList& list) const
{
    list = m_settings.names();
}

// Creates only the layout; the present columns get into it through a later
// storeColumnsSettingToCCF.
TGConfigurationContainer* TDBGridColumnsSettings::createSetting(const QString& nameOfSetting)
{
    return m_settings.create(nameOfSetting);
}

QString TDBGridColumnsSettings::getCurrentSetting() const
{
    return m_settings.current();
}

TGConfigurationContainer* TDBGridColumnsSettings::getCurrentSettingCCF() const
{
    return m_settings.currentCCF();
}

// Changes only which layout is current. The grid keeps its columns until loadColumnsSettingFromCCF
// is called.
TGConfigurationContainer* TDBGridColumnsSettings::setCurrentSetting(const QString& nameOfSetting)
{
    return m_settings.setCurrent(nameOfSetting);
}

TGConfigurationContainer* TDBGridColumnsSettings::renameCurrentSetting(const QString& newNameOfSetting)
{
    return m_settings.renameCurrent(newNameOfSetting);
}

TGConfigurationContainer* TDBGridColumnsSettings::deletetSetting(const QString& nameOfSetting)
{
    return m_settings.remove(nameOfSetting);
}

// To be called after the grid has its new colour, with the old one as the argument. The designed
// copy is changed along with the grid, or the next load would bring the old colour back. Columns
// in any other colour are left alone, but one deliberately given the old default colour changes
// too.
void TDBGridColumnsSettings::UpdateDefaultColumnColors(TColor olddefaultcolor)
{
    const TColor now = DBGrid->Color();
    for (TDBGridColumns* set : { &DBGrid->Columns(), originalColumns.get() })
        for (int i = 0; i < set->Count(); ++i)
            if (set->Items(i)->Color() == olddefaultcolor)
                set->Items(i)->setColor(now);
}

// Makes key columns writable only while a record is being inserted, and read-only in every other
// state or without a dataset. This overrides the ReadOnly value a layout gave them, so it has to
// run again after a load as well as after a change of state.
void TDBGridColumnsSettings::changeKeyColumnsReadOnlyStatusAccordingToDataSetState()
{
    TDBGridColumns& columns = DBGrid->Columns();
    // Plain columns carry no primary flag. The first column is enough to tell, because copyColumns
    // makes all columns of a collection extended together.
    if (columns.Count() == 0 || !qobject_cast<TExtendedColumn*>(columns.Items(0)))
        return;
    TWaitCursor wait;
    const TCustomADODataSet* ds = DBGrid->DataSet();
    const bool inserting = ds && ds->State() == dsInsert;
    columns.BeginUpdate();
    for (int i = 0; i < columns.Count(); ++i)
        if (auto* c = qobject_cast<TExtendedColumn*>(columns.Items(i)); c && c->primary)
            c->setReadOnly(!inserting);
    columns.EndUpdate();
}
