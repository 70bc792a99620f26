#pragma once

#include <QString>
#include <QtGlobal>

class TGConfigurationContainer;

// The keys the programs would otherwise carry built in are settings of the
// program's configuration file, context "Security", each with a built-in
// default. Every computer of an installation must carry the same values.

// "DirectoryPasswordKey": the key of the directory passwords' cipher.
QString DirectoryPasswordKey(const TGConfigurationContainer* programCCF);
QString DefaultDirectoryPasswordKey();
// "ScriptKeyByte": the key byte of the scrambled script sources.
quint8 ScriptKeyByte(const TGConfigurationContainer* programCCF);
inline constexpr quint8 DefaultScriptKeyByte = 0xA7;
