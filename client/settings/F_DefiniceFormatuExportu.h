#pragma once

#include "frame/ANMForm.h"

#include <QByteArray>
#include <QStringList>

class QAction;
class QPlainTextEdit;

// The lines of the export format that an export definition of the old
// payroll program (its HOLVA.IMP, ANSI text in code page 1250) stands for:
// one line per line that is not blank, from its first five words separated
// by ' ' or ';'.
QStringList ConvertOldHolvaImp(const QByteArray& fileBytes);
// One line of the old file; empty for a blank line.
QString ConvertOldHolvaImpLine(const QString& line);

// "Definice formátu exportu": the editor of an export definition's format text.
class TForm_DefiniceFormatuExportu : public TAbstractNonModalForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TForm_DefiniceFormatuExportu")
public:
    TForm_DefiniceFormatuExportu(
        QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter = {}, void* _extraData = nullptr);

    QAction* A_OK = nullptr;
    QAction* A_Storno = nullptr;
    QAction* A_Import_OLDHOLVA_IMP = nullptr;
    QPlainTextEdit* M_Format = nullptr;

    QStringList lines() const;
    void setLines(const QStringList& lines);

    // Shows the form modally; true when it ended with OK.
    bool ShowModal();

    void A_Import_OLDHOLVA_IMPExecute();
};
