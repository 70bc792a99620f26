#pragma once

#include "ASSForm.h"

#include <QPixmap>

class QFrame;
class QLabel;
class QToolBar;
class QVBoxLayout;

// What a non-modal form asks of its owner: the picture shown at the right of
// its tool bar. The application window offers it; a null picture hides it.
class IToolBarLogoProvider {
public:
    virtual ~IToolBarLogoProvider() = default;
    virtual QPixmap GetToolBarLogo() const = 0;
};

// The base of every window that the application window opens beside others
// (browsers, managers, editors): a plain widget with a tool bar panel on top,
// which the application window puts into a child window of its own or a
// panel embeds.
class TAbstractNonModalForm : public TAbstractStatusSavingForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TAbstractNonModalForm")
public:
    TAbstractNonModalForm(
        QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData = nullptr);

    QFrame* ToolBarPanel = nullptr;
    QLabel* Image_Logo = nullptr;
    QToolBar* ToolBar = nullptr;
    // Below the tool bar panel: derived forms put their content here.
    QVBoxLayout* ClientLayout = nullptr;

    virtual void FormActivate() { }
    virtual void FormDeactivate() { }

protected:
    bool event(QEvent* event) override;
};
