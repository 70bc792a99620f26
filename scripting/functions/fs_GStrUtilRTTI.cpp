/*
 * Publishes the string helpers to scripts: replacing, trimming, padding, splitting into words and
 * hashing. Construction walks a table of Pascal declarations with Czech help texts and registers
 * each row with the scripting engine. When a script calls one of them, callMethod finds the name
 * in its chain of branches, reads the arguments by position through the fsargs helpers, calls the
 * C++ function and puts the result in a variant. The table and the chain are tied together only by
 * name and parameter position, so a function added, renamed or reordered in one must be changed in
 * the other.
 */
#include "scripting/functions/fs_GStrUtilRTTI.h"

#include "foundation/GStrUtil.h"
#include "platform/os/Translation.h"
#include "scripting/functions/fs_ModuleArgs.h"

namespace {

// The rows hold only pointers to UTF-16 literals, so the array needs no constructor to run at
// program start, as a table of QString would. The QString values are made from them when a module
// is constructed.
const struct {
    // Parameter order here fixes the indexes used in callMethod: DelStartCountOfChars declares
    // CountOfChars, Chr, S, so they are read as int32 at 0, chr at 1 and str at 2. Defaults such
    // as SkipEmptyWords = true matter too, because the WordCount branch reads position 2 without
    // asking how many arguments the script gave.
    const char16_t* signature;
    // The Czech text is itself the argument of _(), so rewording it changes what is looked up for
    // translation.
    const char16_t* description;
} kFunctions[] = {
    { u"function ReplaceStr(S, srch, replace: String): String",
        u"Vrací řetězec, kde každý výskyt <srch> ve řetězci <S> je nahrazen řetezcem <replace>. Je case-insensitive." },
    { u"function TranslateStr(S,fromStr,toStr:String): String",
        u"Nahradí znaky v <S> ktere obsahuje <fromStr>, odpovídajícími znaky z <toStr>. Př: <S>:='abcdef' "
        u"<fromStr>:='abd' <toStr>='xyz' vysledek='xyczef'." },
    { u"function FilterStr(str,subStr:String): String", u"Odstraní z řetězce <str> všechny podřetězce <subStr>." },
    { u"function DelAllSpaces(S: String): String", u"Vrací řetězec, kde jsou odstraněny všechny mezery." },
    { u"function DelChars(S: String; Chr: Char): String", u"Vrací řetězec s odstraněnými znaky <Chr>." },
    { u"function DelStartSpaces(S: String): String;",
        u"Vrací řetězec s odstraněnými počátečními mezerami z řetězce <S>." },
    { u"function DelStartCountOfChars(CountOfChars: Integer; Chr: Char; S: string): string",
        u"Vrací řetězec, kde na začátku odstraní počet <CountOfChars> znaků <Chr> ze <S>." },
    { u"function DelEndSpaces(S: String): String", u"Vrací řetězec s odstraněnými koncovými mezerami ze <S>." },
    { u"function DelStartEndSpaces(S: string): string",
        u"Vrací řetězec kde odstraní počáteční i koncové mezery ze <S>." },
    { u"function DelDoubleSpaces(S: String): String", u"Zkonvertuje všechny vícenásobné mezery na jednoduché." },
    { u"function TabToSpace(S: String; Numb: Byte): String",
        u"Konvertuje všechny Tab-znaky(#9) v <S> na <Numb>-počet mezer." },
    { u"function NPos(C: Char; S: string; N: Byte): Byte",
        u"Vrací pozici <N>-tého výskytu znaku <C> v <S>. Vrací 0, pokud znak neexistuje." },
    { u"function BuildStr(C: Char; N: Integer): String", u"Vrací řetězec o délce <N> naplněný znaky <C>" },
    { u"function AddCharsLeft(C: Char; S: string; N: Integer): String",
        u"Vrací řetězec <S> doplněný zepředu znaky <C> do celkové požadované délky <N>." },
    { u"function AddCharsRight(C: Char; S: String; N: Integer): String",
        u"Vrací řetězec <S> doplněný zezadu znaky <C> do celkové požadované délky <N>." },
    { u"function LeftStrRightSpaces(S: String; N: Integer): String",
        u"Vrací řetězec doplněný zprava mezerami do délky <N>." },
    { u"function RightStrLeftSpaces(S: string; N: Integer): string",
        u"Vrací řetězec doplněný zleva mezerami do délky <N>." },
    { u"function CenterStr(S: String; Len: Integer): string",
        u"Vrací řetězec vycentrovaný (doplněný zepředu a zezadu mezerami) podle celkového počtu znaků <Len>. Pokud je "
        u"počet přidaných mezer lichý, větší počet je na začátku." },
    { u"function CompStr(S1, S2: String): Integer",
        u"Porovná <S1> a <S2>, case-sensitive.\r\n Vrací : \r\n-1 : <S1> < <S2>\r\n0 : <S1> = <S2>\r\n1 : <S1> > "
        u"<S2>" },
    { u"function CopyToMyChar(S: String; MyChar: Char): string",
        u"Vrací podřetězec z <S> od začátku do prvního výskytu znaku <MyChar> bez tohoto znaku." },
    { u"function CopyToSpace(S: String): string",
        u"Vrací podřetězec z <S> od začátku do prvního výskytu mezery. Pokud není žádná mezera, vrací celý <S>." },
    { u"function FirstCharsUpper(S,WordDelims: String): String",
        u"Vrací řetězec <S>, kde první znaky každého slova jsou převedena na velká písmena, všechna ostatní písmena "
        u"jsou malá. <WordDelims> je množina oddělovačů slov (každé písmeno v řetězci <WordDelims> je oddělovač)." },
    { u"function WordCount(S, WordDelims: string; SkipEmptyWords:boolean = true): Integer",
        u"Vrací počet slov v <S>. <WordDelims> je množina oddělovačů slov (každé písmeno v řetězci <WordDelims> je "
        u"oddělovač)." },
    { u"function WordPosition(N: Integer; S,WordDelims: String; SkipEmptyWords:boolean = true): Integer",
        u"Vrací pozici prvního znaku <N>-tého slova řetězce <S>. <WordDelims> je množina oddělovačů slov (každé "
        u"písmeno v řetězci <WordDelims> je oddělovač). Číslování slov začíná od 1. Číslování pozic začíná od 1." },
    { u"function ExtractWord(N: Integer; S,WordDelims: string; SkipEmptyWords:boolean=true): string",
        u"Vrací <N>-té slovo řetězce <S>. <WordDelims> je množina oddělovačů slov (každé písmeno v řetězci "
        u"<WordDelims> je oddělovač). Číslování slov začíná od 1." },
    { u"function DeleteNthWord(N: Integer; S,WordDelims: String): string",
        u"Vrací řetězec, ve kterém je odstraněno <N>-té slovo. <WordDelims> je množina oddělovačů slov (každé písmeno "
        u"v řetězci <WordDelims> je oddělovač). Číslování slov začíná od 1." },
    { u"function WordIndex(const S: String; const _word: String; WordDelims: String): Integer;",
        u"Vrací pořadí slova _word v řetězci <S>. <WordDelims> je množina oddělovačů slov (každé písmeno v řetězci "
        u"<WordDelims> je oddělovač). Číslování slov začíná od 1. Pokud není slovo nalezeno, vrací -1." },
    { u"function StringPos(SubStr,S: string; CaseSensitive: Boolean): Integer",
        u"Vrací pozici prvního znaku ze <SubStr> ve <S>. Pokud není nalezen vrací 0. Pokud <CaseSensitive>=false pak "
        u"vyhledávaní nerozlišuje velká a malá písmena." },
    { u"function IsWordPresent(W, S, WordDelims: string): Boolean",
        u"Vrací true  pokud slovo <W> existuje v <S>. <WordDelims> je množina oddělovačů slov (každé písmeno v řetězci "
        u"<WordDelims> je oddělovač)." },
    { u"function LastChar(S: String): Char", u"Vrací poslední znak ze <S>." },
    { u"function GetMD5Hash(const S: String): String", u"Vrací MD5 hash hodnotu." },
    { u"function GetSHA1Hash(const S: String): String", u"Vrací SHA1 hash hodnotu." },
};

} // namespace

// Registers each row of the table, then changes the result type of NPos. That call has to follow
// the loop, since it refers by name to a method the loop adds. The difference shows past position
// 255: a match at position 300 would come out as 300 mod 256 = 44 if cut to a Byte, while as an
// Integer it stays 300.
TGStrUtilRTTIModule::TGStrUtilRTTIModule(TfsScript& AScript)
    : TfsRTTIModule(AScript)
{
    // The category is passed untranslated, unlike the descriptions, which go through _() while the
    // module is being constructed.
    const QString category = QStringLiteral("G String functions");
    for (const auto& f : kFunctions)
        AddMethod(QString::fromUtf16(f.signature), category, _(QString::fromUtf16(f.description)));
    // Positions beyond 255 are given as they are, not cut to the registered Byte.
    SetResultType(QStringLiteral("NPos"), QStringLiteral("Integer"));
}

// The names in the chain are all different, so the order of the branches does not affect the
// result, and only the matching branch converts arguments. Each helper takes its argument by
// index, so the order in which C++ evaluates them, which the language leaves open, cannot swap two
// values. Word delimiters go through delims and arrive as a character set; single characters go
// through chr and arrive as one UTF-16 unit.
TfsVariant TGStrUtilRTTIModule::callMethod(const QString& M, TfsMethodHelper& h)
{
    using namespace fsargs;
    // Stays Null when no branch matches, so a name that is registered but missing from the chain
    // gives the script a Null and no exception.
    TfsVariant Result = TfsVariant::Null();
    // Integer results are widened to qint64 before they enter the variant, and LastChar is stored
    // through TfsVariant::Char from its UTF-16 code, so that the script gets a Char and not a
    // string of length one. WordIndex and IsWordPresent pass a fixed true as their last argument,
    // because their script declarations offer no parameter for it; WordCount, WordPosition and
    // ExtractWord take theirs from SkipEmptyWords.
    if (sameName(M, "ReplaceStr"))
        Result = ReplaceStr(str(h, 0), str(h, 1), str(h, 2));
    else if (sameName(M, "TranslateStr"))
        Result = TranslateStr(str(h, 0), str(h, 1), str(h, 2));
    else if (sameName(M, "FilterStr"))
        Result = FilterStr(str(h, 0), str(h, 1));
    else if (sameName(M, "DelAllSpaces"))
        Result = DelAllSpaces(str(h, 0));
    else if (sameName(M, "DelChars"))
        Result = DelChars(str(h, 0), chr(h, 1));
    else if (sameName(M, "DelStartSpaces"))
        Result = DelStartSpaces(str(h, 0));
    else if (sameName(M, "DelStartCountOfChars"))
        Result = DelStartCountOfChars(int32(h, 0), chr(h, 1), str(h, 2));
    else if (sameName(M, "DelEndSpaces"))
        Result = DelEndSpaces(str(h, 0));
    else if (sameName(M, "DelStartEndSpaces"))
        Result = DelStartEndSpaces(str(h, 0));
    else if (sameName(M, "DelDoubleSpaces"))
        Result = DelDoubleSpaces(str(h, 0));
    else if (sameName(M, "TabToSpace"))
        Result = TabToSpace(str(h, 0), int32(h, 1));
    else if (sameName(M, "NPos"))
        Result = qint64(NPos(chr(h, 0), str(h, 1), int32(h, 2)));
    else if (sameName(M, "BuildStr"))
        Result = BuildStr(chr(h, 0), int32(h, 1));
    else if (sameName(M, "AddCharsLeft"))
        Result = AddCharsLeft(chr(h, 0), str(h, 1), int32(h, 2));
    else if (sameName(M, "AddCharsRight"))
        Result = AddCharsRight(chr(h, 0), str(h, 1), int32(h, 2));
    else if (sameName(M, "LeftStrRightSpaces"))
        Result = LeftStrRightSpaces(str(h, 0), int32(h, 1));
    else if (sameName(M, "RightStrLeftSpaces"))
        Result = RightStrLeftSpaces(str(h, 0), int32(h, 1));
    else if (sameName(M, "CenterStr"))
        Result = CenterStr(str(h, 0), int32(h, 1));
    else if (sameName(M, "CompStr"))
        Result = qint64(CompStr(str(h, 0), str(h, 1)));
    else if (sameName(M, "CopyToMyChar"))
        Result = CopyToMyChar(str(h, 0), chr(h, 1));
    else if (sameName(M, "CopyToSpace"))
        Result = CopyToSpace(str(h, 0));
    else if (sameName(M, "FirstCharsUpper"))
        Result = FirstCharsUpper(str(h, 0), delims(h, 1));
    else if (sameName(M, "WordCount"))
        Result = qint64(WordCount(str(h, 0), delims(h, 1), boolean(h, 2)));
    else if (sameName(M, "WordPosition"))
        Result = qint64(WordPosition(int32(h, 0), str(h, 1), delims(h, 2), boolean(h, 3)));
    else if (sameName(M, "ExtractWord"))
        Result = ExtractWord(int32(h, 0), str(h, 1), delims(h, 2), boolean(h, 3));
    else if (sameName(M, "DeleteNthWord"))
        Result = DeleteNthWord(int32(h, 0), str(h, 1), delims(h, 2));
    else if (sameName(M, "WordIndex"))
        Result = qint64(WordIndex(str(h, 0), str(h, 1), delims(h, 2), true));
    else if (sameName(M, "StringPos"))
        Result = qint64(StringPos(str(h, 0), str(h, 1), boolean(h, 2)));
    else if (sameName(M, "IsWordPresent"))
        Result = IsWordPresent(str(h, 0), str(h, 1), delims(h, 2), true);
    else if (sameName(M, "LastChar"))
        Result = TfsVariant::Char(LastChar(str(h, 0)).unicode());
    else if (sameName(M, "GetMD5Hash"))
        Result = GetMD5Hash(str(h, 0));
    else if (sameName(M, "GetSHA1Hash"))
        Result = GetSHA1Hash(str(h, 0));
    return Result;
}
