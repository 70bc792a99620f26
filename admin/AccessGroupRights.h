#pragma once

#include "foundation/ConfigurationContainer.h"
#include "frame/AShiftForm.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class TADOQuery;
class TDatabaseRightsEditorForm;

// The access groups of persons that a user or group may see are the row
// restriction of PristupovaSkupinaOsob.Kod in its database rights: the
// codes separated by ";".

// The codes of a restriction text: its words between ";", empty ones skipped.
QStringList AccessGroupCodes(const QString& text);
// The text with the code appended; an empty code leaves it as it is.
QString AccessGroupTextWithCode(const QString& text, const QString& code);
// The text without the code's word; unchanged when the code is not there.
QString AccessGroupTextWithoutCode(const QString& text, const QString& code);
// The conditions on Kod of the groups not permitted yet (empty: every group)
// and of the permitted ones ("(0=1)": none). literal gives a code as a
// string literal of the connected engine.
QString AvailableAccessGroupsFilter(const QString& text, const std::function<QString(const QString&)>& literal);
QString AssignedAccessGroupsFilter(const QString& text, const std::function<QString(const QString&)>& literal);

// What the access-group page asks of the editor it sits on.
class IAccessGroupRightsEditor {
public:
    virtual ~IAccessGroupRightsEditor();
    virtual QString getAvailableAccessGroupsFilter() = 0;
    virtual QString getAssignedAccessGroupsFilter() = 0;
    virtual void AddAccesGroup(const QString& code) = 0;
    virtual void RemoveAccesGroup(const QString& code) = 0;
};

// The shift form of the page: every access group on both sides, the
// permitted ones on the right. Moving a group across changes the editor's
// restriction text; neither side inserts, edits or deletes groups.
class TAccessGroupsShiftForm : public TAbstractShiftForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TAccessGroupsShiftForm")
public:
    TAccessGroupsShiftForm(QWidget* AOwner, TGConfigurationContainer* _ccf, TDataSource* AMasterDataSource);
    ~TAccessGroupsShiftForm() override;

    TADOQuery *Q_Available = nullptr, *Q_Assigned = nullptr;

    void getLeftStaticFilter(QString& filter) override;
    void getRightStaticFilter(QString& filter) override;
    void moveRecordRight() override;
    void moveRecordLeft() override;
    void RefreshDataSets() override;
    TAbstractNestedShiftBrowser* createLeftBrowser() override;
    TAbstractNestedShiftBrowser* createRightBrowser() override;

    // Nothing moves while read-only; the moves are refused by the editor
    // as well.
    void setReadOnly(bool readOnly);
    bool canMoveRecords(bool onlySelected, bool toLeft) override;

private:
    bool m_readOnly = false;
    static void hideRecordActions(TAbstractNestedShiftBrowser* browser);
    QString codeOf(TAbstractNestedShiftBrowser* browser) const;
    IAccessGroupRightsEditor* m_editor = nullptr;
};

class TSForm_ExtendedDatabaseUsersEditor_AccessGroups : public TAccessGroupsShiftForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TSForm_ExtendedDatabaseUsersEditor_AccessGroups")
public:
    using TAccessGroupsShiftForm::TAccessGroupsShiftForm;
};

class TSForm_ExtendedDatabaseGroupsEditor_AccessGroups : public TAccessGroupsShiftForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TSForm_ExtendedDatabaseGroupsEditor_AccessGroups")
public:
    using TAccessGroupsShiftForm::TAccessGroupsShiftForm;
};

// The page "Přístupové skupiny" of an editor: the restriction text in the
// database rights the editor's database page holds, and the shift form over
// it, made the first time the page is shown.
class TAccessGroupsPage {
public:
    TAccessGroupsPage(TDatabaseRightsEditorForm* editor, TGConfigurationContainer* editorSettings,
        const TShiftFormClass& shiftFormClass);

    QWidget* P_PristupoveSkupiny = nullptr;
    int pageIndex = -1;
    QAction *A_AddAccessGroup = nullptr, *A_RemoveAccessGroup = nullptr;

    TAccessGroupsShiftForm* shiftForm() const;
    QString restriction() const;
    // Stores the text back into the rights; an empty text removes it.
    void setRestriction(const QString& text);

    QString availableFilter() const;
    QString assignedFilter() const;
    void add(const QString& code);
    void remove(const QString& code);

    // Shown: the shift form made or refreshed, the row's database rights
    // loaded and both lists filtered by them.
    void load();
    // The row's database rights written back.
    void store();
    void setReadOnly(bool readOnly);
    bool readOnly() const { return m_readOnly; }

private:
    TGConfigurationContainer* codeNode(bool create) const;
    QString literal(const QString& code) const;
    TDatabaseRightsEditorForm* m_editor;
    TGConfigurationContainer* m_settings;
    std::unique_ptr<TGConfigurationContainer> m_ownSettings;
    TShiftFormClass m_shiftFormClass;
    bool m_readOnly = false;
};
