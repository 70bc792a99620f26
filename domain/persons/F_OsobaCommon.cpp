/*
 * Builds and drives the division pages of a person form: one list of all memberships and one sheet
 * shared by the individual division types. The classes that fill them are found by name in the
 * frame's class registry, so a node appears in the tree only while its class is registered. The
 * constructor makes both sheets empty, defineDivisionPages hangs tree nodes on them, and
 * divisionPageChange creates the content when a node is first shown. The type code stored in a
 * node is the link between the last two steps.
 */
#include "domain/persons/F_OsobaCommon.h"

#include "database/DBSecurity.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/GSysUtil.h"
#include "frame/ADModule.h"
#include "frame/ClassRegistry.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

TAbstractNonModalForm* createRegistered(
    const QString& className, QWidget* owner, TGConfigurationContainer* ccf, void* extra)
{
    const TNonModalFormFactory factory = FrameClassRegistry().nonModalFormFactory(className);
    if (!factory)
        throw Exception(Format(QStringLiteral("Třída \"%s\" není zaregistrována!"), { className }));
    return factory(owner, ccf, QString(), extra);
}

} // namespace

// The name is captured by value because the factory can run after this call has returned. The
// registry is asked only then, so an unregistered class throws when the browser is created, not
// here.
TNestedBrowserClass RegisteredNestedBrowserClass(const QString& className)
{
    return { className,
        [className](
            QWidget* owner, TGConfigurationContainer* ccf, const QString&, void* extra) -> TAbstractNestedBrowser* {
            std::unique_ptr<TAbstractNonModalForm> form(createRegistered(className, owner, ccf, extra));
            auto* browser = qobject_cast<TAbstractNestedBrowser*>(form.get());
            if (!browser)
                throw Exception(Format(QStringLiteral("Třída \"%s\" není vnořený seznam!"), { className }));
            // Ownership is given up only after the cast has succeeded; on the throw above, the
            // form is still deleted.
            form.release();
            return browser;
        } };
}

TAbstractShiftForm* CreateRegisteredShiftForm(
    const QString& className, QWidget* owner, TGConfigurationContainer* ccf, TBrowserExtraData* extra, QWidget* parent)
{
    std::unique_ptr<TAbstractNonModalForm> form;
    {
        // The inner block limits the hourglass to the creation, so it is gone before an error is
        // raised or the form is inserted.
        TWaitCursor hourglass;
        form.reset(createRegistered(className, owner, ccf, extra));
    }
    auto* shift = qobject_cast<TAbstractShiftForm*>(form.get());
    if (!shift)
        throw Exception(Format(QStringLiteral("Třída \"%s\" není formulář přesunu!"), { className }));
    shift->InsertFormToControl(parent);
    form.release();
    return shift;
}

TOsobaCommonFormular::TOsobaCommonFormular(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData)
    : TAbstractBrowserTreeMultiPageForm(AOwner, _ccf, _extraData)
{
    TabSheetRozdeleni = AddPage(QStringLiteral("Rozdělení"));
    TabSheetRozdeleni->setObjectName(QStringLiteral("TabSheetRozdeleni"));
    TabSheetRozdeleniTyp = AddPage(QStringLiteral("Rozdělení podle typu"));
    TabSheetRozdeleniTyp->setObjectName(QStringLiteral("TabSheetRozdeleniTyp"));
    auto* typeLayout = new QVBoxLayout(TabSheetRozdeleniTyp);
    typeLayout->setContentsMargins(0, 0, 0, 0);
    L_RozdeleniTyp = new QLabel(TabSheetRozdeleniTyp);
    L_RozdeleniTyp->setObjectName(QStringLiteral("L_RozdeleniTyp"));
    typeLayout->addWidget(L_RozdeleniTyp);
    PanelRozdeleniTyp = new QFrame(TabSheetRozdeleniTyp);
    PanelRozdeleniTyp->setObjectName(QStringLiteral("PanelRozdeleniTyp"));
    typeLayout->addWidget(PanelRozdeleniTyp, 1);
}

TOsobaCommonFormular::~TOsobaCommonFormular() = default;

// Throwing before the inherited call stops the post while RC is still empty. With no main dataset
// the check is skipped.
void TOsobaCommonFormular::beforePostAction()
{
    TCustomADODataSet* ds = mainDataSet();
    if (ds && ds->FieldByName(QStringLiteral("RC")).AsString().isEmpty())
        throw Exception(QStringLiteral("Rodné číslo nesmí být prázdné!"));
    TAbstractBrowserTreeMultiPageForm::beforePostAction();
}

// Returns the parent node, or null when neither class is registered. If only the type class is,
// the parent has no sheet of its own and just groups the types.
TTreeViewPageInfo* TOsobaCommonFormular::defineDivisionPages()
{
    const TFrameClassRegistry& registry = FrameClassRegistry();
    const bool all = registry.isRegistered(AllMembershipsBrowserClass);
    const bool byType = registry.isRegistered(TypeMembershipsShiftFormClass);
    if (!all && !byType)
        return nullptr;
    TTreeViewPageInfo* parent = AddPageInfo(
        QStringLiteral("Rozdělení"), all ? TabSheetRozdeleni : nullptr, QStringLiteral("RozdeleniOsob"), nullptr);
    if (!byType)
        return parent;
    TAbstractDataModule* dm = MainDataModule();
    if (!dm || !dm->Connection)
        return parent;
    TADOQuery q;
    q.setConnection(dm->Connection.get());
    q.SQL().Add(QStringLiteral("SELECT * FROM TypRozdeleni"));
    q.SQL().Add(QStringLiteral("WHERE Aktivni = 1"));
    // Code -1 is left out of the types; divisionPageChange uses the same value for the page of all
    // memberships.
    q.SQL().Add(QStringLiteral(" AND (Kod<>-1) "));
    if (dm->security) {
        const QString filter = dm->security->getTableRestrictionFilter(QStringLiteral("typRozdeleni"));
        if (!filter.trimmed().isEmpty()) {
            // The brackets keep a filter containing OR together: without them, "a OR b" would let
            // rows matching b past the conditions on Aktivni and Kod.
            q.SQL().Add(QStringLiteral("AND ("));
            q.SQL().Add(filter);
            q.SQL().Add(QStringLiteral(")"));
        }
    }
    q.SQL().Add(QStringLiteral("ORDER BY Kod"));
    q.Open();
    for (; !q.Eof(); q.Next()) {
        TTreeViewPageInfo* info = AddPageInfo(q.FieldByName(QStringLiteral("Popis")).AsString(), TabSheetRozdeleniTyp,
            QStringLiteral("RozdeleniOsob"), parent);
        info->UserData = q.FieldByName(QStringLiteral("Kod")).AsInteger();
        info->UserText = q.FieldByName(QStringLiteral("Popis")).AsString();
    }
    return parent;
}

// Returns true when the current sheet is a division sheet, even if no type node is selected, and
// false to leave the page to the caller.
bool TOsobaCommonFormular::divisionPageChange()
{
    QWidget* page = PageControl->currentWidget();
    if (page == TabSheetRozdeleni) {
        m_currentType = -1;
        m_allExtra = TBrowserExtraData { nullptr, workingRelationSource(), nullptr };
        createOrRefreshNestedBrowsers({ RegisteredNestedBrowserClass(AllMembershipsBrowserClass) }, { &m_allExtra },
            TabSheetRozdeleni, false, QString());
        return true;
    }
    if (page != TabSheetRozdeleniTyp)
        return false;
    const TTreeViewPageInfo* info = GetSelectedPageInfo();
    if (!info || info->Page != TabSheetRozdeleniTyp)
        return true;
    m_currentType = info->UserData.toInt();
    L_RozdeleniTyp->setText(info->Title);
    // The form is created once and then reused: going from type 2 to type 5 only sets the property
    // to 5 and refreshes. The property comes first, so the refresh runs with the new type already
    // set.
    TAbstractShiftForm* form = findFirstNestedShiftForm(PanelRozdeleniTyp);
    if (!form) {
        m_typeExtra = TBrowserExtraData { nullptr, workingRelationSource(), nullptr };
        form = CreateRegisteredShiftForm(TypeMembershipsShiftFormClass, this,
            NeedChildContainer(ccf, QStringLiteral("RozdeleniOsob")), &m_typeExtra, PanelRozdeleniTyp);
    }
    form->setProperty("TypRozdeleni", m_currentType);
    form->RefreshDataSets();
    return true;
}
