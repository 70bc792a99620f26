/*
 * Runs short Pascal-like scripts against the object classes of the script library and compares
 * what they print, joined by '|', with an expected string. A Runner carries the script, its
 * collected output and the extra functions; the data table drives one generic test, while the
 * remaining tests surround the script with program state such as a lent container, registered
 * pictures, an INI file or an event. Much of the checking concerns handles: a script names an
 * object by number, and a number that is stale, made up or of the wrong class must end in an error
 * text. Registered objects are reachable from separate scripts, so their test removes its name
 * again. Event parameters belong to a thread and follow the nesting of TfsEventScope objects.
 */
#include "foundation/ConfigurationContainer.h"
#include "platform/script/fsClassLibrary.h"
#include "platform/script/fsEventParameters.h"
#include "platform/os/CodePage1250.h"
#include "platform/script/fsScript.h"
#include "platform/script/fsWellKnownObjects.h"
#include "foundation/Picture.h"
#include "platform/script/tests/ScriptRunner.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

namespace {

// Upper case matters because the table compares the digits exactly: byte 0xEF must come out as
// "EF".
QString hex(const QByteArray& b) { return QString::fromLatin1(b.toHex().toUpper()); }

// A script with Print, a look into streams, and the event functions the
// program's event module publishes (reading the thread's event parameters).
void addEventFunctions(TfsScript& s)
{
    // The scope is looked up when the script calls the function, not when it is registered, so one
    // script object can run inside an event and later outside it. Without an event the code is an
    // empty string.
    s.AddMethod(QStringLiteral("function getEventCode:string"), [](TfsMethodHelper&) {
        const TfsEventParameters* p = TfsEventScope::Current();
        return TfsVariant(p ? p->EventCode : QString());
    });
    // Takes the calling script from the helper, so a nested script asks on its own behalf and not
    // for the script that raised the event. Outside an event the script sees nil.
    s.AddMethod(QStringLiteral("function getEventDataSet: TStrings"),
                [](TfsMethodHelper& h) { return TfsEventScope::CurrentDataSet(*h.Script); });
}

// A script with a look into streams and the event functions the program's
// event module publishes (reading the thread's event parameters).
class Runner : public ScriptRunner {
public:
    Runner()
    {
        // The class name given to ObjectParam and the static_cast target must stay in step, since
        // the cast itself checks nothing.
        s.AddMethod(QStringLiteral("function StreamBytes(s: TStream): String"), [](TfsMethodHelper& h) {
            auto* st = static_cast<TfsStream*>(h.ObjectParam(0, QStringLiteral("TStream")));
            return TfsVariant(hex(st->Bytes()));
        });
        addEventFunctions(s);
    }
};

} // namespace

// Qt Test runs the private slots in declaration order, except that scripts_data is called to fill
// the table for scripts. As Q_OBJECT stands in a .cpp file, the moc output has to be included at
// the end.
class TestScriptObjects : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void scripts_data();
    void scripts();
    void containerFromTheProgram();
    void wellKnownObjects();
    void iniFile();
    void nestedEventsRestoreParameters();
    void eventParametersPerThread();
};

void TestScriptObjects::scripts_data()
{
    // Values in a row must follow the column order. An error the script doesn't catch ends the
    // expected text as its last part, after whatever was printed before it.
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("expected");

    // Trace: the list becomes c,b,a, so items 0 and 2 give "ca"; replacing item 1 gives c,x,a, and
    // sorting gives a,c,x. IndexOf('X') finds 'x' at 2, so the search ignores case.
    QTest::newRow("string list")
        << "var sl: TStringList; k: Integer;\nbegin sl := TStringList.Create;\n try sl.Add('b'); sl.Add('a'); sl.Insert(0, 'c');\n"
           " Print(sl.Count); Print(sl[0] + sl.Strings[2]); sl[1] := 'x'; for k := 0 to sl.Count - 1 do Print(sl[k]);\n"
           " sl.Sort; Print(sl.CommaText); Print(sl.IndexOf('X')); sl.Delete(0); Print(sl.Count);\n finally sl.Free; end; end."
        << "3|ca|c|x|a|a,c,x|2|2";
    // Assigning an absent name through Values appends a line, which is why Names[2] is 'c'. Text
    // read back ends with CR LF after the last line too, although the text assigned had none
    // there.
    QTest::newRow("text and values") << "var sl: TStrings;\nbegin sl := TStringList.Create; sl.Text := 'a=1'#13#10'b=2'; Print(sl.Count); Print(sl.Values['b']); sl.Values['c'] := '3'; Print(sl.Names[2]); Print(sl.Text = 'a=1'#13#10'b=2'#13#10'c=3'#13#10); sl.Free; end."
                                     << "2|2|c|True";
    QTest::newRow("with over an object") << "var sl: TStringList;\nbegin sl := TStringList.Create; with sl do begin Add('a'); Add('b'); Print(Count); end; sl.Free; end."
                                         << "2";
    // The cast with "as" yields the same object, not a copy: adding through st raises sl.Count to
    // 1. ClassName reports the created class even through a TObject variable.
    QTest::newRow("is and as") << "var sl: TStringList; o: TObject; st: TStrings; ms: TMemoryStream;\nbegin sl := TStringList.Create; ms := TMemoryStream.Create; o := sl;\n"
                                  " Print(o is TStrings); Print(o is TStream); Print(ms is TStream); st := o as TStrings; st.Add('q'); Print(sl.Count); Print(o.ClassName);\n"
                                  " try st := ms as TStrings; except Print(ExceptionMessage); end; sl.Free; ms.Free; end."
                               << "True|False|True|1|TStringList|Objekt třídy TMemoryStream nelze použít jako TStrings";
    // Size 11 is 3 bytes of byte order mark, 4 for "ab" with CR LF, and 4 for the two-byte letter
    // C4 8D with CR LF.
    QTest::newRow("save as UTF-8 with byte order mark")
        << "var sl: TStringList; ms: TMemoryStream;\nbegin sl := TStringList.Create; ms := TMemoryStream.Create;\n sl.Add('ab'); sl.Add('č'); Print(sl.WriteBOM); sl.SaveToStreamAsUTF8(ms); Print(StreamBytes(ms)); Print(ms.Size); sl.Free; ms.Free; end."
        << "True|EFBBBF61620D0AC48D0D0A|11";
    QTest::newRow("save as UTF-8 without byte order mark")
        << "var sl: TStringList; ms: TMemoryStream;\nbegin sl := TStringList.Create; ms := TMemoryStream.Create;\n sl.Add('ab'); sl.Add('č'); sl.WriteBOM := False; sl.SaveToStreamAsUTF8(ms); Print(StreamBytes(ms)); sl.Free; ms.Free; end."
        << "61620D0AC48D0D0A";
    QTest::newRow("forged handle") << "var sl: TStringList;\nbegin\n  sl := TStringList(12345);\n  sl.Add('x');\nend."
                                   << "Neplatný odkaz na objekt (12345): objekt neexistuje nebo byl uvolněn na 3:3!";
    QTest::newRow("handle of another class") << "var ms: TMemoryStream; sl: TStringList;\nbegin\n  ms := TMemoryStream.Create;\n  sl := TStringList(ms);\n  ms.Free;\nend."
                                             << "Objekt třídy TMemoryStream nelze použít jako TStringList na 4:3!";
    // The handle in the message is 1 because the list is the first object of a fresh script.
    // Freeing leaves the number in sl, and the second Free is refused for it.
    QTest::newRow("object freed twice") << "var sl: TStringList;\nbegin\n  sl := TStringList.Create;\n  sl.Free;\n  sl.Free;\nend."
                                        << "Neplatný odkaz na objekt (1): objekt neexistuje nebo byl uvolněn na 5:3!";
    // The position is the start of the statement, column 3, not the place of sl inside Print.
    QTest::newRow("use after free") << "var sl: TStringList;\nbegin\n  sl := TStringList.Create;\n  sl.Free;\n  Print(sl.Count);\nend."
                                    << "Neplatný odkaz na objekt (1): objekt neexistuje nebo byl uvolněn na 5:3!";
    // An object variable that was not assigned compares equal to nil, and using it has an error
    // text of its own, distinct from that for a stale handle.
    QTest::newRow("nil object") << "var sl: TStringList;\nbegin\n  Print(sl = nil);\n  sl.Add('x');\nend."
                                << "True|Objekt není přiřazen (nil) na 4:3!";
    // Here sl is still nil, yet the error is about the name, so the member is resolved before the
    // object is needed. Column 10 points at the member, just after "sl.".
    QTest::newRow("unknown member of a class") << "var sl: TStringList;\nbegin sl.NoSuch; end."
                                               << "Neznámý člen 'NoSuch' třídy 'TStringList' na 2:10!";
    QTest::newRow("read-only property") << "var sl: TStringList;\nbegin sl.Count := 1; end." << "Vlastnost 'Count' je jen pro čtení na 2:7!";

    // The "current" methods work on the container's own level, while cc.setBoolean follows the
    // context chosen by setContext. So 'Max' joins 'Pomer' in sub, whose count is 2, and cc itself
    // holds three elements: Jmeno, Nastaveni, Pocet. Index 2 is therefore Pocet, though it was
    // stored first. Lookup ignores case, and FloatToStr writes a decimal comma.
    QTest::newRow("container read and write")
        << "var cc, sub: TGConfigurationContainer;\nbegin cc := TGConfigurationContainer.Create;\n"
           " cc.currentSetInteger('Pocet', 5, true); cc.currentSetString('Jmeno', 'Eva', true);\n"
           " sub := cc.setContext('Nastaveni/Okno', true); cc.setBoolean('Max', true, true); sub.setFloat('Pomer', 1.5, true);\n"
           " Print(cc.currentGetInteger('pocet') + 1); Print(cc.currentGetStringDefault('Chybi', 'def'));\n"
           " Print(cc.getBoolean('Max')); Print(FloatToStr(sub.currentGetFloat('Pomer'))); Print(sub.currentCount);\n"
           " Print(cc.currentGetCountOfElements); Print(cc.currentNames[0]); Print(cc.currentTypes[2] = ccInteger); Print(ccBinaryObject);\n"
           " Print(cc.currentItems[2].asInteger); cc.Free; end."
        << "6|def|True|1,5|2|3|Jmeno|True|6|5";
    // Nil data with size 0 still creates an element of the binary type, and its size reads back as
    // 0.
    QTest::newRow("container overload reaches the first form")
        << "var cc: TGConfigurationContainer;\nbegin cc := TGConfigurationContainer.Create;\n"
           " cc.currentSetBinaryObject('Data', nil, 0, true); Print(cc.currentGetTypeOfElement(cc.currentIndexOf('Data')) = ccBinaryObject);\n"
           " Print(cc.currentGetBinaryObjectSize('Data')); cc.Free; end."
        << "True|0";
    // Unlike an unknown member of TStringList, this text starts with the exception class and has
    // no line and column. It must also survive the finally block that frees the container.
    QTest::newRow("unknown container method")
        << "var cc: TGConfigurationContainer;\nbegin\n  cc := TGConfigurationContainer.Create;\n  try cc.noSuchMethod('x', 1); finally cc.Free; end;\nend."
        << "TAbstractClassRTTIRegistratorException: Metoda \"noSuchMethod\" třídy \"TGConfigurationContainer\" nenalezena!";
    QTest::newRow("unknown container property")
        << "var cc: TGConfigurationContainer; v: Variant;\nbegin cc := TGConfigurationContainer.Create; try v := cc.noSuchProperty; finally cc.Free; end; end."
        << "TAbstractClassRTTIRegistratorException: Vlastnost \"noSuchProperty\" třídy \"TGConfigurationContainer\" nenalezena!";
    // An indexed read is looked up under the property name with ".GET" added, which is the name
    // the message shows.
    QTest::newRow("unknown container indexed property")
        << "var cc: TGConfigurationContainer; v: Variant;\nbegin cc := TGConfigurationContainer.Create; try v := cc.things[0]; finally cc.Free; end; end."
        << "TAbstractClassRTTIRegistratorException: Indexovaná vlastnost \"things.GET\" třídy \"TGConfigurationContainer\" nenalezena!";
    // The handle e refers to the element inside cc, so deleting the element must make e unusable
    // although the script still holds the number.
    QTest::newRow("child deleted under its handle")
        << "var cc, e: TGConfigurationContainer;\nbegin cc := TGConfigurationContainer.Create;\n cc.currentSetInteger('x', 1, true); e := cc.currentFindElement('x'); Print(e.asInteger);\n"
           " cc.currentDeleteItem('x');\n try Print(e.asInteger); except Print('gone'); end; cc.Free; end."
        << "1|gone";
    // The same must hold when the whole container is freed: e was not freed by the script itself.
    QTest::newRow("children go with their container")
        << "var cc, e: TGConfigurationContainer;\nbegin cc := TGConfigurationContainer.Create; cc.currentSetInteger('x', 1, true);\n"
           " e := cc.currentFindElement('x'); cc.Free;\n try Print(e.asInteger); except Print('gone'); end; end."
        << "gone";
    // Adding sub hands it over to cc, so the script may read handle 2 but no longer free it;
    // removing it gives that right back. ExceptionMessage has no position, whereas the same
    // refusal left uncaught ends in line and column.
    QTest::newRow("added container belongs to its new parent")
        << "var cc, sub, back: TGConfigurationContainer;\nbegin cc := TGConfigurationContainer.Create; sub := TGConfigurationContainer.CreateInteger(7);\n"
           " cc.currentAddItem('seven', sub); Print(cc.currentGetInteger('seven')); Print(sub.asInteger);\n"
           " try sub.Free; except Print(ExceptionMessage); end;\n back := cc.currentRemoveItem('seven'); Print(back.asInteger); back.Free; cc.Free; end."
        << "7|7|Objekt (2) nepatří skriptu, nelze jej uvolnit|7";
    QTest::newRow("container errors pass to the script")
        << "var cc: TGConfigurationContainer;\nbegin cc := TGConfigurationContainer.Create; try try Print(cc.currentGetInteger('none')); except Print(ExceptionClassName); end; finally cc.Free; end; end."
        << "TGContainerException";
}

void TestScriptObjects::scripts()
{
    QFETCH(QString, source);
    QFETCH(QString, expected);
    // A new Runner for each row keeps handle numbers predictable; rows expecting (1) or (2) in a
    // message depend on it.
    Runner r;
    QCOMPARE(r.run(source), expected);
}

void TestScriptObjects::containerFromTheProgram()
{
    // The program lends its container; the script reads and writes it, and
    // may not free it.
    auto cc = TGConfigurationContainer::Create();
    cc->currentSetString(QStringLiteral("User"), QStringLiteral("novak"), true);
    Runner r;
    // Entering the object gives the script a handle but no ownership; cc must outlive the runs
    // that use it.
    const qint64 h = r.s.AddObject(cc.get(), r.s.FindClass(QStringLiteral("TGConfigurationContainer")));
    r.s.AddVariable(QStringLiteral("Settings"), QStringLiteral("TGConfigurationContainer"), TfsVariant::Object(h));
    QCOMPARE(r.run(QStringLiteral("begin Print(Settings.currentGetString('user')); Settings.currentSetInteger('Runs', 3, true); end.")),
             QStringLiteral("novak"));
    QCOMPARE(cc->currentGetInteger(QStringLiteral("Runs")), 3);
    // The second run on the same Runner returns just its own output, so the earlier "novak" does
    // not reappear.
    QCOMPARE(r.run(QStringLiteral("begin Settings.Free; end.")),
             QStringLiteral("Objekt (%1) nepatří skriptu, nelze jej uvolnit na 1:7!").arg(h));
    // Two elements, User and Runs, show that the refused Free left the container intact.
    QCOMPARE(cc->currentGetCountOfElements(), 2);
}

void TestScriptObjects::wellKnownObjects()
{
    // An object the program enters for every script: reached by its handle in
    // any script, refused as another class, gone when replaced or dead.
    auto picture = std::make_shared<TPicture>();
    picture->setImage(QImage(6, 3, QImage::Format_RGB32), pkPng);
    // The weak pointer lets the registry notice the end of the picture without keeping it alive,
    // which the last part of this test depends on.
    const qint64 h = TfsWellKnownObjects::Register(QStringLiteral("Logo"), picture.get(), QStringLiteral("TPicture"),
                                                   TfsLiveness(std::weak_ptr<const void>(picture)));
    QVERIFY(h >= TfsWellKnownObjects::WellKnownHandleBase);
    // Scripts below carry the handle in an Integer variable, so it is held within the signed
    // 32-bit range.
    QVERIFY(h <= std::numeric_limits<qint32>::max());
    // Registering the same object again under the name in other letter case must return the
    // existing handle.
    QCOMPARE(TfsWellKnownObjects::Register(QStringLiteral("LOGO"), picture.get(), QStringLiteral("TPicture")), h);
    QCOMPARE(TfsWellKnownObjects::Handle(QStringLiteral("logo")), h);
    // Each call builds a new Runner, so a handle that works here is not tied to one script. The
    // number arrives as a plain Integer and becomes an object through the cast.
    const auto width = [](qint64 handle) {
        Runner r;
        r.s.AddVariable(QStringLiteral("H"), QStringLiteral("Integer"), TfsVariant(handle));
        return r.run(QStringLiteral("begin Print(TPicture(H).Width); end."));
    };
    QCOMPARE(width(h), QStringLiteral("6"));
    {
        Runner r;
        r.s.AddVariable(QStringLiteral("H"), QStringLiteral("Integer"), TfsVariant(h));
        QVERIFY(r.run(QStringLiteral("begin Print(TStringList(H).Count); end."))
                    .startsWith(QStringLiteral("Objekt třídy TPicture nelze použít jako TStringList na ")));
        // The program's object is not the script's to free.
        QVERIFY(r.run(QStringLiteral("begin TPicture(H).Free; end."))
                    .startsWith(QStringLiteral("Neplatný odkaz na objekt (%1)").arg(h)));
    }
    QVERIFY(width(h + 1).startsWith(QStringLiteral("Neplatný odkaz na objekt")));
    // Another object under the name gets a new handle; the old one is gone.
    TPicture other;
    // No liveness is passed for this local object, so the name has to be unregistered before it
    // goes out of scope. Its width is 0 because no image was set.
    const qint64 h2 = TfsWellKnownObjects::Register(QStringLiteral("Logo"), &other, QStringLiteral("TPicture"));
    QVERIFY(h2 != h);
    QVERIFY(width(h).startsWith(QStringLiteral("Neplatný odkaz na objekt")));
    QCOMPARE(width(h2), QStringLiteral("0"));
    TfsWellKnownObjects::Unregister(QStringLiteral("Logo"));
    QCOMPARE(TfsWellKnownObjects::Handle(QStringLiteral("Logo")), 0);
    QVERIFY(width(h2).startsWith(QStringLiteral("Neplatný odkaz na objekt")));
    // A dead object is gone for its handle.
    const qint64 h3 = TfsWellKnownObjects::Register(QStringLiteral("Logo"), picture.get(), QStringLiteral("TPicture"),
                                                    TfsLiveness(std::weak_ptr<const void>(picture)));
    // Drops the last owner while the name is still registered; both the lookup by name and the old
    // handle must then fail.
    picture.reset();
    QCOMPARE(TfsWellKnownObjects::Handle(QStringLiteral("Logo")), 0);
    QVERIFY(width(h3).startsWith(QStringLiteral("Neplatný odkaz na objekt")));
    TfsWellKnownObjects::Unregister(QStringLiteral("Logo"));
}

void TestScriptObjects::iniFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nastaveni.ini"));
    Runner r;
    r.s.AddVariable(QStringLiteral("Path"), QStringLiteral("String"), TfsVariant(path));
    // Writing 'hlavní'/'JMÉNO' replaces the value 'Eva' but keeps the first spelling of section
    // and key, accented letters included. ReadInteger falls back to -1 because 'Jana' is no
    // number. ReadSections replaces the keys already in sl instead of adding to them.
    QCOMPARE(r.run(QStringLiteral(
                 "var ini: TIniFile; sl: TStringList;\nbegin ini := TIniFile.Create(Path); sl := TStringList.Create;\n"
                 " ini.WriteString('Hlavní', 'Jméno', 'Eva'); ini.WriteInteger('Hlavní', 'Počet', 3); ini.WriteBool('Volby', 'Tisk', True);\n"
                 " ini.WriteString('hlavní', 'JMÉNO', 'Jana');\n"
                 " Print(ini.ReadString('HLAVNÍ', 'jméno', '?')); Print(ini.ReadInteger('Hlavní', 'Počet', 0) + 1); Print(ini.ReadBool('Volby', 'Tisk', False));\n"
                 " Print(ini.ReadString('Nic', 'x', 'výchozí')); Print(ini.ReadInteger('Hlavní', 'Jméno', -1)); Print(ini.SectionExists('Volby'));\n"
                 " ini.ReadSection('Hlavní', sl); Print(sl.CommaText); ini.ReadSections(sl); Print(sl.CommaText);\n"
                 " ini.DeleteKey('Hlavní', 'Počet'); Print(ini.ValueExists('Hlavní', 'Počet'));\n"
                 " sl.Free; ini.Free; end.")),
             QStringLiteral("Jana|4|True|výchozí|-1|True|Jméno,Počet|Hlavní,Volby|False"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Comparing raw bytes fixes the file format: CP1250 text, CR LF line ends, no blank line
    // between sections, and True stored as 1.
    QCOMPARE(f.readAll(), ToCP1250(QStringLiteral("[Hlavní]\r\nJméno=Jana\r\n[Volby]\r\nTisk=1\r\n")));
}

void TestScriptObjects::nestedEventsRestoreParameters()
{
    // Both data sets are declared before the Runner, whose functions use them by reference, so
    // they outlive it.
    TfsStrings outerData, innerData;
    outerData.Items = QStringList{QStringLiteral("a"), QStringLiteral("b")};
    innerData.Items = QStringList{QStringLiteral("x")};
    Runner r;
    QStringList& out = r.out;
    // An event raised from a running script, and a report printed from it.
    r.s.AddMethod(QStringLiteral("procedure RaiseEvent(code: String)"), [&out, &innerData](TfsMethodHelper& h) {
        // Replaces the event parameters until this function returns; leaving it by any path
        // restores those of the outer event.
        TfsEventScope scope(h.GetVParam(0).toString(), &innerData, QStringLiteral("TStringList"));
        TfsScript nested;
        addEventFunctions(nested);
        nested.AddMethod(QStringLiteral("procedure Print(v: Variant)"), [&out](TfsMethodHelper& p) {
            out.append(p.GetVParam(0).toString());
            return TfsVariant();
        });
        nested.SetLines(QStringLiteral("begin Print(getEventCode + ' ' + IntToStr(getEventDataSet.Count)); end."));
        nested.Execute();
        return TfsVariant();
    });
    // Opens no scope of its own, so the report must see the parameters of the event it is printed
    // from: code AFTER_POST and item 1, 'b'.
    r.s.AddMethod(QStringLiteral("procedure PrintReport"), [&out](TfsMethodHelper&) {
        TfsScript report;
        addEventFunctions(report);
        report.AddMethod(QStringLiteral("procedure Print(v: Variant)"), [&out](TfsMethodHelper& p) {
            out.append(p.GetVParam(0).toString());
            return TfsVariant();
        });
        report.SetLines(QStringLiteral("begin Print('report ' + getEventCode + ' ' + getEventDataSet[1]); end."));
        report.Execute();
        return TfsVariant();
    });
    {
        TfsEventScope scope(QStringLiteral("AFTER_POST"), &outerData, QStringLiteral("TStringList"));
        // The nested script sees one item, the outer one sees two again afterwards. All three
        // scripts append to the same list, so the order of the parts also proves the order of
        // execution.
        QCOMPARE(r.run(QStringLiteral("begin Print(getEventCode); RaiseEvent('BEFORE_DELETE'); Print(getEventCode + ' ' + IntToStr(getEventDataSet.Count)); PrintReport; end.")),
                 QStringLiteral("AFTER_POST|BEFORE_DELETE 1|AFTER_POST 2|report AFTER_POST b"));
    }
    // With the outermost scope gone there are no parameters, and the same Runner that has just
    // seen AFTER_POST now gets an empty code and nil.
    QVERIFY(TfsEventScope::Current() == nullptr);
    QCOMPARE(r.run(QStringLiteral("begin Print('[' + getEventCode + ']'); Print(getEventDataSet = nil); end.")),
             QStringLiteral("[]|True"));
}

void TestScriptObjects::eventParametersPerThread()
{
    // Scope and script both live in the thread. One foreign code among the 300 reads sets s to
    // 'other', which then stands before the final code and spoils the comparison.
    auto worker = [](const QString& code, QString& seen) {
        TfsEventScope scope(code, nullptr);
        Runner r;
        seen = r.run(QStringLiteral("var k: Integer; s: String;\nbegin for k := 1 to 300 do if getEventCode <> ") +
                     QStringLiteral("'") + code + QStringLiteral("' then s := 'other'; Print(s + getEventCode); end."));
    };
    QString a, b;
    // std::thread copies its arguments, so std::ref is needed for the result to reach a and b.
    // Both are read only after the joins, when the workers no longer write.
    std::thread t1(worker, QStringLiteral("FIRST"), std::ref(a));
    std::thread t2(worker, QStringLiteral("SECOND"), std::ref(b));
    t1.join();
    t2.join();
    QCOMPARE(a, QStringLiteral("FIRST"));
    QCOMPARE(b, QStringLiteral("SECOND"));
}

// Supplies main with a core application object and no GUI, which is enough for QImage.
QTEST_GUILESS_MAIN(TestScriptObjects)
#include "tst_script_objects.moc"
