/*
 * Runs scripts that call the file, folder and path functions on a real temporary folder, then
 * checks the printed text and the bytes left on disk. init() builds a new folder before each test
 * or data row and cleanup() removes it, so one case cannot see the files of another. Scripts name
 * the folder as $D, which run() replaces with its path, while the C++ side reaches the same files
 * through path(). Errors the scripts raise come back from run() as text.
 */
#include "platform/script/tests/ScriptRunner.h"
#include "scripting/functions/FunctionModules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// Returns a marker instead of failing, so a missing file shows up as a plain difference in the
// comparison.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll();
}

// Replaces the whole contents. A failed QVERIFY marks the test as failed but returns only from
// this helper, not from the test that called it.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

class TestScriptFiles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void registration();
    void failures_data();
    void failures();
    void operations_data();
    void operations();
    void pathFunctions_data();
    void pathFunctions();
    void readsByMark_data();
    void readsByMark();
    void writeThenReadChangesCzechLetters();
    void append_data();
    void append();
    void writeKeepsMode();
    void existsOfLinks();
    void treeWithHiddenFilesAndLinks();
    void replaceWithRelativePaths();
    void tempFiles();

private:
    // Takes the source by value because the placeholder is replaced in it. The path lands inside
    // Pascal literals as it is, so it must not contain an apostrophe.
    QString run(QString source)
    {
        ScriptRunner r;
        source.replace(QLatin1String("$D"), m_dir->path());
        return r.run(source);
    }
    QString path(const QString& name) const { return m_dir->path() + QLatin1Char('/') + name; }

    // A pointer, because the folder is made anew for each case and has to be deleted at a set
    // moment in cleanup().
    std::unique_ptr<QTemporaryDir> m_dir;
    // The process has one current folder; it is saved here because replaceWithRelativePaths
    // changes it.
    QString m_oldCurrent;
};

void TestScriptFiles::initTestCase()
{
    // The global unit belongs to the whole process, so the modules are registered once and not for
    // each case.
    registerScriptFunctionModules(TfsScript::GlobalUnit());
}

// Each case works in a folder of its own: file.txt ("abc"), sub/x.txt and
// the empty folder "empty".
void TestScriptFiles::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_oldCurrent = QDir::currentPath();
    writeBytes(path("file.txt"), "abc");
    QVERIFY(QDir(m_dir->path()).mkpath("sub"));
    QVERIFY(QDir(m_dir->path()).mkpath("empty"));
    writeBytes(path("sub/x.txt"), "x");
}

void TestScriptFiles::cleanup()
{
    // The current folder is put back before the temporary one is deleted, otherwise the process
    // could be left in a folder that no longer exists.
    QDir::setCurrent(m_oldCurrent);
    m_dir.reset();
}

void TestScriptFiles::registration()
{
    QStringList names;
    QHash<QString, TfsMethodInfo> byName;
    // The global unit lists the methods of the other modules as well, so the category picks out
    // the ones tested here.
    for (const TfsMethodInfo& m : TfsScript::GlobalUnit().Methods())
        if (m.Category == QLatin1String("G IO Utils")) {
            names.append(m.Name);
            byName.insert(m.Name, m);
        }
    // Compares the 25 names in the order of their registration, so adding, removing or moving a
    // function means changing this list too.
    QCOMPARE(names,
        QStringList({ "Directory_Copy", "Directory_CreateDirectory", "Directory_Delete", "Directory_Exists",
            "Directory_GetCurrentDirectory", "Directory_GetDirectories", "Directory_GetFiles", "Directory_IsEmpty",
            "Directory_Move", "File_Copy", "File_Delete", "File_Exists", "File_Move", "File_Replace",
            "File_ReadAllText", "File_WriteAllText", "File_AppendAllText", "IncludeTrailingPathDelimiter",
            "ForceDirectories", "Path_GetDirectoryName", "Path_GetExtension", "Path_GetFileName",
            "Path_ChangeExtension", "Path_GetTempPath", "Path_GetTempFileName" }));
    // This function has no prose description; its declaration stands in that place.
    QCOMPARE(byName.value("File_ReadAllText").Description,
        QStringLiteral("function File_ReadAllText(const Path: string): string"));
    // Signatures are compared character by character, including the double spaces and the default
    // value.
    QCOMPARE(byName.value("Directory_GetFiles").Signature,
        QStringLiteral("procedure Directory_GetFiles(FileList:TStrings; Path:string;  SearchPattern: string = '*')"));
    QCOMPARE(byName.value("File_Replace").Signature,
        QStringLiteral("procedure File_Replace(const SourceFileName, DestinationFileName,  "
                       "DestinationBackupFileName: string)"));
    QCOMPARE(byName.value("ForceDirectories").Description,
        QStringLiteral("Creates a new directory, including the creation of parent directories as needed. Returns "
                       "True if it successfully creates all necessary directories."));
    QCOMPARE(byName.value("Path_GetTempFileName").Description,
        QStringLiteral("Generates and create a unique temporary file. The caller must delete the file after it is "
                       "not used anymore."));
    QCOMPARE(byName.value("Directory_Move").Description,
        QStringLiteral("Moves or renames a directory and its contents."));
}

void TestScriptFiles::failures_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("expected");
    // Adds the common prefix, so each row also demands that the failure is an EInOutError.
    auto row = [](const char* name, const char* statement, const char* expected) {
        QTest::newRow(name) << QString::fromUtf8(statement) << QStringLiteral("EInOutError: ") + QString::fromUtf8(expected);
    };
    row("read of a missing file", "File_ReadAllText('$D/none.txt')", "The specified file was not found");
    // The message depends on what is missing: an existing folder without the file gives "file was
    // not found", a missing folder gives "path was not found".
    row("read in a missing folder", "File_ReadAllText('$D/none/a.txt')", "The specified path was not found");
    row("delete of a missing file", "File_Delete('$D/none.txt')", "The specified file was not found");
    row("copy of a missing file", "File_Copy('$D/none.txt', '$D/b.txt')", "The specified file was not found");
    row("copy into a missing folder", "File_Copy('$D/file.txt', '$D/none/b.txt')", "The specified path was not found");
    row("copy onto a file", "File_Copy('$D/sub/x.txt', '$D/file.txt')", "The specified file already exists");
    // The two paths differ as text but lead to the same file. Overwrite is True, so the check for
    // an existing destination cannot be what stops the copy.
    row("copy onto itself", "File_Copy('$D/file.txt', '$D/sub/../file.txt', True)",
        "The source file is the same as the destination file");
    row("move onto a file", "File_Move('$D/sub/x.txt', '$D/file.txt')", "The specified file already exists");
    row("move of a missing file", "File_Move('$D/none.txt', '$D/b.txt')", "The specified file was not found");
    row("replace of a missing destination", "File_Replace('$D/file.txt', '$D/none.txt', '$D/bak.txt')",
        "The specified file was not found");
    row("replace by itself", "File_Replace('$D/file.txt', '$D/file.txt', '$D/bak.txt')",
        "The source file is the same as the destination file");
    // The slash at the end does not make it another folder.
    row("folder copied onto itself", "Directory_Copy('$D/sub', '$D/sub/')",
        "The source directory is the same as the destination directory");
    // Copying a folder below itself would add new entries to the tree being copied, so it is
    // refused with the same message as copying it onto itself.
    row("folder copied into itself", "Directory_Copy('$D/sub', '$D/sub/deeper')",
        "The source directory is the same as the destination directory");
    row("copy of a missing folder", "Directory_Copy('$D/none', '$D/b')", "The specified path was not found");
    // Without True as the second argument only an empty folder can be deleted.
    row("delete of a non-empty folder", "Directory_Delete('$D/sub')", "The specified directory is not empty");
    row("delete of a missing folder", "Directory_Delete('$D/none', True)", "The specified path was not found");
    row("delete of a file as a folder", "Directory_Delete('$D/file.txt')", "The specified path was not found");
    // The destination is refused although it is empty; a move does not merge, unlike
    // Directory_Copy.
    row("move onto a folder", "Directory_Move('$D/sub', '$D/empty')", "The specified directory already exists");
    row("move of a missing folder", "Directory_Move('$D/none', '$D/b')", "The specified path was not found");
    row("listing of a missing folder", "Directory_GetFiles(TStringList.Create, '$D/none')",
        "The specified path was not found");
    row("IsEmpty of a missing folder", "Directory_IsEmpty('$D/none')", "The specified path was not found");
    // System calls end a path at the first NUL, so without the check the text would be written to
    // a file named "a".
    row("a NUL in a path", "File_WriteAllText('$D/a' + #0 + 'b', 'x')", "Invalid characters in path");
    row("a NUL in a folder path", "Directory_Delete('$D' + #0)", "Invalid characters in path");
    row("an empty path", "Directory_CreateDirectory('')", "Invalid characters in path");
    row("an empty file name", "File_ReadAllText('')", "Invalid characters in path");
    row("a delimiter in a pattern", "Directory_GetFiles(TStringList.Create, '$D', 'a/b')",
        "Invalid characters in search pattern");
    row("a delimiter in an extension", "Path_ChangeExtension('a.txt', 'x/y')", "Invalid characters in file name");
    // Here file.txt stands where a folder is needed. The message is the system's reason followed
    // by the full path, so the expected text contains $D as well.
    row("write through a regular file", "File_WriteAllText('$D/file.txt/a.txt', 'x')",
        "Not a directory: $D/file.txt/a.txt");
    row("append through a regular file", "File_AppendAllText('$D/file.txt/a.txt', 'x')",
        "Not a directory: $D/file.txt/a.txt");
    row("folder made through a regular file", "Directory_CreateDirectory('$D/file.txt/a')",
        "Not a directory: $D/file.txt/a");
    row("write over a folder", "File_WriteAllText('$D/sub', 'x')", "Is a directory: $D/sub");
}

void TestScriptFiles::failures()
{
    QFETCH(QString, statement);
    QFETCH(QString, expected);
    // A statement that goes through prints 'no failure', so a missing error cannot pass for the
    // expected one. The expected text gets the real folder in the same way as the script does.
    QCOMPARE(run("begin " + statement + "; Print('no failure'); end."), expected.replace("$D", m_dir->path()));
    // A failure leaves the fixture as it was.
    QCOMPARE(readBytes(path("file.txt")), QByteArray("abc"));
    QCOMPARE(readBytes(path("sub/x.txt")), QByteArray("x"));
}

void TestScriptFiles::operations_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");
    // Scripts and results are given as UTF-8 literals; $D may appear in both.
    auto row = [](const char* name, const char* script, const char* expected) {
        QTest::newRow(name) << QString::fromUtf8(script) << QString::fromUtf8(expected);
    };
    row("copy with Overwrite replaces the file",
        "File_Copy('$D/sub/x.txt', '$D/file.txt', True); Print(File_ReadAllText('$D/file.txt'))", "x");
    row("copy to a new name", "File_Copy('$D/file.txt', '$D/sub/y.txt'); Print(File_ReadAllText('$D/sub/y.txt'))",
        "abc");
    row("move renames", "File_Move('$D/file.txt', '$D/empty/f.txt'); Print(File_Exists('$D/file.txt')); "
                        "Print(File_ReadAllText('$D/empty/f.txt'))",
        "False|abc");
    row("delete", "File_Delete('$D/file.txt'); Print(File_Exists('$D/file.txt'))", "False");
    row("File_Exists of a file and a folder", "Print(File_Exists('$D/file.txt')); Print(File_Exists('$D/sub'))",
        "True|False");
    row("Directory_Exists of a folder and a file",
        "Print(Directory_Exists('$D/sub')); Print(Directory_Exists('$D/file.txt')); "
        "Print(Directory_Exists('$D/none'))",
        "True|False|False");
    row("IsEmpty", "Print(Directory_IsEmpty('$D/empty')); Print(Directory_IsEmpty('$D/sub'))", "True|False");
    // The second call finds the folder already there, which is not an error.
    row("CreateDirectory with parents",
        "Directory_CreateDirectory('$D/a/b/c'); Directory_CreateDirectory('$D/a/b/c'); "
        "Print(Directory_Exists('$D/a/b/c'))",
        "True");
    // The failure is reported by the result False, where Directory_CreateDirectory raises an error
    // for the same kind of path.
    row("ForceDirectories", "Print(ForceDirectories('$D/p/q')); Print(ForceDirectories('$D/file.txt/q'))",
        "True|False");
    row("delete of an empty folder", "Directory_Delete('$D/empty'); Print(Directory_Exists('$D/empty'))", "False");
    row("recursive delete", "Directory_Delete('$D/sub', True); Print(Directory_Exists('$D/sub'))", "False");
    row("folder move", "Directory_Move('$D/sub', '$D/empty/moved'); Print(Directory_Exists('$D/sub')); "
                       "Print(File_ReadAllText('$D/empty/moved/x.txt'))",
        "False|x");
    // The destination may already exist: the files are added to it, and the source stays in place.
    row("folder copy merges into an existing folder",
        "Directory_Copy('$D/sub', '$D/empty'); Print(File_ReadAllText('$D/empty/x.txt')); "
        "Print(File_Exists('$D/sub/x.txt'))",
        "x|True");
    row("sub-folders, sorted and joined",
        "var l: TStringList; begin l := TStringList.Create; Directory_GetDirectories(l, '$D'); Print(l.CommaText); "
        "l.Free; end",
        "$D/empty,$D/sub");
    // '?' stands for one character, so '?ub' finds sub. The slash after $D is not doubled in the
    // result, and 'SUB' adds nothing because letter case counts.
    row("sub-folders by pattern",
        "var l: TStringList; begin l := TStringList.Create; Directory_GetDirectories(l, '$D/', '?ub'); "
        "Directory_GetDirectories(l, '$D', 'SUB'); Print(l.CommaText); l.Free; end",
        "$D/sub");
    // The list is not cleared first, so 'first' stays at the front. The folders sub and empty are
    // not listed as files.
    row("files appended to the list's lines, no folder",
        "var l: TStringList; begin l := TStringList.Create; l.Add('first'); Directory_GetFiles(l, '$D'); "
        "Print(l.CommaText); l.Free; end",
        "first,$D/file.txt");
    row("files by pattern, letter case counting",
        "var l: TStringList; begin l := TStringList.Create; Directory_GetFiles(l, '$D', '*.TXT'); Print(l.Count); "
        "Directory_GetFiles(l, '$D', 'f*.t?t'); Print(l.CommaText); l.Free; end",
        "0|$D/file.txt");
}

void TestScriptFiles::operations()
{
    QFETCH(QString, script);
    QFETCH(QString, expected);
    // A script that declares variables is a complete program and lacks only the final dot. The
    // others are bare statements and get a begin and end around them.
    const QString source = script.startsWith(QLatin1String("var")) ? script + "." : "begin " + script + "; end.";
    QCOMPARE(run(source), expected.replace("$D", m_dir->path()));
}

void TestScriptFiles::pathFunctions_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("fileName");
    // Expected result of Path_ChangeExtension for both '.bak' and 'bak'.
    QTest::addColumn<QString>("bak");
    QTest::newRow("absolute") << "/a/b.txt" << "/a" << ".txt" << "b.txt" << "/a/b.bak";
    QTest::newRow("a name alone") << "b.txt" << "" << ".txt" << "b.txt" << "b.bak";
    QTest::newRow("no extension") << "/a/b" << "/a" << "" << "b" << "/a/b.bak";
    // Only the last extension counts: .gz is returned and replaced, and .tar stays in the name.
    QTest::newRow("two extensions") << "/a/b.tar.gz" << "/a" << ".gz" << "b.tar.gz" << "/a/b.tar.bak";
    // The dot belongs to the folder. A search for the last dot in the whole path would return
    // ".d/b" as the extension.
    QTest::newRow("a dot in the folder") << "/a.d/b" << "/a.d" << "" << "b" << "/a.d/b.bak";
    // The root keeps its slash, because without it the folder name would be empty, as it is for a
    // name alone.
    QTest::newRow("in the root") << "/b.txt" << "/" << ".txt" << "b.txt" << "/b.bak";
}

void TestScriptFiles::pathFunctions()
{
    QFETCH(QString, path);
    QFETCH(QString, directory);
    QFETCH(QString, extension);
    QFETCH(QString, fileName);
    QFETCH(QString, bak);
    const QString p = "'" + path + "'";
    // The functions work on the text alone; none of these paths is created first. bak is expected
    // twice because the dot before the new extension is optional.
    QCOMPARE(run("begin Print('[' + Path_GetDirectoryName(" + p + ") + ']'); Print('[' + Path_GetExtension(" + p
                 + ") + ']'); Print(Path_GetFileName(" + p + ")); Print(Path_ChangeExtension(" + p
                 + ", '.bak')); Print(Path_ChangeExtension(" + p + ", 'bak')); end."),
        QStringList({ "[" + directory + "]", "[" + extension + "]", fileName, bak, bak }).join('|'));
}

void TestScriptFiles::readsByMark_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // Without a mark the bytes are taken as code page 1250, where E8 is č. The literal is split
    // because "\xE8aj" would read the letter a as another hexadecimal digit.
    QTest::newRow("code page 1250") << QByteArray("\xE8" "aj") << QStringLiteral("čaj");
    // After the mark EF BB BF the text is read as UTF-8, where č is the two bytes C4 8D. The mark
    // itself does not reach the script.
    QTest::newRow("UTF-8 with a mark") << QByteArray("\xEF\xBB\xBF\xC4\x8D" "aj") << QStringLiteral("čaj");
    // The letter č is U+010D, stored here with the low byte first as 0D 01. The length 8 has to be
    // given because the zero bytes would otherwise end the string.
    QTest::newRow("UTF-16LE") << QByteArray("\xFF\xFE\x0D\x01" "a\0j\0", 8) << QStringLiteral("čaj");
    QTest::newRow("UTF-16BE") << QByteArray("\xFE\xFF\x01\x0D\0a\0j", 8) << QStringLiteral("čaj");
    QTest::newRow("empty") << QByteArray() << QString();
}

void TestScriptFiles::readsByMark()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    writeBytes(path("t.txt"), bytes);
    QCOMPARE(run("begin Print('[' + File_ReadAllText('$D/t.txt') + ']'); end."), "[" + text + "]");
}

void TestScriptFiles::writeThenReadChangesCzechLetters()
{
    // The file is written as UTF-8 without a mark but read back as code page 1250, so the bytes C4
    // 8D of č come back as the two letters Ä and Ť. Plain ASCII such as 'tea' is the same in both.
    QCOMPARE(run("begin File_WriteAllText('$D/file.txt', 'tea'); Print(File_ReadAllText('$D/file.txt')); "
                 "File_WriteAllText('$D/new.txt', 'čaj'); Print(File_ReadAllText('$D/new.txt')); end."),
        QStringLiteral("tea|ÄŤaj"));
    QCOMPARE(readBytes(path("new.txt")), QByteArray("\xC4\x8D" "aj"));
}

void TestScriptFiles::append_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("contents");
    QTest::addColumn<QByteArray>("after");
    // ASCII has the same bytes in code page 1250, so the existing contents are left as they are.
    QTest::newRow("ASCII to code page 1250") << QByteArray("\xE8" "aj\r\n") << "abc" << QByteArray("\xE8" "aj\r\nabc");
    // A file without a mark cannot take č as UTF-8 beside its old bytes, so the whole file is
    // converted: the mark is added, and the old E8 becomes C4 8D as well.
    QTest::newRow("a Czech letter converts the file")
        << QByteArray("\xE8" "aj\r\n") << "č" << QByteArray("\xEF\xBB\xBF\xC4\x8D" "aj\r\n\xC4\x8D");
    QTest::newRow("UTF-8 with a mark") << QByteArray("\xEF\xBB\xBF" "a") << "č" << QByteArray("\xEF\xBB\xBF" "a\xC4\x8D");
    // The encoding of the file decides: č is added as 0D 01, which takes the length from 4 to 6
    // bytes.
    QTest::newRow("UTF-16LE stays UTF-16LE")
        << QByteArray("\xFF\xFE" "a\0", 4) << "č" << QByteArray("\xFF\xFE" "a\0\x0D\x01", 6);
    // A new file gets a mark only when the text needs it; the next row shows the other case.
    QTest::newRow("a new file with ASCII") << QByteArray("<missing>") << "abc" << QByteArray("abc");
    QTest::newRow("a new file with a Czech letter")
        << QByteArray("<missing>") << "č" << QByteArray("\xEF\xBB\xBF\xC4\x8D");
}

void TestScriptFiles::append()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, contents);
    QFETCH(QByteArray, after);
    // The marker readBytes uses for a missing file here means that the file must not exist before
    // the append.
    if (before != "<missing>")
        writeBytes(path("t.txt"), before);
    QCOMPARE(run("begin File_AppendAllText('$D/t.txt', '" + contents + "'); end."), QString());
    QCOMPARE(readBytes(path("t.txt")), after);
}

void TestScriptFiles::writeKeepsMode()
{
    // 0640 lets the owner read and write and the group read. A write that replaced the file with a
    // new one would have to carry this mode over.
    QCOMPARE(::chmod(QFile::encodeName(path("file.txt")).constData(), 0640), 0);
    QCOMPARE(run("begin File_WriteAllText('$D/file.txt', 'new'); end."), QString());
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(path("file.txt")).constData(), &st), 0);
    // st_mode also holds the file type. The mask keeps only the permission bits: 0100640 & 07777
    // is 0640.
    QCOMPARE(st.st_mode & 07777, mode_t(0640));
    QCOMPARE(readBytes(path("file.txt")), QByteArray("new"));
}

void TestScriptFiles::existsOfLinks()
{
    // fileLink and dirLink point to names that do not exist, while subLink points to a real
    // folder.
    QVERIFY(QFile::link(path("none.txt"), path("fileLink")));
    QVERIFY(QFile::link(path("none"), path("dirLink")));
    QVERIFY(QFile::link(path("sub"), path("subLink")));
    // By default a link is followed, so the two broken ones count as missing. With False the link
    // itself is enough, and a broken one is accepted by either function. subLink is still no file
    // for File_Exists, because it leads to a folder.
    QCOMPARE(run("begin Print(File_Exists('$D/fileLink')); Print(File_Exists('$D/fileLink', False)); "
                 "Print(Directory_Exists('$D/dirLink')); Print(Directory_Exists('$D/dirLink', False)); "
                 "Print(Directory_Exists('$D/subLink')); Print(File_Exists('$D/subLink', False)); end."),
        QStringLiteral("False|True|False|True|True|False"));
}

void TestScriptFiles::treeWithHiddenFilesAndLinks()
{
    QDir d(m_dir->path());
    QVERIFY(d.mkpath("tree/.hiddenDir"));
    QVERIFY(d.mkpath("outside"));
    writeBytes(path("tree/.hidden"), "h");
    writeBytes(path("tree/.hiddenDir/a"), "a");
    writeBytes(path("outside/keep.txt"), "keep");
    // A link inside the tree to a folder beside it. Following it would make the copy take in
    // foreign files and the recursive delete remove them.
    QVERIFY(QFile::link(path("outside"), path("tree/out")));

    // The copy is made first, so the checks below can tell what was copied and what the delete did
    // to the original.
    QCOMPARE(run("begin Directory_Copy('$D/tree', '$D/copy'); Directory_Delete('$D/tree', True); end."), QString());
    QVERIFY(!QFileInfo::exists(path("tree")));
    // The delete removed the link and not the contents of the folder behind it.
    QCOMPARE(readBytes(path("outside/keep.txt")), QByteArray("keep"));
    QCOMPARE(readBytes(path("copy/.hidden")), QByteArray("h"));
    QCOMPARE(readBytes(path("copy/.hiddenDir/a")), QByteArray("a"));
    const QFileInfo link(path("copy/out"));
    QVERIFY(link.isSymLink());
    QCOMPARE(link.symLinkTarget(), path("outside"));
    // The copy's link is a link: the outside folder got no copy of its files.
    QCOMPARE(QDir(path("outside")).entryList(QDir::Files | QDir::Hidden), QStringList { "keep.txt" });
}

void TestScriptFiles::replaceWithRelativePaths()
{
    writeBytes(path("src.txt"), "new");
    writeBytes(path("dst.txt"), "old");
    // The script passes bare names, which are resolved against the current folder of the process;
    // cleanup() puts the old one back.
    QVERIFY(QDir::setCurrent(m_dir->path()));
    // The result is compared with Qt's own current path and not with m_dir, because the system may
    // give the folder's path in another form.
    QCOMPARE(run("begin File_Replace('src.txt', 'dst.txt', 'sub/bak.txt'); Print(Directory_GetCurrentDirectory); end."),
        QDir::currentPath());
    QCOMPARE(readBytes(path("dst.txt")), QByteArray("new"));
    // The replace moves two files: the old destination becomes the backup, then the source takes
    // its place and is gone under its old name.
    QCOMPARE(readBytes(path("sub/bak.txt")), QByteArray("old"));
    QVERIFY(!QFileInfo::exists(path("src.txt")));
}

void TestScriptFiles::tempFiles()
{
    // Two names are requested, since a single one could not show that they are unique.
    const QString out = run("begin Print(Path_GetTempPath); Print(Path_GetTempFileName); Print(Path_GetTempFileName); "
                            "end.");
    const QStringList parts = out.split('|');
    QCOMPARE(parts.size(), 3);
    QVERIFY(parts[0].endsWith('/'));
    QVERIFY(parts[1] != parts[2]);
    // Skips the first item, which is the folder. The function creates the file as well as the
    // name, so an existing empty file is expected.
    for (const QString& name : parts.mid(1)) {
        QVERIFY2(name.startsWith(parts[0]), qPrintable(name));
        const QFileInfo info(name);
        QVERIFY(info.isFile());
        QCOMPARE(info.size(), 0);
        // The caller has to delete the file. It lies in the temporary path and not in $D, so
        // cleanup() would leave it there.
        QVERIFY(QFile::remove(name));
    }
}

QTEST_GUILESS_MAIN(TestScriptFiles)
#include "tst_script_files.moc"
