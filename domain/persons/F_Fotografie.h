#pragma once

#include "frame/ABrHForm.h"

class QScrollArea;
class TDBEdit;
class TDBText;
class TImage;

// The record form of a picture: its number, kind and description, and the
// picture, which a double click replaces by one chosen from a file.
class TFotografieFormular : public TAbstractBrowserHeaderForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TFotografieFormular")
public:
    TFotografieFormular(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData);
    ~TFotografieFormular() override;

    TDBText* HeaderText = nullptr;
    TDBEdit* DBEdit_id = nullptr;
    TDBEdit* DBEdit_typ = nullptr;
    TDBEdit* DBEdit_popis = nullptr;
    QScrollArea* ScrollBox = nullptr;
    TImage* Image = nullptr;

    // A new row takes the next number; nothing else is stamped.
    void beforePostAction() override;
    void postCurrentRecord() override;

    // Raises the right's message without the edit right on Fotografie.
    void ImageDblClick();
    void DataSourceDataChange(TField* field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int m_dataChangeHandler = -1;
    // The number is the key helper's while it stores a new row.
    bool m_numbering = false;
};
