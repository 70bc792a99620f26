#pragma once

#include "frame/CCSBrws.h"

#include <QString>

class QCheckBox;
class QFrame;
class QPushButton;
class QSplitter;
class TImage;

// The list of the pictures in Fotografie, with a preview of the current one
// beside it. It serves as a child window of the main window and as a modal
// look-up that answers the chosen picture's id.
class TFotografieBrowser : public TAbstractClientServerBrowser, protected virtual TBrowserOwnedQuery {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TFotografieBrowser")
public:
    ~TFotografieBrowser() override;

    // The look-up form: a window of its own, hidden until shown modally,
    // with "Výběr" and "Storno" and without the status bar and the
    // "&Aktuální okno" menu.
    static TFotografieBrowser* CreateLookup(QWidget* AOwner, TGConfigurationContainer* _ccf);
    // The modal look-up, started on the row id (on the first row for 0 or
    // an id without a row); the chosen row's id, 0 when cancelled.
    static int LookupFoto(QWidget* AOwner, TGConfigurationContainer* ccf, int id);

    // The chosen id, 0 until chosen.
    int LookupResultValue = 0;

    TADOQuery* Q_Fotografie = nullptr;
    QSplitter* Splitter = nullptr;
    QFrame* PreviewPanel = nullptr;
    TImage* ImagePreview = nullptr;
    QCheckBox* CB_ZobrazitNahled = nullptr;
    QFrame* ButtonsPanel = nullptr;
    QAction* A_OK = nullptr;
    QAction* A_Cancel = nullptr;
    QPushButton* B_OK = nullptr;
    QPushButton* B_Cancel = nullptr;

    // Whether the preview is shown; true unless the user turned it off.
    bool ZobrazitNahled() const;
    void applyPreviewSetting();

    TBrowserFormClass getBrowserFormClass() override;
    TCustomADODataSet* getBrowserDataSet() override;
    void createDBGridColumns() override;

    void DataSourceDataChange();
    void CB_ZobrazitNahledClick();
    void A_OKExecute();
    void B_CancelClick();

protected:
    friend class TAbstractBrowser;
    TFotografieBrowser(QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);

    void FormShow() override;

private:
    void buildLookupComponents();

    int m_dataChangeHandler = -1;
};
