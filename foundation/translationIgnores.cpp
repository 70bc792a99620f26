/*
 * Hands a fixed table of class and property names to the translation layer, which then leaves them
 * out when forms are translated. The table is walked once per process; a row with a property
 * excludes that property alone, a row without one excludes the whole class.
 */
#include "translationIgnores.h"

#include "platform/os/Translation.h"

#include <atomic>

void RegisterTranslationIgnores()
{
    static std::atomic<int> starts{0};
    // fetch_add returns the value before the addition: the first caller gets 0 and goes on, the
    // second gets 1 and returns. Two threads arriving together therefore cannot both register the
    // table.
    if (starts.fetch_add(1) != 0)
        return;
    struct Entry {
        const char* cls;
        const char* property; // null: the whole class
    };
    // Class names are those of our controls and data classes; the Qt class
    // stands where the control is a plain Qt one.
    static const Entry entries[] = {
        {"QAction", "Category"},
        {"QAction", "Name"},
        {"QWidget", "HelpKeyword"},
        {"QStackedWidget", "Pages"},
        {"QWidget", "ImeName"},
        {"QFont", nullptr},
        {"QTextEdit", nullptr},
        {"QComboBox", "Items"},
        {"QLineEdit", "text"},
        {"TField", "DefaultExpression"},
        {"TField", "FieldName"},
        {"TField", "KeyFields"},
        {"TField", "DisplayName"},
        {"TField", "LookupKeyFields"},
        {"TField", "LookupResultField"},
        {"TField", "Origin"},
        {"TParameter", nullptr},
        {"TFieldDef", "Name"},
        {"TDBComboBox", "DataField"},
        {"TDBCheckBox", "DataField"},
        {"TDBCheckBox", "ValueChecked"},
        {"TDBCheckBox", "ValueUnchecked"},
        {"TDBEdit", "DataField"},
        {"TDBImage", "DataField"},
        {"TDBListBox", "DataField"},
        {"TDBLookupControl", "DataField"},
        {"TDBLookupControl", "KeyField"},
        {"TDBLookupControl", "ListField"},
        {"TDBMemo", "DataField"},
        {"TDBRadioGroup", "DataField"},
        {"TDBRichEdit", "DataField"},
        {"TDBText", "DataField"},
        {"TColumn", "FieldName"},
        {"TADOConnection", nullptr},
        {"TADOQuery", nullptr},
        {"TADOTable", nullptr},
        {"TDataSet", nullptr},
        {"TIdMessage", nullptr},
    };
    // {"QAction", "Name"} passes both names on, while {"QFont", nullptr} takes the class-wide
    // branch. fromLatin1 is enough because the entries are plain ASCII.
    for (const Entry& e : entries) {
        if (e.property)
            TP_GlobalIgnoreClassProperty(QString::fromLatin1(e.cls), QString::fromLatin1(e.property));
        else
            TP_GlobalIgnoreClass(QString::fromLatin1(e.cls));
    }
}
