/*
 * Publishes message and input boxes to scripts and routes the script's calls to the dialog
 * functions. The constructor registers every signature from kFunctions, and callMethod later gets
 * a function's name with its arguments and picks the dialog by that name. Nothing but the name
 * links the two places, so a new function needs both a table row and a branch. Arguments are read
 * by position, counted from 0 in the order of the signature.
 */
#include "scripting/functions/fs_GMessagsRTTI.h"

#include "foundation/ui/GMessags.h"
#include "platform/os/Translation.h"
#include "platform/script/forms/fsFormsRTTI.h"
#include "scripting/functions/fs_ModuleArgs.h"

namespace {

const struct {
    const char16_t* signature;
    const char16_t* description;
} kFunctions[] = {
    { u"procedure ErrorMsg (SText: String)", u"Chybové hlášení" },
    { u"procedure InfoMsg (SText: String)", u"Informační hlášení" },
    { u"procedure WarnInfoMsg (SText: String)", u"Varovné hlášení" },
    { u"function WarnQuestMsg (SText: String; OKActive: Boolean): Boolean",
        u"Varovné hlášení se dvěma tlačítky : OK a STORNO" },
    { u"function QuestMsg (SText: String; AnoActive: Boolean): Boolean", u"Dotazové hlášení ANO-NE" },
    { u"function CancelQuestMsg (SText: String; AnoActive: Boolean): TModalResult", u"Dotazové hlášení ANO-NE-STORNO" },
    { u"function Input(OwnerForm: TCustomForm; FormTitle, MessageTitle: String; MaxChars: Integer;var EditText: "
      u"String): Boolean",
        u"Formulář pro zadání řetězce" },
    { u"function InputPassword(OwnerForm: TCustomForm; FormTitle, MessageTitle: String; MaxChars: "
      u"Integer;PasswordChar:Char; var EditText: String): Boolean",
        u"Formulář pro zadání hesla" },
};

// The owner form of a dialog: a handle of the script's forms, 0 for none.
QWidget* ownerForm(TfsMethodHelper& h, int i)
{
    // The cast itself checks nothing; the expected class is named only in the ObjectParam call. A
    // null object gives a null owner.
    auto* holder = static_cast<TfsWidget*>(h.ObjectParam(i, QStringLiteral("TCustomForm")));
    return holder ? holder->Widget.data() : nullptr;
}

// Serves both input functions, since they differ only in the password character. The dialog edits
// a local copy of the script's text, which is why a cancelled box needs no undo.
TfsVariant input(TfsMethodHelper& h, bool password)
{
    using namespace fsargs;
    // PasswordChar sits at index 4 of InputPassword and pushes EditText to 5; in Input, EditText
    // itself is at 4. Reading and writing back must use the same index.
    const int textIndex = password ? 5 : 4;
    QString text = str(h, textIndex);
    const bool ok = password
        ? InputPassword(ownerForm(h, 0), str(h, 1), str(h, 2), int32(h, 3), chr(h, 4), text)
        : Input(ownerForm(h, 0), str(h, 1), str(h, 2), int32(h, 3), text);
    // The script's text changes only when the user confirmed.
    if (ok)
        h.SetVParam(textIndex, text);
    return ok;
}

} // namespace

TGMessagsRTTIModule::TGMessagsRTTIModule(TfsScript& AScript)
    : TfsRTTIModule(AScript)
{
    const QString category = QStringLiteral("G Messages");
    for (const auto& f : kFunctions)
        AddMethod(QString::fromUtf16(f.signature), category, _(QString::fromUtf16(f.description)));
}

TfsVariant TGMessagsRTTIModule::callMethod(const QString& M, TfsMethodHelper& h)
{
    using namespace fsargs;
    // Stays Null for the procedures and for a name that matches no branch.
    TfsVariant Result = TfsVariant::Null();
    if (sameName(M, "ErrorMsg"))
        ErrorMsg(str(h, 0));
    else if (sameName(M, "InfoMsg"))
        InfoMsg(str(h, 0));
    else if (sameName(M, "WarnInfoMsg"))
        WarnInfoMsg(str(h, 0));
    else if (sameName(M, "WarnQuestMsg"))
        Result = WarnQuestMsg(str(h, 0), boolean(h, 1));
    else if (sameName(M, "QuestMsg"))
        Result = QuestMsg(str(h, 0), boolean(h, 1));
    else if (sameName(M, "CancelQuestMsg"))
        Result = TfsVariant(qint64(CancelQuestMsg(str(h, 0), boolean(h, 1))));
    else if (sameName(M, "Input"))
        Result = input(h, false);
    else if (sameName(M, "InputPassword"))
        Result = input(h, true);
    return Result;
}
