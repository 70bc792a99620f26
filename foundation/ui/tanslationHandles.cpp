/*
 * Registers three handlers with the translation walk, keyed by Qt class name. Each one translates
 * the widget's ordinary properties, then its captions or items through gettext, then hands the
 * child objects back to the walk. Items of trees and lists are not QObjects, so the walk cannot
 * meet them as children and the handlers loop over them by index or iterator. The constructor does
 * the registering, and ensureRegistered is the way to run it just once.
 */
#include "tanslationHandles.h"

#include "platform/os/Translation.h"

#include <QListWidget>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

void translateChildren(QObject* o)
{
    for (QObject* child : o->children())
        TranslateComponent(child);
}

void translateTree(QObject* o)
{
    auto* tree = qobject_cast<QTreeWidget*>(o);
    // A null object or one of another class is left alone, children included.
    if (!tree)
        return;
    TranslateProperties(tree);
    if (QTreeWidgetItem* header = tree->headerItem())
        for (int c = 0; c < header->columnCount(); ++c)
            header->setText(c, gettext(header->text(c)));
    // From the first node through each next node, whatever its level.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        for (int c = 0; c < (*it)->columnCount(); ++c)
            if (!(*it)->text(c).isEmpty())
                (*it)->setText(c, gettext((*it)->text(c)));
    translateChildren(tree);
}

void translateTabs(QObject* o)
{
    auto* tabs = qobject_cast<QTabWidget*>(o);
    if (!tabs)
        return;
    TranslateProperties(tabs);
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setTabText(i, gettext(tabs->tabText(i)));
        if (!tabs->tabToolTip(i).isEmpty())
            tabs->setTabToolTip(i, gettext(tabs->tabToolTip(i)));
    }
    translateChildren(tabs);
}

void translateList(QObject* o)
{
    auto* list = qobject_cast<QListWidget*>(o);
    if (!list)
        return;
    TranslateProperties(list);
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setText(gettext(list->item(i)->text()));
    translateChildren(list);
}

} // namespace

TCustomTranslationHandler::TCustomTranslationHandler()
{
    TP_GlobalHandleClass(QStringLiteral("QTreeWidget"), translateTree);
    TP_GlobalHandleClass(QStringLiteral("QTabWidget"), translateTabs);
    TP_GlobalHandleClass(QStringLiteral("QListWidget"), translateList);
}

void TCustomTranslationHandler::ensureRegistered()
{
    // A function-local static is constructed on the first call only, so later calls register
    // nothing again.
    static TCustomTranslationHandler handler;
}
