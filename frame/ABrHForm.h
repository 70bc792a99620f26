#pragma once

#include "frame/ABrForm.h"

class QFrame;

// The record form with a coloured header panel above its data panel, on
// which concrete forms show what the record is about.
class TAbstractBrowserHeaderForm : public TAbstractBrowserForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TAbstractBrowserHeaderForm")
public:
    TAbstractBrowserHeaderForm(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData);

    QFrame* HeaderPanel = nullptr;
};
