#pragma once

#include "ADBForm.h"

#include <QRect>
#include <QString>
#include <QVariant>

class TGConfigurationContainer;

// The desktop that forms are kept on: every screen's available area
// together, unless set (tests set one). An empty rectangle restores it.
QRect DesktopRect();
void SetDesktopRect(const QRect& rect);
// The available area of the screen a window opens on (its owner's screen,
// else the primary one), unless set (tests set one). An empty rectangle
// restores it.
QRect ScreenRectOf(const QWidget* window);
void SetScreenRect(const QRect& rect);
// A window's placement kept on the desktop: a left edge beyond its right edge
// or more than 5 pixels left of it becomes 0, the top edge likewise; width
// and height are at least 100.
void KeepOnDesktop(QRect& r);
// Stores an Integer of a placement, replacing a damaged element of that name.
void StoreInteger(TGConfigurationContainer* node, const QString& name, int value);

// A form that remembers where the user left it: position, size and the
// maximised state under "\WindowState" of its settings node, which is the
// class node it was given or, with an ID parameter, that node's child of the
// parameter's name.
class TAbstractStatusSavingForm : public TAbstractDBForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TAbstractStatusSavingForm")
public:
    // Indexes by which callers dispatch the dynamic operations.
    enum TDynamicIndex {
        idxRestoreFormState = -104,
        idxSaveFormState = -105,
        idxIsFormStateSaved = -106,
        idxGetExtendedClassName = -107,
    };

    // The form's creation with its settings (CreateCustom): the node is
    // taken before anything else so that the stored state can be read.
    TAbstractStatusSavingForm(
        QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData = nullptr);
    ~TAbstractStatusSavingForm() override;

    TGConfigurationContainer* ccf = nullptr;
    QString IDParameter;
    void* extraData = nullptr;

    QString getIDParameter() const { return IDParameter; }

    // Applies the placement stored in a node to the form; a damaged node
    // changes nothing and raises nothing.
    virtual void RestoreFormState(const TGConfigurationContainer* node);
    virtual void SaveFormState();
    virtual bool IsFormStateSaved() const;
    // The class name followed by the ID parameter, cut to maxLength
    // characters when maxLength is above 0.
    virtual QString getExtendedClassName(int maxLength) const;
    // The dynamic operations by index: -104 (node), -105, -106, -107 (length).
    QVariant dispatchDynamic(int index, const QVariantList& args = {});

    // The stored state, applied before the form first shows unless called
    // earlier (a caller that places the form itself).
    void ApplyStoredFormState();

    // The widget that is placed on the screen: the MDI child window that
    // holds the form, else the form itself.
    QWidget* placementWidget();
    // The placement while neither maximised nor minimised.
    QRect normalPlacement();

protected:
    virtual void FormShow();
    virtual void FormClose(QCloseEvent* event);
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool readPlacement(const TGConfigurationContainer* node, QRect& r, bool& maximized) const;
    void watchPlacement();

    bool m_stateApplied = false;
    // Asked once the form is whole: the destructor cannot reach a derived
    // class's answer any more.
    bool m_saveState = false;
    QRect m_normal;
    QWidget* m_watched = nullptr;
};
