#pragma once

#include <QDialog>
#include <QIcon>
#include <QList>

// Images that a form's buttons and actions share (32-bit colour).
class TImageList {
public:
    int Width = 16;
    int Height = 16;
    int ColorDepth = 32;
    QList<QIcon> Images;
    int Add(const QIcon& icon)
    {
        Images.append(icon);
        return int(Images.size() - 1);
    }
    int Count() const { return int(Images.size()); }
};

// The base of the programs' dialogs and windows: Enter and the arrows move
// between fields, Delete empties a combo box or a look-up, Ctrl+D enters
// today's date; the form is translated when it is created and takes the hint
// setting of the main window when it shows.
class TAbstractForm : public QDialog {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TAbstractForm")
    Q_PROPERTY(bool ShowHint READ ShowHint WRITE setShowHint)
    Q_PROPERTY(int HelpContext MEMBER HelpContext)
public:
    // Indexes by which derived forms replace the key handlers.
    enum THandlerIndex {
        idxHandleEnterKey = -95,
        idxHandleDeleteKey = -96,
        idxHandleInsertKey = -97,
        idxHandleDownKey = -98,
        idxHandleUpKey = -99,
        idxHandleCtrlDKey = -100,
    };

    explicit TAbstractForm(QWidget* AOwner = nullptr);
    ~TAbstractForm() override;

    TImageList ImageList;
    bool KeyPreview = true;
    // The page of the help that the form opens; 0 for none.
    int HelpContext = 0;

    // The name the form's class is known by in stored settings and logs:
    // the most derived ClassName class info, never a C++ type name.
    QString ClassName() const;

    bool ShowHint() const { return m_showHint; }
    void setShowHint(bool show) { m_showHint = show; }

    // Translates the form and repairs its tool bars. Runs once, before the
    // form first shows, unless the form calls it earlier itself.
    void FormCreate();
    void FormShow();
    // Answers whether the key was handled; a handled key never reaches the
    // focused control.
    bool FormKeyDown(int key, Qt::KeyboardModifiers shift);
    bool CanLeaveActiveControl(bool down) const;
    // Calls the handler of a dispatch index.
    bool dispatchHandler(int index, Qt::KeyboardModifiers shift);

protected:
    virtual bool HandleEnterKey(Qt::KeyboardModifiers shift);
    virtual bool HandleDeleteKey(Qt::KeyboardModifiers shift);
    virtual bool HandleInsertKey(Qt::KeyboardModifiers shift);
    virtual bool HandleDownKey(Qt::KeyboardModifiers shift);
    virtual bool HandleUpKey(Qt::KeyboardModifiers shift);
    virtual bool HandleCtrlDKey(Qt::KeyboardModifiers shift);

    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* activeControl() const;
    // The form filters the events of the widget and of every widget below it.
    void filterWidgetTree(QObject* object);
    bool m_created = false;
    bool m_showHint = true;
};
