#pragma once

#include "frame/ANestBrw.h"
#include "frame/DBMover.h"

#include <QPointer>

#include <functional>
#include <memory>

class TAbstractShiftForm;

using TShiftBrowserBase = TAbstractNestedBrowser;

// A side list of a shift form: a nested list that neither inserts nor
// deletes, selects whole rows, several at once, and lets rows be dragged
// onto the other side.
class TAbstractNestedShiftBrowser : public TShiftBrowserBase {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TAbstractNestedShiftBrowser")
public:
    // Made through CreateCustom, which the construction needs whole.
    TAbstractNestedShiftBrowser(QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter,
        void* _extraData, const TBrowserFormClass& _browserFormClass);

    template <class T>
    static T* CreateCustom(QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter,
        void* _extraData, const TBrowserFormClass& _browserFormClass)
    {
        std::unique_ptr<T> browser(new T(AOwner, _ccf, _IDParameter, _extraData, _browserFormClass));
        browser->TShiftBrowserBase::CreateCustom();
        browser->disableInsertAndDelete();
        return browser.release();
    }

    TBrowserFormClass shiftBrowserFormClass;
    QString shiftBrowserStaticFilter;

    TBrowserFormClass getBrowserFormClass() override { return shiftBrowserFormClass; }
    bool getPrimaryColumnsReadOnlyStatusInDBGrid() override { return false; }
    QString getStaticFilter() override { return shiftBrowserStaticFilter; }
    bool dragDropSupport() override { return true; }

    // Stores the filter and applies the list's filters again.
    void setStaticFilter(const QString& value);
    // A walker over the list's dataset: its grid's selected rows or every
    // row. The caller frees it.
    std::unique_ptr<TDataSetMover> getDataSetMover(bool onlyselected);
    void SetTitleFontColor(TColor AColor);
    // The columns that had the former default grid colour take the new one.
    void SetBrowserColor(TColor col);

    // A drag is accepted only from the grid of the other side of the same
    // shift form.
    bool DBGridDragOver(QObject* Sender, QObject* Source);
    void DBGridDragDrop(QObject* Sender, QObject* Source);

    // The shift form that made the list, null for another owner.
    TAbstractShiftForm* shiftForm() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void disableInsertAndDelete();
    QPointer<QWidget> m_owner;
};

// The class reference of a side list: its virtual constructor.
struct TShiftBrowserClass {
    std::function<TAbstractNestedShiftBrowser*(QWidget* owner, TGConfigurationContainer* ccf, const QString& id,
        void* extraData, const TBrowserFormClass& formClass)>
        create;
    explicit operator bool() const { return bool(create); }

    template <class T> static TShiftBrowserClass of()
    {
        return { [](QWidget* owner, TGConfigurationContainer* ccf, const QString& id, void* extra,
                     const TBrowserFormClass& formClass) -> TAbstractNestedShiftBrowser* {
            return TAbstractNestedShiftBrowser::CreateCustom<T>(owner, ccf, id, extra, formClass);
        } };
    }
};
