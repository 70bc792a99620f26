/*
 * Imports lines of text into a database table, driven by a semicolon-separated column list, and
 * provides the form for choosing the file and that list. The form opens an empty dataset on the
 * table and passes it with the file name to ImportDataFromTextFile, which decodes the bytes for
 * ImportDataFromText. That method checks the columns first, then posts every non-blank line in its
 * own transaction through AssignValuesToFieldsAndPost. A failing line is rolled back and ends the
 * import, while lines committed before it stay.
 */
#include "ImportTextFrm.h"

#include "database/DBUtils.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"
#include "foundation/GSysUtil.h"
#include "foundation/ui/GMessags.h"
#include "frame/ADModule.h"
#include "platform/data/DataSet.h"
#include "platform/os/CodePage1250.h"
#include "platform/os/Translation.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

namespace {

// Keys of the form's remembered settings in the configuration container. FormShow reads them back,
// so changing a text here loses the values already stored under it.
const QString kInputFile = QStringLiteral("VstupniSoubor");
const QString kColumnList = QStringLiteral("NastaveniSloupcu");
const QString kColumnsFromFile = QStringLiteral("NacistSloupceZeSouboru");
const QString kShowSettings = QStringLiteral("ZobrazitNastaveni");
const QString kCountItem = QStringLiteral("$CNT");

// Upper limit for the copies of one line; 0 means no limit.
std::atomic<int> g_copyCountCap { 0 };

// The words of a text split at one character, empty words skipped.
QStringList words(const QString& text, QChar separator)
{
    // Skipping empty words decides the kind of a column: "A=" or "=1" has one word and is not
    // taken as a constant. "A=1=2" has three, of which the parser uses the first two.
    return text.split(separator, Qt::SkipEmptyParts);
}

QString failureText(const std::exception& e)
{
    // An Exception carries its text as a QString; other exceptions offer only bytes, read here as
    // UTF-8.
    if (const auto* own = dynamic_cast<const Exception*>(&e))
        return own->Message();
    return QString::fromUtf8(e.what());
}

// The values of a line split at any of the separators, keeping empty values.
QStringList splitValues(const QString& line, const QString& separators)
{
    // The result has one value more than the line has separators: "a;;b;" gives "a", "", "b" and
    // "". An empty line gives one empty value. Quotes have no special meaning, so a separator
    // inside them splits as well.
    QStringList out;
    QString current;
    for (const QChar c : line) {
        if (separators.contains(c)) {
            out << current;
            current.clear();
        } else {
            current += c;
        }
    }
    out << current;
    return out;
}

// Takes the rows posted in a transaction about to be rolled back out of the
// rows the dataset holds. Nothing is deleted in the table: the rollback takes
// the inserts back, and a delete by the row's values would also hit the other
// copies of a table without a key. Returns what failed, or nothing.
QString forgetPostedRows(TCustomADODataSet& dataset, const std::vector<TBookmark>& posted)
{
    try {
        // Goes from the last posted row back to the first and passes over bookmarks that no longer
        // lead to a row.
        for (auto it = posted.rbegin(); it != posted.rend(); ++it) {
            if (it->isNull() || !dataset.BookmarkValid(*it))
                continue;
            dataset.GotoBookmark(*it);
            dataset.ForgetCurrentRow();
        }
    } catch (const std::exception& e) {
        // Returned instead of thrown, so that the caller still reaches its rollback.
        return failureText(e);
    }
    return {};
}

QAction* newAction(QWidget* owner, const char* name, const QString& caption, const QString& hint = {})
{
    auto* a = new QAction(caption, owner);
    a->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty())
        a->setStatusTip(hint);
    // A shortcut works only for an action that has been added to a widget; Escape on A_Close
    // depends on this.
    owner->addAction(a);
    return a;
}

} // namespace

// ---------------------------------------------------------------- the column list

QVector<TImportColumnItem> TImportTextForm::ParseColumnList(const QString& fieldnames)
{
    // Each item between semicolons becomes one entry, empty ones included, since their position
    // matters. "A;;#B;C=1;D<A;E/0;$cnt" gives Value A, Skip, Serial B, Constant C with 1, Copy of
    // A into D, Value E with fallback 0, and Count. The first matching test wins, so "A=1/2" is a
    // Constant with the argument "1/2". An empty list gives a single Skip.
    QVector<TImportColumnItem> items;
    for (const QString& raw : fieldnames.split(QLatin1Char(';'))) {
        const QString text = raw.trimmed();
        TImportColumnItem item;
        if (text.isEmpty()) {
            item.kind = TImportColumnItem::Skip;
        } else if (text.compare(kCountItem, Qt::CaseInsensitive) == 0) {
            item.kind = TImportColumnItem::Count;
        } else if (text.startsWith(QLatin1Char('#'))) {
            item.kind = TImportColumnItem::Serial;
            item.field = text.mid(1).trimmed();
        } else if (const QStringList w = words(text, QLatin1Char('=')); w.size() >= 2) {
            item.kind = TImportColumnItem::Constant;
            item.field = w[0].trimmed();
            item.argument = w[1].trimmed();
        } else if (const QStringList c = words(text, QLatin1Char('<')); c.size() >= 2) {
            item.kind = TImportColumnItem::Copy;
            item.field = c[0].trimmed();
            item.argument = c[1].trimmed();
        } else {
            item.kind = TImportColumnItem::Value;
            const QStringList d = words(text, QLatin1Char('/'));
            // A text of slashes alone has no words; it stays the field name
            // so that the field check refuses it by its text.
            item.field = d.isEmpty() ? text : d[0].trimmed();
            if (d.size() >= 2)
                item.argument = d[1].trimmed();
        }
        items << item;
    }
    return items;
}

void TImportTextForm::CheckColumnList(const TCustomADODataSet& dataset, const QVector<TImportColumnItem>& items)
{
    // The fields found are not used; the lookup is made for the exception that an unknown name
    // raises. A Copy needs both its target and its source.
    for (const TImportColumnItem& item : items) {
        switch (item.kind) {
        case TImportColumnItem::Skip:
        case TImportColumnItem::Count:
            break;
        case TImportColumnItem::Copy:
            dataset.FieldByName(item.field);
            dataset.FieldByName(item.argument);
            break;
        case TImportColumnItem::Serial:
        case TImportColumnItem::Constant:
        case TImportColumnItem::Value:
            dataset.FieldByName(item.field);
            break;
        }
    }
}

int TImportTextForm::AssignValuesToFields(TCustomADODataSet& dataset, const QString& tablename,
    const QString& fieldnames, const QString& valuesstr, const QString& separators)
{
    // Fills a new row from one line and leaves it unposted. With the list "A;;B/0;$CNT" the line
    // "x;y;;3" sets A to x, drops y, sets B to 0 and returns 3. Items are worked through from left
    // to right, so a Copy sees its source only if the source's item stands before it.
    const QVector<TImportColumnItem> items = ParseColumnList(fieldnames);
    CheckColumnList(dataset, items);
    const QStringList values = splitValues(valuesstr, separators);
    int next = 0;
    // Only Skip, Count and Value items take a value from the line. With "K=1;N" the line "abc"
    // therefore puts abc into N. Once the values run out, empty ones are supplied; surplus values
    // are ignored.
    auto nextValue = [&]() { return next < values.size() ? values[next++] : QString(); };

    // Opens the new row, which the caller has to post or cancel.
    dataset.Append();
    int count = 0;
    for (const TImportColumnItem& item : items) {
        switch (item.kind) {
        case TImportColumnItem::Skip:
            // The value is taken and dropped to keep the following items in step with the line.
            nextValue();
            break;
        case TImportColumnItem::Count: {
            bool ok = false;
            const int n = nextValue().toInt(&ok);
            // A value that is not a whole number leaves the count as it was, 0 unless an earlier
            // item set it.
            if (ok)
                count = n;
            break;
        }
        case TImportColumnItem::Serial: {
            TField& field = dataset.FieldByName(item.field);
            TADOConnection* connection = dataset.Connection();
            if (!connection)
                throw EDatabaseError(QStringLiteral("%1: Missing connection").arg(dataset.Name));
            // The dataset's own name of the field goes into the statement,
            // never the text of the list.
            field.setAsInteger(getNextRecordSerialNumber(*connection, tablename, field.FieldName()));
            // Requested for each row separately, so the copies of one line ask for a new number
            // each time.
            break;
        }
        case TImportColumnItem::Constant:
            if (!item.argument.isEmpty())
                dataset.FieldByName(item.field).setAsString(item.argument);
            break;
        case TImportColumnItem::Copy: {
            const QString value = dataset.FieldByName(item.argument).AsString();
            // An empty source does not touch the target, which keeps what it has held since
            // Append.
            if (!value.isEmpty())
                dataset.FieldByName(item.field).setAsString(value);
            break;
        }
        case TImportColumnItem::Value: {
            QString value = nextValue();
            // The text after the slash stands in for an empty value. If that is empty too, the
            // field is left alone and not set to an empty text.
            if (value.isEmpty())
                value = item.argument;
            if (!value.isEmpty())
                dataset.FieldByName(item.field).setAsString(value);
            break;
        }
        }
    }
    return count;
}

int TImportTextForm::AssignValuesToFieldsAndPost(TCustomADODataSet& dataset, const QString& tablename,
    const QString& fieldnames, const QString& valuesstr, const QString& separators)
{
    const int count = AssignValuesToFields(dataset, tablename, fieldnames, valuesstr, separators);
    dataset.Post();
    return count;
}

// ---------------------------------------------------------------- files

void TImportTextForm::SetCopyCountCapSeam(int cap)
{
    // A negative cap is stored as 0 and so removes the limit.
    g_copyCountCap = std::max(cap, 0);
}

QString TImportTextForm::DecodeImportFile(const QByteArray& bytes)
{
    // The three-byte mark at the start selects UTF-8 and is cut off, as it would otherwise become
    // part of the first column name or value. Bytes without it are read as code page 1250.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    return FromCP1250(bytes);
}

int TImportTextForm::ImportDataFromText(TCustomADODataSet& dataset, const QString& text, const QString& tablename,
    const QString& fieldnames, bool showOKInfo)
{
    TWaitCursor wait;
    // Split at the line feed first, with the carriage return cut off afterwards, so both kinds of
    // line ends work. "a\r\nb\r\n" gives "a\r", "b\r" and an empty text; the empty one is dropped
    // and two lines remain, "a" and "b".
    QStringList lines = text.split(QLatin1Char('\n'));
    // A final line break ends the last line; it does not begin another.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);

    // Index of the first data line. With a blank column list the first line supplies the columns
    // and the data start at index 1. An empty text then gives a list of one Skip and an import of
    // 0 lines.
    int first = 0;
    QString columns = fieldnames;
    if (columns.trimmed().isEmpty())
        columns = first < lines.size() ? lines[first++] : QString();
    // Checked before the first transaction, so a wrong field name stops the import with no row
    // written.
    CheckColumnList(dataset, ParseColumnList(columns));

    TADOConnection* connection = dataset.Connection();
    if (!connection)
        throw EDatabaseError(QStringLiteral("%1: Missing connection").arg(dataset.Name));
    const QString separators = QStringLiteral(";");
    int imported = 0;
    int lineNumber = 0;
    for (int i = first; i < lines.size(); ++i) {
        ++lineNumber;
        const QString& line = lines[i];
        if (line.trimmed().isEmpty())
            continue;
        // The copies of one line go in together or not at all, and the rows
        // held by the dataset follow the table.
        std::vector<TBookmark> posted;
        // Tells a failed BeginTrans from later failures; without a transaction there is nothing to
        // roll back.
        bool begun = false;
        try {
            connection->BeginTrans();
            begun = true;
            // The count is known only once the line has been read into a row, so one row is always
            // posted first. A count of 0, 1 or less than 0 thus gives one row; 3 gives two more
            // passes of the loop below, three rows in all.
            int copies = AssignValuesToFieldsAndPost(dataset, tablename, columns, line, separators);
            posted.push_back(dataset.GetBookmark());
            if (const int cap = g_copyCountCap; cap > 0)
                copies = std::min(copies, cap);
            for (int c = 1; c < copies; ++c) {
                AssignValuesToFieldsAndPost(dataset, tablename, columns, line, separators);
                // The bookmark is taken right after the post, while the new row is current;
                // forgetPostedRows finds the row by it.
                posted.push_back(dataset.GetBookmark());
            }
            connection->CommitTrans();
        } catch (const std::exception& e) {
            // The original failure is put into words before the cleanup, whose own failures are
            // appended to it and do not replace it.
            QString failure = failureText(e);
            // Drops a row still being filled in. Rows already posted are handled by
            // forgetPostedRows.
            dataset.Cancel();
            if (begun) {
                QStringList cleanup;
                // The rows held in memory are forgotten before the table is rolled back, and a
                // failure here does not keep the rollback from being tried.
                if (const QString forgotten = forgetPostedRows(dataset, posted); !forgotten.isEmpty())
                    cleanup << forgotten;
                try {
                    connection->RollbackTrans();
                } catch (const std::exception& rollback) {
                    cleanup << failureText(rollback);
                }
                if (!cleanup.isEmpty())
                    failure += QStringLiteral("\r\n")
                        + _(QStringLiteral("Zápis řádku se nepodařilo vzít zpět: %1")).arg(cleanup.join(QStringLiteral("\r\n")));
            }
            // Ends the whole import at the first failing line. The number of imported lines tells
            // the user how many stay in the table, as each was committed on its own.
            throw Exception(QStringLiteral("Při importu došlo k chybě na řádku %1: \r\n%2\r\nBylo načteno %3 záznamů.")
                                .arg(lineNumber)
                                .arg(failure)
                                .arg(imported));
        }
        // Counts lines, not rows: a line posted in three copies adds 1.
        ++imported;
    }
    if (showOKInfo)
        InfoMsg(QStringLiteral("Import souboru proběhl v pořádku. Bylo načteno %1 záznamů.").arg(imported));
    return imported;
}

int TImportTextForm::ImportDataFromTextFile(TCustomADODataSet& dataset, const QString& filename,
    const QString& tablename, const QString& fieldnames, bool showOKInfo)
{
    // Read in a block of its own, so the file is closed before the import starts. The import sets
    // its own wait cursor.
    QByteArray bytes;
    {
        TWaitCursor wait;
        QFile file(filename);
        if (!file.open(QIODevice::ReadOnly))
            throw Exception(QStringLiteral("Nelze otevřít soubor %1!").arg(filename));
        bytes = file.readAll();
    }
    return ImportDataFromText(dataset, DecodeImportFile(bytes), tablename, fieldnames, showOKInfo);
}

int TImportTextForm::ImportDataFromTextFile(TADOConnection& connection, const QString& tablename,
    const QString& filename, const QString& fieldnames, bool showOKInfo)
{
    TADOQuery query;
    query.setConnection(&connection);
    query.SQL().Add(QStringLiteral("select * from ") + tablename);
    // The condition is never true, so the query opens without rows and supplies just the table's
    // fields for appending.
    query.SQL().Add(QStringLiteral("where 0=1"));
    query.Open();
    return ImportDataFromTextFile(query, filename, tablename, fieldnames, showOKInfo);
}

// ---------------------------------------------------------------- the form

TImportTextForm::TImportTextForm(
    QWidget* AOwner, const QString& _tablename, const QString& fieldnames, TGConfigurationContainer* _ccf)
    : TAbstractDBForm(AOwner)
    , tablename(_tablename)
    , defaultfieldnames(fieldnames)
    , ccf(_ccf)
{
    setObjectName(QStringLiteral("ImportTextForm"));
    setWindowTitle(QStringLiteral("Import seznamu z textového souboru"));
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);
    Q_Import = createDataSet<TADOQuery>(QStringLiteral("Q_Import"));

    A_Import = newAction(this, "A_Import", QStringLiteral("Importovat"));
    A_Close = newAction(this, "A_Close", QStringLiteral("&Zavřít"));
    A_Close->setShortcut(QKeySequence(Qt::Key_Escape));
    A_Settings = newAction(this, "A_Settings", QStringLiteral("Nastavení sloupců ..."));
    A_Settings->setCheckable(true);
    A_DefaultSettings = newAction(this, "A_DefaultSettings", QStringLiteral("Výchozí"));
    A_OpenFile = newAction(this, "A_OpenFile", QStringLiteral("..."));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    P_Main = new QFrame(this);
    P_Main->setObjectName(QStringLiteral("P_Main"));
    auto* main = new QVBoxLayout(P_Main);
    main->addWidget(new QLabel(QStringLiteral("Zadejte vstupní textový soubor pro import"), P_Main));
    auto* fileRow = new QHBoxLayout;
    E_FileName = new QLineEdit(P_Main);
    E_FileName->setObjectName(QStringLiteral("E_FileName"));
    B_OpenFile = new QToolButton(P_Main);
    B_OpenFile->setObjectName(QStringLiteral("B_OpenFile"));
    // A tool button takes over the text, state and triggering of its default action, so no clicked
    // connection is needed for it below.
    B_OpenFile->setDefaultAction(A_OpenFile);
    fileRow->addWidget(E_FileName, 1);
    fileRow->addWidget(B_OpenFile);
    main->addLayout(fileRow);
    CB_LoadSettingFromFirstLine
        = new QCheckBox(QStringLiteral("Načíst nastavení sloupců z prvního řádku souboru"), P_Main);
    CB_LoadSettingFromFirstLine->setObjectName(QStringLiteral("CB_LoadSettingFromFirstLine"));
    main->addWidget(CB_LoadSettingFromFirstLine);
    auto* buttons = new QHBoxLayout;
    B_Settings = new QToolButton(P_Main);
    B_Settings->setObjectName(QStringLiteral("B_Settings"));
    B_Settings->setDefaultAction(A_Settings);
    B_Settings->setCheckable(true);
    buttons->addWidget(B_Settings);
    buttons->addStretch();
    // A push button gets only a copy of the action's text here. Its click is connected to the
    // action further down, and E_FileNameChange enables or disables both.
    B_Import = new QPushButton(A_Import->text(), P_Main);
    B_Import->setObjectName(QStringLiteral("B_Import"));
    B_Import->setDefault(true);
    B_Close = new QPushButton(A_Close->text(), P_Main);
    B_Close->setObjectName(QStringLiteral("B_Close"));
    buttons->addWidget(B_Import);
    buttons->addWidget(B_Close);
    main->addLayout(buttons);
    layout->addWidget(P_Main);

    P_Settings = new QFrame(this);
    P_Settings->setObjectName(QStringLiteral("P_Settings"));
    auto* settings = new QVBoxLayout(P_Settings);
    settings->addWidget(new QLabel(QStringLiteral("Nastavení sloupců (pouze pro zkušené uživatele)"), P_Settings));
    auto* explanation = new QLabel(
        QStringLiteral("Zde můžete zadat jména polí (oddělena středníkem), která jsou v textovém souboru pro "
                       "import. Pořadí polí musí přesně odpovídat formátu textového souboru. Každá položka "
                       "může obsahovat:"),
        P_Settings);
    explanation->setWordWrap(true);
    settings->addWidget(explanation);
    const QString loaded = QStringLiteral("- Pole bude načteno z příslušného sloupce ve vstupním souboru");
    // Describes the syntax that ParseColumnList accepts, and has to be changed together with it.
    // The count item comes from the constant the parser compares with.
    const QList<QPair<QString, QString>> help = {
        { QStringLiteral("jmenoPole"), loaded },
        { QStringLiteral("jmenoPole=hodnota"), QStringLiteral("- Do pole bude přiřazena zadaná hodnota") },
        { QStringLiteral("jmenoPole/hodnota"),
            loaded + QStringLiteral("  a pokud je položka v souboru prázdná, přiřadí se zadaná hodnota.") },
        { QStringLiteral("jmenoPole<jmenoPole2"),
            QStringLiteral("- Do pole jmenoPole doplní hodnotu z pole jmenoPole2") },
        { QStringLiteral("#jmenoPole"), QStringLiteral("- Do zadaného pole se přiřadí jedinečné sériové číslo") },
        { kCountItem, QStringLiteral("- Hodnota pole určuje, kolikrát se tento záznam naimportuje.") },
        { QString(), QStringLiteral("  Pozor na jedinečnost primárního klíče!") },
        { QString(), QStringLiteral("- Pokud jméno pole není zadáno, položka v souboru se ignoruje") },
    };
    auto* helpTable = new QTableWidget(int(help.size()), 2, P_Settings);
    helpTable->setObjectName(QStringLiteral("SG_Help"));
    helpTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    helpTable->setSelectionMode(QAbstractItemView::NoSelection);
    helpTable->horizontalHeader()->hide();
    helpTable->verticalHeader()->hide();
    helpTable->horizontalHeader()->setStretchLastSection(true);
    for (int r = 0; r < help.size(); ++r) {
        helpTable->setItem(r, 0, new QTableWidgetItem(help[r].first));
        helpTable->setItem(r, 1, new QTableWidgetItem(help[r].second));
    }
    helpTable->resizeColumnToContents(0);
    settings->addWidget(helpTable);
    auto* listRow = new QHBoxLayout;
    E_FieldNames = new QLineEdit(P_Settings);
    E_FieldNames->setObjectName(QStringLiteral("E_FieldNames"));
    B_DefaultSettings = new QPushButton(A_DefaultSettings->text(), P_Settings);
    B_DefaultSettings->setObjectName(QStringLiteral("B_DefaultSettings"));
    listRow->addWidget(E_FieldNames, 1);
    listRow->addWidget(B_DefaultSettings);
    settings->addLayout(listRow);
    layout->addWidget(P_Settings);
    // Starts hidden; FormShow applies the remembered state.
    P_Settings->hide();

    // A failure is shown and the form stays open.
    auto guarded = [this](void (TImportTextForm::*handler)()) {
        // The handler pointer is captured by value, so each connection keeps its own. EAbort ends
        // a handler without a message.
        return [this, handler]() {
            try {
                (this->*handler)();
            } catch (const EAbort&) {
            } catch (const std::exception& e) {
                ShowExceptionMessage(e);
            }
        };
    };
    connect(A_Import, &QAction::triggered, this, guarded(&TImportTextForm::A_ImportExecute));
    connect(A_Close, &QAction::triggered, this, guarded(&TImportTextForm::A_CloseExecute));
    connect(A_Settings, &QAction::triggered, this, guarded(&TImportTextForm::A_SettingsExecute));
    connect(A_DefaultSettings, &QAction::triggered, this, guarded(&TImportTextForm::A_DefaultSettingsExecute));
    connect(A_OpenFile, &QAction::triggered, this, guarded(&TImportTextForm::A_OpenFileExecute));
    // The buttons trigger the actions instead of calling the handlers, so they share the guard
    // above, and a disabled action does nothing.
    connect(B_Import, &QPushButton::clicked, A_Import, &QAction::trigger);
    connect(B_Close, &QPushButton::clicked, A_Close, &QAction::trigger);
    connect(B_DefaultSettings, &QPushButton::clicked, A_DefaultSettings, &QAction::trigger);
    connect(E_FileName, &QLineEdit::textChanged, this, [this]() { E_FileNameChange(); });
    connect(CB_LoadSettingFromFirstLine, &QCheckBox::clicked, this, [this]() { CB_LoadSettingFromFirstLineClick(); });
    // The file name is still empty here, so importing starts out disabled.
    E_FileNameChange();
}

TImportTextForm::~TImportTextForm() = default;

bool TImportTextForm::ShowImportForm(TImportTextForm& form)
{
    PositionDialogOverOwner(&form, ApplicationMainForm());
    // True only after a completed import, since A_ImportExecute ends the form with mrOk as its
    // last step.
    return DialogService().execDialog(&form, mrCancel, form.windowTitle()) == mrOk;
}

void TImportTextForm::showEvent(QShowEvent* event)
{
    TAbstractDBForm::showEvent(event);
    FormShow();
}

void TImportTextForm::FormShow()
{
    // Runs at each show and puts the stored settings, or the defaults when there is no ccf, over
    // whatever the fields held. The defaults must match those passed when the settings are
    // written.
    ShowSettingsPanel(ccf ? ccf->getBooleanDefault(kShowSettings, false) : false);
    E_FileName->setText(ccf ? ccf->getStringDefault(kInputFile, QString()) : QString());
    E_FieldNames->setText(ccf ? ccf->getStringDefault(kColumnList, defaultfieldnames) : defaultfieldnames);
    CB_LoadSettingFromFirstLine->setChecked(ccf ? ccf->getBooleanDefault(kColumnsFromFile, true) : true);
    // Called directly because setChecked does not emit clicked.
    CB_LoadSettingFromFirstLineClick();
    // setText emits textChanged only when the text differs, so the buttons are updated here in
    // either case.
    E_FileNameChange();
}

void TImportTextForm::ShowSettingsPanel(bool shown)
{
    if (ccf)
        ccf->setBooleanDefault(kShowSettings, shown, false);
    P_Settings->setVisible(shown);
    // Emits toggled but not triggered, so it does not run A_SettingsExecute again.
    A_Settings->setChecked(shown);
    // The height follows the visible panels: with hints of 120 and 300 it is 420 when the settings
    // are shown and 120 when not. The width takes the current one into account, so it does not
    // shrink when the panel is hidden.
    const int height = P_Main->sizeHint().height() + (shown ? P_Settings->sizeHint().height() : 0);
    const int width
        = std::max({ this->width(), P_Main->sizeHint().width(), shown ? P_Settings->sizeHint().width() : 0 });
    setFixedSize(width, height);
}

void TImportTextForm::E_FileNameChange()
{
    // Spaces count as a name, since the text is not trimmed.
    const bool enabled = !E_FileName->text().isEmpty();
    A_Import->setEnabled(enabled);
    B_Import->setEnabled(enabled);
}

void TImportTextForm::CB_LoadSettingFromFirstLineClick()
{
    // The typed list is not used when the columns come from the file, so it cannot be edited then.
    E_FieldNames->setEnabled(!CB_LoadSettingFromFirstLine->isChecked());
}

void TImportTextForm::OpenImportDataSet()
{
    TAbstractDataModule* module = MainDataModule();
    if (!module || !module->Connection)
        throw EDatabaseError(QStringLiteral("Q_Import: Missing connection"));
    // Closed before its text and connection change. Reopening also clears the rows of an earlier
    // import, so each run starts from an empty dataset.
    Q_Import->Close();
    Q_Import->SQL().Clear();
    Q_Import->SQL().Add(QStringLiteral("select * from ") + tablename);
    Q_Import->SQL().Add(QStringLiteral("where 0=1"));
    Q_Import->setConnection(module->Connection.get());
    Q_Import->Open();
}

void TImportTextForm::ImportFile(const QString& filename, const QString& fieldnames)
{
    OpenImportDataSet();
    ImportDataFromTextFile(*Q_Import, filename, tablename, fieldnames, true);
}

void TImportTextForm::A_ImportExecute()
{
    if (E_FileName->text().isEmpty())
        return;
    // Stored before the import runs, so the choices are remembered even when it fails.
    if (ccf) {
        ccf->setStringDefault(kInputFile, E_FileName->text(), QString());
        ccf->setStringDefault(kColumnList, E_FieldNames->text(), defaultfieldnames);
        ccf->setBooleanDefault(kColumnsFromFile, CB_LoadSettingFromFirstLine->isChecked(), true);
    }
    // An empty list makes ImportDataFromText read the columns from the first line. Leaving
    // E_FieldNames blank has the same effect even with the box unchecked.
    ImportFile(E_FileName->text(), CB_LoadSettingFromFirstLine->isChecked() ? QString() : E_FieldNames->text());
    // Reached only if nothing was thrown; after a failure the form stays open for another try.
    done(mrOk);
}

void TImportTextForm::A_CloseExecute()
{
    done(mrCancel);
}

void TImportTextForm::A_SettingsExecute()
{
    // The action has already switched its checked state when triggered arrives, so this is the new
    // state.
    ShowSettingsPanel(A_Settings->isChecked());
}

void TImportTextForm::A_DefaultSettingsExecute()
{
    // Changes only the field; the stored list is replaced at the next import.
    E_FieldNames->setText(defaultfieldnames);
}

void TImportTextForm::A_OpenFileExecute()
{
    TFileRequest request;
    request.kind = TFileDialogKind::Open;
    request.fileName = E_FileName->text();
    request.filter = QStringLiteral("Textový soubor (*.txt);;Formát CSV (MS Excel) (*.csv);;Všechny soubory (*.*)");
    request.defaultExtension = QStringLiteral("txt");
    request.owner = this;
    const QString chosen = DialogService().chooseFile(request);
    // An empty answer keeps the previous name. Setting a new one updates the import buttons
    // through textChanged.
    if (!chosen.isEmpty())
        E_FileName->setText(chosen);
}
