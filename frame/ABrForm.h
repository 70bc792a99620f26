#pragma once

#include "frame/ASSForm.h"

#include <QMetaClassInfo>
#include <QString>

#include <functional>

class TAbstractBrowser;

// The record form that a browser opens to insert, copy or edit one record
// of its dataset. The browser knows only this much of it: the form is made
// through its class (the virtual constructor), shown in one of three modes,
// and tells afterwards whether it posted.
class TAbstractBrowserForm : public TAbstractStatusSavingForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TAbstractBrowserForm")
public:
    // The modes of showBrowserForm.
    enum TBrowserFormMode { bfmNew = 1, bfmNewFromCopy = 2, bfmEdit = 3 };

    // extraData is the browser's data source or its dataset, as the browser
    // decides (passDataSourceToBrowserForm).
    TAbstractBrowserForm(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData)
        : TAbstractStatusSavingForm(AOwner, _ccf, QString(), _extraData)
    {
    }

    // Shows the form modally for one record; FRecordPosted tells afterwards
    // whether the record was stored.
    virtual void showBrowserForm(int mode) = 0;
    bool FRecordPosted = false;
};

// The class reference of a record form: the name its settings are kept
// under, and its virtual constructor. An empty reference means editing in
// the grid.
struct TBrowserFormClass {
    QString ClassName;
    std::function<TAbstractBrowserForm*(QWidget* owner, TGConfigurationContainer* ccf, void* extraData)> create;
    explicit operator bool() const { return bool(create); }

    template <class T> static TBrowserFormClass of()
    {
        const QMetaObject& mo = T::staticMetaObject;
        const int info = mo.indexOfClassInfo("ClassName");
        return { QString::fromLatin1(info >= 0 ? mo.classInfo(info).value() : mo.className()),
            [](QWidget* owner, TGConfigurationContainer* ccf, void* extra) -> TAbstractBrowserForm* {
                return new T(owner, ccf, extra);
            } };
    }
};
