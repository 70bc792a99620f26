/*
 * Checks the configuration tree TGConfigurationContainer from the outside: paths and contexts,
 * Czech ordering, typed values and conversions, copying, comparing and the exact failure texts.
 * Many tests come in pairs, where a _data slot fills a table and the slot of the same name runs
 * once per row; the rows often carry a lambda that acts on a fresh tree. fixture() builds the
 * shared tree, and failureOf turns an exception into a class name and a text to compare. Calls
 * whose names start with "current" act on the node itself, the plain ones on its current context.
 */
#include "CcfTestUtil.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/DateTimeValue.h"
#include "foundation/Exceptions.h"

#include <QBuffer>
#include <QtTest>

#include <cmath>
#include <functional>
#include <limits>

using Node = TGConfigurationContainer;
using Action = std::function<void(Node&)>;
using IntAction = std::function<int(Node&)>;
// Registering the two function types lets addColumn and QFETCH carry lambdas through the data
// tables.
Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(IntAction)

namespace {

// Stands between the method line and the reason in most expected texts. It is a lone carriage
// return, whereas some of the reasons contain a full CR LF of their own.
const QString CR = QStringLiteral("\r");

// Builds the first part of a failure text. The name is passed as the text spells it, which can
// differ from the C++ method: Delete reports "delete" and names(0) reports "getNameOfElement".
QString method(const char* name)
{
    return QStringLiteral("Chyba v metodě ") + QLatin1String(name) + QStringLiteral(" !");
}

// Expected when a "current" operation is called on a value element such as "i". The texts here are
// compared character by character, blanks and accents included.
const QString notContainer
    = QStringLiteral("Tato instance třídy: TGConfigurationContainer není kontejnerem, nebo nemá nastaven obsah!");
// Expected when a plain operation is called on a value element, which has no current context to
// act on.
const QString noContext
    = QStringLiteral("Tato Instance třídy: TGConfigurationContainer nemá nastaven aktuální kontext!");
// Expected when a container is read or written through one of the as properties. The blank after
// the line break belongs to the text.
const QString isContainer = QStringLiteral("Tato instance třídy: TGConfigurationContainer není datovým prvkem, ale "
                                           "kontejnerem.\r\n Tuto metodu nelze kontejnerem volat!");
// Expected from the operations that need a binary element, for a string as well as for a
// container.
const QString notBinary = QStringLiteral("Tato instance třídy: TGConfigurationContainer není datovým prvkem typu "
                                         "BinaryObject.\r\nTuto metodu nelze volat instancí jiného typu!");

// The tree most rows work on:
//   s "abc", i 5, b true, f 1.5, d 14.12.2026 9:05:01, bin 4 bytes,
//   sub (sorted, holding x 1), u (unsorted: z, a)
std::unique_ptr<Node> fixture()
{
    // The root is sorted, so its eight children stand as b, bin, d, f, i, s, sub, u at indexes 0
    // to 7. Rows further down rely on 8 being the first index out of range; adding a child here
    // means changing them.
    auto r = Node::Create();
    r->currentSetString("s", "abc", true);
    r->currentSetInteger("i", 5, true);
    r->currentSetBoolean("b", true, true);
    r->currentSetFloat("f", 1.5, true);
    r->currentSetDateTime("d", EncodeDateTime(QDate(2026, 12, 14), QTime(9, 5, 1)), true);
    r->currentSetBinaryObject("bin", QByteArray("\x01\x02\x03\x04", 4), true);
    // setContext returns the selected node and also moves the root's context to it. The next call
    // still starts from the root, because a path is resolved from the node it is called on.
    r->setContext("sub", true)->currentSetInteger("x", 1, true);
    Node* u = r->setUnSortedContext("u", true);
    // Inserted against the alphabet on purpose: a container that sorted these two would give a, z,
    // and the tests on order and copying would notice.
    u->currentSetInteger("z", 1, true);
    u->currentSetInteger("a", 2, true);
    // Puts the context back on the root. Without this the plain calls in the rows would act on
    // "u", the last context selected.
    r->setContext("", false);
    return r;
}

} // namespace

// Qt Test runs the private slots as test functions and finds a table by the suffix _data. Renaming
// one slot of such a pair without the other cuts the rows off from their checks.
class TestCCF : public QObject {
    Q_OBJECT
private slots:
    void elementTypeCodes()
    {
        // Pins the numbers behind the names. Reordering the enumeration would leave code that uses
        // the names compiling, but it would fail here.
        QCOMPARE(int(ccContainer), 0);
        QCOMPARE(int(ccBoolean), 1);
        QCOMPARE(int(ccInteger), 2);
        QCOMPARE(int(ccFloat), 3);
        QCOMPARE(int(ccString), 4);
        QCOMPARE(int(ccDateTime), 5);
        QCOMPARE(int(ccBinaryObject), 6);
    }

    void construction()
    {
        // A new container is sorted and is its own current context, so plain and "current" calls
        // act on the same node until a path is selected.
        auto c = Node::Create();
        QVERIFY(c->isContainer());
        QVERIFY(!c->isUnSortedContainer());
        QCOMPARE(c->currentContext(), c.get());
        QCOMPARE(Node::CreateBoolean(true)->asBoolean(), true);
        QCOMPARE(Node::CreateInteger(-7)->asInteger(), -7);
        QCOMPARE(Node::CreateFloat(2.5)->asFloat(), 2.5);
        QCOMPARE(Node::CreateString("x")->asString(), QStringLiteral("x"));
        // Date-times are day counts with the time as a fraction; 3.25 means six in the morning of
        // day 3.
        QCOMPARE(Node::CreateDateTime(3.25)->asDateTime(), 3.25);
        QCOMPARE(Node::CreateBinaryObject("abc", 3)->binaryObjectSize(), 3);
        // A null pointer gives an empty object even when a size of 5 comes with it, and so does a
        // size of 0 with a valid pointer.
        QCOMPARE(Node::CreateBinaryObject(nullptr, 5)->binaryObjectSize(), 0);
        QCOMPARE(Node::CreateBinaryObject("abc", 0)->binaryObjectSize(), 0);
        QVERIFY(!Node::CreateInteger(1)->isUnSortedContainer());

        QBuffer stream;
        stream.setData("hello");
        stream.open(QIODevice::ReadOnly);
        // The stream stands at 3, where only "lo" is left. The expected size of 5 shows that the
        // whole stream is taken, not the rest from the current position.
        stream.seek(3);
        auto b = Node::createBinaryObject(&stream);
        QCOMPARE(b->binaryObjectSize(), 5);
        auto holder = Node::Create();
        // The holder takes the element over, so b is empty from here on and the bytes have to be
        // read through the holder.
        holder->currentAddItem("b", std::move(b));
        QCOMPARE(holder->currentGetBinaryObject("b"), QByteArray("hello"));
    }

    // ---- paths and the current context

    void pathsSelectTheSameContainer_data()
    {
        // The rows share one tree, R with a child a that holds b. The three separators count
        // alike, also when mixed, and empty parts between, before or behind them are skipped.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected"); // name of the selected child of R, "" for R itself
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("slash") << "/"
                               << "";
        QTest::newRow("backslash") << "\\"
                                   << "";
        QTest::newRow("bar") << "|"
                             << "";
        // With the empty parts skipped nothing is left of this path, so it selects R itself, just
        // as the empty path does.
        QTest::newRow("only separators") << "/\\||/"
                                         << "";
        QTest::newRow("plain") << "a/b"
                               << "b";
        // Splits into "a", "", "b" and ""; the two empty parts drop out and a/b remains.
        QTest::newRow("doubled and trailing") << "a//b/"
                                              << "b";
        QTest::newRow("leading backslash") << "\\a\\b"
                                           << "b";
        QTest::newRow("bars") << "|a||b"
                              << "b";
        QTest::newRow("mixed") << "a\\b|"
                               << "b";
        // Path parts are matched without regard to case, by the same rule as child names.
        QTest::newRow("other letter case") << "A/B"
                                           << "b";
        QTest::newRow("one level") << "a"
                                   << "a";
    }
    void pathsSelectTheSameContainer()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        Node r;
        Node* a = r.setContext("a", true);
        Node* b = r.setContext("a/b", true);
        // Moves the context back to R, so that a row expecting R or a cannot pass merely because
        // the context was left where the setup put it on b.
        r.setContext("", false);
        Node* got = r.setContext(path, false);
        // The expected name is turned into the node made above and compared by address, so another
        // node of the same name would not pass.
        Node* want = expected.isEmpty() ? &r : (expected == "a" ? a : b);
        QCOMPARE(got, want);
        QCOMPARE(r.currentContext(), want);
        // R holds just "a". A path whose separators were taken as part of a name would fail, or
        // would leave a second child behind.
        QCOMPARE(r.currentGetCountOfElements(), 1); // nothing was created
    }

    void namesAreNotTrimmed()
    {
        Node r;
        // The blanks are part of the name: asking for "a" fails because only " a " exists, and the
        // stored name comes back with its blanks.
        Node* spaced = r.setContext(" a ", true);
        QVERIFY_THROWS_EXCEPTION(TGContainerException, r.setContext("a", false));
        QCOMPARE(r.setContext(" a ", false), spaced);
        QCOMPARE(r.currentGetNameOfElement(0), QStringLiteral(" a "));
    }

    void contextIsSetAlongThePath()
    {
        Node r;
        // One call makes both levels and sets three contexts: R, A and B itself then point at B.
        Node* b = r.setContext("A/B", true);
        // Looks among R's own children although R's context is B by now; the plain findElement
        // would search in B.
        Node* a = r.currentFindElement("A");
        QCOMPARE(r.currentContext(), b);
        QCOMPARE(a->currentContext(), b);
        QCOMPARE(b->currentContext(), b);
        // A path resolves from the node, never from its current context.
        Node* other = r.setContext("B", true);
        // The context was A/B when "B" was asked for. Its parent being R proves that a new child
        // of R was made and the B inside A was not reused. A was not on that path, so its context
        // stays as it was.
        QCOMPARE(other->parentContainer(), &r);
        QCOMPARE(r.currentContext(), other);
        QCOMPARE(a->currentContext(), b);
        // Plain operations act on the current context.
        r.setContext("A/B", false);
        r.setInteger("v", 7, true);
        // The value set through R's plain call lands in B, and R itself has no "v". The next
        // checks look at the same value from both sides.
        QCOMPARE(b->currentGetInteger("v"), 7);
        QCOMPARE(r.currentIndexOf("v"), -1);
        QCOMPARE(r.getInteger("v"), 7);
        // count() counts the children of the context, here just v in B; currentCount() counts R's
        // own two, A and B.
        QCOMPARE(r.count(), 1);
        QCOMPARE(r.currentCount(), 2);
    }

    void storedNameKeepsItsCase()
    {
        Node r;
        Node* db = r.setContext("database", true);
        // Selecting by another spelling finds the same node and does not rename it: the spelling
        // used at creation stays.
        QCOMPARE(r.setContext("Database", false), db);
        QCOMPARE(r.currentGetNameOfElement(0), QStringLiteral("database"));
        QCOMPARE(r.currentGetCountOfElements(), 1);
    }

    void failedSetContextMovesNothing()
    {
        Node r;
        Node* b = r.setContext("a/b", true);
        r.setContext("a/b/c", true);
        // Context and child c are set up on purpose: b already has a child, so the count of 1
        // below shows that the failed path left no "missing" behind.
        r.setContext("a/b", false);
        // Stored in R itself and not in the context a/b, so that the path "v/x" below meets a
        // value at its first part.
        r.currentSetInteger("v", 1, true);
        // Two parts are found before the third is missing. Contexts moved while walking, before
        // the whole path was known to exist, could be left changed by such a failure.
        const Failure missing = failureOf([&] { r.setContext("a/b/missing/deeper", false); });
        QCOMPARE(missing.className, QStringLiteral("TGContainerException"));
        QCOMPARE(missing.message, method("setContext") + " - Zadaný kontext neexistuje");
        // Permission to create does not turn an existing value into a container: v is an integer,
        // so nothing can be made below it.
        const Failure taken = failureOf([&] { r.setContext("v/x", true); });
        QCOMPARE(taken.className, QStringLiteral("TGContainerException"));
        QCOMPARE(taken.message,
            method("setContext") + " - Nelze vytvořit nový kontext, protože existuje již jiný prvek s tímto jménem!");
        // After both failures the contexts of R, a and b are still b, and R still holds its two
        // children a and v.
        QCOMPARE(r.currentContext(), b);
        QCOMPARE(r.currentFindElement("a")->currentContext(), b);
        QCOMPARE(b->currentContext(), b);
        QCOMPARE(b->currentGetCountOfElements(), 1);
        QCOMPARE(r.currentGetCountOfElements(), 2);
    }

    void creationMakesEveryLevel_data()
    {
        // The same path is created by both calls; the column says what the last level is expected
        // to be.
        QTest::addColumn<bool>("unsorted");
        QTest::newRow("setContext") << false;
        QTest::newRow("setUnSortedContext") << true;
    }
    void creationMakesEveryLevel()
    {
        QFETCH(bool, unsorted);
        Node r;
        // x exists beforehand, so the path "/x/y/z" has to pass through one existing level and
        // make two.
        r.setContext("x", true);
        Node* c = unsorted ? r.setUnSortedContext("/x/y/z", true) : r.setContext("/x/y/z", true);
        Node* x = r.currentFindElement("x");
        Node* y = x->currentFindElement("y");
        QVERIFY(y);
        QCOMPARE(y->currentFindElement("z"), c);
        // The unsorted kind applies to the last level only. The existing x and the intermediate y
        // stay sorted even when z is made unsorted.
        QVERIFY(!r.isUnSortedContainer());
        QVERIFY(!x->isUnSortedContainer());
        QVERIFY(!y->isUnSortedContainer());
        QCOMPARE(c->isUnSortedContainer(), unsorted);
    }

    // ---- collation and order

    void czechOrder_data()
    {
        // Names go in as listed under insert and must come out as listed under sorted. The rows
        // separate Czech collation from a comparison of character codes.
        QTest::addColumn<QStringList>("insert");
        QTest::addColumn<QStringList>("sorted");
        // In Czech "ch" is a letter of its own between h and i. A comparison by characters would
        // put it right after "c".
        QTest::newRow("ch after h") << QStringList { "i", "ch", "h", "c" } << QStringList { "c", "h", "ch", "i" };
        // The accented letter follows its plain one and precedes b; by character code it would
        // come after b.
        QTest::newRow("accents apart") << QStringList { "b", "á", "a" } << QStringList { "a", "á", "b" };
        // By character code the capitals B and C would stand before the small a.
        QTest::newRow("case ignored in order") << QStringList { "B", "a", "C" } << QStringList { "a", "B", "C" };
        QTest::newRow("háček letters") << QStringList { "s", "š", "r", "ř", "z", "ž" }
                                       << QStringList { "r", "ř", "s", "š", "z", "ž" };
        QTest::newRow("empty name first") << QStringList { "a", "" } << QStringList { "", "a" };
    }
    void czechOrder()
    {
        QFETCH(QStringList, insert);
        QFETCH(QStringList, sorted);
        Node r;
        for (const QString& n : insert)
            r.currentSetInteger(n, 1, true);
        QCOMPARE(childNames(r), sorted);
        // Looks the names up again, so that search and order must agree. In the first row "ch" has
        // to be found at index 2, between h and i.
        for (int i = 0; i < sorted.size(); ++i)
            QCOMPARE(r.currentIndexOf(sorted[i]), i);
    }

    void sameNameIgnoresCaseOnly_data()
    {
        // Whether two names are the same is a separate question from how they sort: case is
        // ignored, while an accent or a trailing blank makes another name.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("found");
        QTest::newRow("same") << "Abc"
                              << "Abc" << true;
        QTest::newRow("case") << "Abc"
                              << "aBC" << true;
        // Case folding has to reach beyond ASCII: Č and č are the same letter here.
        QTest::newRow("Czech case") << "Čaj"
                                    << "čAJ" << true;
        // Although á stands next to a in the order, it does not find the entry named a.
        QTest::newRow("accent differs") << "a"
                                        << "á" << false;
        QTest::newRow("blank differs") << "a"
                                       << "a " << false;
        QTest::newRow("empty") << ""
                               << "" << true;
    }
    void sameNameIgnoresCaseOnly()
    {
        QFETCH(QString, stored);
        QFETCH(QString, asked);
        QFETCH(bool, found);
        // Both kinds of container are tried, because sorted and unsorted ones must agree on which
        // names are the same.
        for (bool unsorted : { false, true }) {
            Node r;
            r.SetisUnSortedContainer(unsorted);
            // The neighbours keep the stored name from being the sole entry, so the lookup has to
            // tell it from others.
            r.currentSetInteger("zz", 0, true);
            r.currentSetInteger(stored, 1, true);
            r.currentSetInteger("aa", 0, true);
            QCOMPARE(r.currentFindElement(asked) != nullptr, found);
        }
    }

    void unsortedKeepsInsertionOrder()
    {
        Node r;
        // The switch is made while the container is still empty, so the order seen below comes
        // from the insertions alone.
        r.SetisUnSortedContainer(true);
        for (const char* n : { "c", "a", "b" })
            r.currentSetInteger(n, 1, true);
        QCOMPARE(childNames(r), (QStringList { "c", "a", "b" }));
        QCOMPARE(r.currentIndexOf("B"), 2);
        // Switching to sorted reorders the children already present, from c, a, b to a, b, c.
        r.SetisUnSortedContainer(false);
        QCOMPARE(childNames(r), (QStringList { "a", "b", "c" }));
        // In the sorted state "ab" goes between a and b and gets index 1.
        QCOMPARE(r.currentSetInteger("ab", 1, true), 1);
        // Switching back does not restore the first order; the children stay as sorted. From then
        // on a new one goes to the end, so "0" gets index 4 although it would sort first.
        r.SetisUnSortedContainer(true);
        QCOMPARE(r.currentSetInteger("0", 1, true), 4);
        QCOMPARE(childNames(r), (QStringList { "a", "ab", "b", "c", "0" }));
    }

    // ---- the falling back of current contexts

    void contextFallsBackWhenSubtreeGoes_data()
    {
        // Before a row runs, the contexts of R and of A both point at B inside A. Falling back
        // means that a node becomes its own context because the one it pointed at has gone. Where
        // A itself is removed, the second column is not looked at.
        QTest::addColumn<Action>("action");
        QTest::addColumn<bool>("rFallsBack");
        QTest::addColumn<bool>("aFallsBack");
        // The removed subtree is held by p and freed when the lambda ends, so A is gone by the
        // time the checks run.
        QTest::newRow("remove A") << Action([](Node& r) { auto p = r.currentRemoveItem("A"); }) << true << false;
        QTest::newRow("remove A by index")
            << Action([](Node& r) { auto p = r.currentRemove(r.currentIndexOf("A")); }) << true << false;
        QTest::newRow("delete A") << Action([](Node& r) { r.currentDeleteItem("A"); }) << true << false;
        QTest::newRow("delete A by index")
            << Action([](Node& r) { r.currentDelete(r.currentIndexOf("A")); }) << true << false;
        // B goes while A stays. Both R and A pointed at B, so both have to fall back, each to
        // itself and not to the nearest node left on the path.
        QTest::newRow("delete B in A") << Action([](Node& r) { r.currentFindElement("A")->currentDeleteItem("B"); })
                                       << true << true;
        QTest::newRow("remove B in A") << Action([](Node& r) {
            auto p = r.currentFindElement("A")->currentRemoveItem("B");
        }) << true << true;
        // Clearing R frees A and Other as well, so only R is left to be checked.
        QTest::newRow("clear R") << Action([](Node& r) { r.currentClear(); }) << true << false;
        QTest::newRow("clear A") << Action([](Node& r) { r.currentFindElement("A")->currentClear(); }) << true << true;
        // The call moves R's context to A first, and A becomes its own context. Clear then empties
        // A but keeps it, so R's context remains valid and does not fall back.
        QTest::newRow("plain Clear on R") << Action([](Node& r) {
            r.setContext("A", false);
            r.Clear(); // clears A, which is R's context now
        }) << false << true;
        // Other is not on the path to B, so deleting it leaves both contexts alone.
        QTest::newRow("delete sibling") << Action([](Node& r) { r.currentDeleteItem("Other"); }) << false << false;
        // The context node itself survives the loss of a value in it.
        QTest::newRow("delete value in B")
            << Action([](Node& r) { r.setContext("A/B", false)->currentDeleteItem("v"); }) << false << false;
        // Deleting v leaves B empty, and with it A. Optimalization removes such containers, and R
        // falls back because its context was among them.
        QTest::newRow("Optimalization") << Action([](Node& r) {
            r.setContext("A/B", false)->currentDeleteItem("v");
            r.Optimalization();
        }) << true << false;
    }
    void contextFallsBackWhenSubtreeGoes()
    {
        QFETCH(Action, action);
        QFETCH(bool, rFallsBack);
        QFETCH(bool, aFallsBack);
        Node r;
        r.setContext("Other", true);
        Node* b = r.setContext("A/B", true);
        b->currentSetInteger("v", 1, true);
        r.setContext("A/B", false);
        Node* a = r.currentFindElement("A");
        action(r);
        QCOMPARE(r.currentContext() == &r, rFallsBack);
        // In the rows that remove A, the pointer a is stale. It is compared first and followed
        // only when the tree still holds that node.
        if (r.currentFindElement("A") == a) {
            QCOMPARE(a->currentContext() == a, aFallsBack);
            // the context is always reachable: it is the node or below it
            QVERIFY(a->currentContext() == a || a->currentContext()->parentContainer() == a);
        }
        // plain operations keep working on whatever is the context now
        r.setInteger("probe", 1, true);
        // A stale context would show here, as the plain calls write and read through it.
        QCOMPARE(r.getInteger("probe"), 1);
    }

    void removedSubtreeKeepsItsOwnContexts()
    {
        Node r;
        Node* c = r.setContext("A/B/C", true);
        // The returned pointer owns the subtree, which is why A may still be used after it has
        // left R.
        auto a = r.currentRemoveItem("A");
        QCOMPARE(r.currentContext(), &r);
        QCOMPARE(a->parentContainer(), nullptr);
        // Removal changes only the side that loses the subtree. A's context C went along with it
        // and stays valid, so a plain call on the detached A still reaches C.
        QCOMPARE(a->currentContext(), c);
        a->setInteger("v", 3, true);
        QCOMPARE(c->currentGetInteger("v"), 3);
        // Removing a name that does not exist gives null and raises nothing, unlike renaming one.
        QCOMPARE(r.currentRemoveItem("missing"), nullptr);
    }

    // ---- setting and getting values

    void setRefusesOtherTypeAndNeverConverts()
    {
        auto r = fixture();
        // Permission to create is given, yet the call fails: it covers a missing name, not a name
        // already taken by another type. The text "abc" must survive.
        const Failure f = failureOf([&] { r->setInteger("s", 1, true); });
        QCOMPARE(f.className, QStringLiteral("TGContainerException"));
        QCOMPARE(f.message,
            QStringLiteral("Hodnotu prvku: \"s\" nelze nastavit. Prvek tohoto jména v akt. kontextu je jiného typu!"));
        QCOMPARE(r->currentGetString("s"), QStringLiteral("abc"));
        // The as property works the other way round. It keeps the element's type and converts the
        // value, so 42 is stored as the text "42".
        r->currentFindElement("s")->setAsInteger(42);
        QVERIFY(r->currentFindElement("s")->isString());
        QCOMPARE(r->currentGetString("s"), QStringLiteral("42"));
    }

    void setReturnsIndex()
    {
        Node r;
        QCOMPARE(r.currentSetInteger("b", 1, true), 0);
        // "a" sorts before "b" and takes index 0, which pushes b to index 1. A returned index is
        // therefore valid only until the next change in a sorted container.
        QCOMPARE(r.currentSetInteger("a", 1, true), 0);
        // Finds b under another spelling, overwrites its value and returns its index; the stored
        // name stays "b".
        QCOMPARE(r.currentSetInteger("B", 2, false), 1);
        QCOMPARE(r.currentGetInteger("b"), 2);
        QCOMPARE(r.currentGetNameOfElement(1), QStringLiteral("b"));
    }

    void defaultSetters_data()
    {
        // A value equal to its default is not stored, and an element already there is deleted; the
        // call then returns -1. Otherwise the value is stored and its index returned. The tree
        // holds a container "a" beforehand, so a new "v" in the root gets index 1.
        QTest::addColumn<IntAction>("action");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("stored"); // asString of "v" afterwards, "-" when absent
        // The texts go through fromUtf8 into the QString column; the lambda is converted to
        // IntAction by the parameter type.
        auto row = [](const char* name, IntAction a, int result, const char* stored) {
            QTest::newRow(name) << a << result << QString::fromUtf8(stored);
        };
        row(
            "integer 5 default 5 deletes",
            [](Node& r) {
                r.currentSetInteger("v", 5, true);
                return r.currentSetIntegerDefault("v", 5, 5);
            },
            -1, "-");
        row(
            "integer 6 default 5 stores", [](Node& r) { return r.currentSetIntegerDefault("v", 6, 5); }, 1, "6");
        // Values are compared exactly, unlike names: "abc" and "ABC" differ, so the value is
        // stored.
        row(
            "string compares with case", [](Node& r) { return r.currentSetStringDefault("v", "abc", "ABC"); }, 1,
            "abc");
        row(
            "string equal deletes",
            [](Node& r) {
                r.currentSetString("v", "x", true);
                return r.currentSetStringDefault("v", "abc", "abc");
            },
            -1, "-");
        row(
            "boolean equal", [](Node& r) { return r.currentSetBooleanDefault("v", false, false); }, -1, "-");
        row(
            "boolean differs", [](Node& r) { return r.currentSetBooleanDefault("v", true, false); }, 1, "True");
        row(
            "float equal", [](Node& r) { return r.currentSetFloatDefault("v", 1.5, 1.5); }, -1, "-");
        // A NaN is not equal to itself under ==, so the setter has to treat two of them as equal
        // by a rule of its own.
        row(
            "float NaNs equal",
            [](Node& r) {
                r.currentSetFloat("v", 2, true);
                return r.currentSetFloatDefault("v", std::nan(""), std::nan(""));
            },
            -1, "-");
        row(
            "float differs", [](Node& r) { return r.currentSetFloatDefault("v", 2.5, 1.5); }, 1, "2,5");
        row(
            "date-time equal", [](Node& r) { return r.currentSetDateTimeDefault("v", 3.0, 3.0); }, -1, "-");
        // Day 46005 is 365 days before 46370, the number the conversion tests use for 14.12.2026.
        row(
            "date-time differs", [](Node& r) { return r.currentSetDateTimeDefault("v", 46005.0, 0.0); }, 1,
            "14.12.2025");
        // The binary setters take no default argument; empty content plays that part, so it
        // deletes the element.
        row(
            "binary empty array deletes",
            [](Node& r) {
                r.currentSetBinaryObject("v", QByteArray("x"), true);
                return r.currentSetBinaryObjectDefault("v", QByteArray());
            },
            -1, "-");
        // The null pointer decides, not the size of 4: the content counts as empty.
        row(
            "binary null block deletes",
            [](Node& r) {
                r.currentSetBinaryObject("v", QByteArray("x"), true);
                return r.currentSetBinaryObjectDefault("v", nullptr, 4);
            },
            -1, "-");
        row(
            "binary block stores", [](Node& r) { return r.currentSetBinaryObjectDefault("v", "ab", 2); }, 1, "bin");
        row(
            "binary array stores", [](Node& r) { return r.currentSetBinaryObjectDefault("v", QByteArray("ab")); }, 1,
            "bin");
        // A stream without content deletes too, in line with the array and block forms.
        row(
            "binary empty stream deletes",
            [](Node& r) {
                r.currentSetBinaryObject("v", QByteArray("x"), true);
                QBuffer empty;
                empty.open(QIODevice::ReadOnly);
                return r.currentSetBinaryObjectDefault("v", &empty);
            },
            -1, "-");
        row(
            "binary stream stores",
            [](Node& r) {
                QBuffer b;
                b.setData("ab");
                b.open(QIODevice::ReadOnly);
                return r.currentSetBinaryObjectDefault("v", &b);
            },
            1, "bin");
        // Deleting does not look at the type: the text "x" goes although the call is made for an
        // integer.
        row(
            "default deletes a value of another type",
            [](Node& r) {
                r.currentSetString("v", "x", true);
                return r.currentSetIntegerDefault("v", 1, 1);
            },
            -1, "-");
        // Here the value is written into "a", where it is the sole child and gets index 0. It is
        // then copied to the root, because the common check looks for "v" there.
        row(
            "plain form acts on the context",
            [](Node& r) {
                r.setContext("a", false);
                const int i = r.setIntegerDefault("v", 3, 0);
                r.setContext("", false);
                r.currentSetInteger("v", r.currentFindElement("a")->currentGetInteger("v"), true);
                return i;
            },
            0, "3");
    }
    void defaultSetters()
    {
        QFETCH(IntAction, action);
        QFETCH(int, result);
        QFETCH(QString, stored);
        Node r;
        // Creates "a" and returns the context to the root, so a row starts with one child and
        // plain calls acting on the root.
        r.setContext("a", true);
        r.setContext("", false);
        QCOMPARE(action(r), result);
        Node* v = r.currentFindElement("v");
        // "-" and "bin" are marks and not values: asString cannot read a binary element, so its
        // bytes are compared instead. A missing element shows as "<absent>" and is not followed as
        // a null pointer.
        if (stored == "-")
            QVERIFY(!v);
        else if (stored == "bin")
            QCOMPARE(r.currentGetBinaryObject("v"), QByteArray("ab"));
        else
            QCOMPARE(v ? v->asString() : QStringLiteral("<absent>"), stored);
    }

    void defaultGetters()
    {
        auto r = fixture();
        // The default answers only for a missing name; the 9 must not replace the stored 5 in the
        // next check.
        QCOMPARE(r->currentGetIntegerDefault("missing", 9), 9);
        QCOMPARE(r->currentGetIntegerDefault("i", 9), 5);
        QCOMPARE(r->currentGetStringDefault("missing", "d"), QStringLiteral("d"));
        QCOMPARE(r->currentGetBooleanDefault("missing", true), true);
        QCOMPARE(r->currentGetFloatDefault("missing", 0.5), 0.5);
        QCOMPARE(r->currentGetDateTimeDefault("missing", 2.0), 2.0);
        // The size getter takes no default argument and answers 0 for a missing name.
        QCOMPARE(r->currentGetBinaryObjectSizeDefault("missing"), 0);
        QCOMPARE(r->currentGetBinaryObjectSizeDefault("bin"), 4);
        r->setContext("sub", false);
        // With the context on "sub", x is found and i is not, although i exists in the root. A
        // plain getter does not go on searching in the parent.
        QCOMPARE(r->getIntegerDefault("x", 9), 1);
        QCOMPARE(r->getIntegerDefault("i", 9), 9);
    }

    void binaryForms()
    {
        auto r = fixture();
        char small[10];
        // The buffer is filled with a known letter, so that a copy of even a few bytes would show.
        std::memset(small, 'z', sizeof small);
        // The object holds 4 bytes and 10 are asked for. The strict form raises; the default form
        // below swallows this and must leave the buffer untouched instead of filling 4 bytes of
        // it.
        const Failure f = failureOf([&] { r->currentGetBinaryObject("bin", small, 10); });
        QCOMPARE(f.className, QStringLiteral("TGContainerException"));
        QCOMPARE(f.message,
            QStringLiteral("Velikost binárního objektu: \"bin\" v daném kontextu je menší než je "
                           "požadováno načíst bajtů do bufferu!"));
        r->currentGetBinaryObjectDefault("bin", small, 10);
        QCOMPARE(QByteArray(small, 10), QByteArray(10, 'z'));

        // Twenty different bytes, A to T: the first ten must come out as A to J, so a copy from a
        // wrong offset would be noticed.
        QByteArray twenty(20, '\0');
        for (int i = 0; i < 20; ++i)
            twenty[i] = char('A' + i);
        // Creation is not allowed, which is enough because "bin" exists; its size changes from 4
        // to 20.
        r->currentSetBinaryObject("bin", twenty.constData(), 20, false);
        r->currentGetBinaryObject("bin", small, 10);
        QCOMPARE(QByteArray(small, 10), QByteArray("ABCDEFGHIJ"));
        std::memset(small, 'z', sizeof small);
        r->currentGetBinaryObjectDefault("bin", small, 10);
        QCOMPARE(QByteArray(small, 10), QByteArray("ABCDEFGHIJ"));
        r->currentGetBinaryObject("bin", small, 0); // nothing asked, nothing copied
        QCOMPARE(r->currentGetBinaryObjectSize("bin"), 20);

        // stream set takes the whole stream from position 0
        QBuffer in;
        in.setData("0123456789");
        in.open(QIODevice::ReadOnly);
        // As in the construction from a stream, the position does not matter: the digits before 7
        // are taken too.
        in.seek(7);
        r->currentSetBinaryObject("st", &in, true);
        QCOMPARE(r->currentGetBinaryObject("st"), QByteArray("0123456789"));
        // stream get writes at the current position
        QBuffer out;
        out.open(QIODevice::ReadWrite);
        // Leaves the position at 5, so the object's bytes must follow "head:" and not overwrite
        // it.
        out.write("head:");
        r->currentGetBinaryObject("st", &out);
        QCOMPARE(out.data(), QByteArray("head:0123456789"));
        // Neither a missing name nor an element of another type writes to the stream, and neither
        // raises.
        r->currentGetBinaryObjectDefault("missing", &out);
        r->currentGetBinaryObjectDefault("s", &out);
        QCOMPARE(out.data(), QByteArray("head:0123456789"));
        QCOMPARE(r->currentGetBinaryObjectDefault("missing"), QByteArray());
        QCOMPARE(r->currentGetBinaryObjectDefault("s"), QByteArray());
        QCOMPARE(r->currentGetBinaryObjectDefault("st"), QByteArray("0123456789"));
        // Null content empties an existing element and keeps it; deleting is left to the default
        // setters.
        r->currentSetBinaryObject("st", nullptr, 5, false);
        QCOMPARE(r->currentGetBinaryObjectSize("st"), 0);
        QCOMPARE(r->currentGetBinaryObject("st"), QByteArray());
    }

    void binaryDefaultLetsOtherFailuresPass()
    {
        auto r = fixture();
        // A buffer opened for reading refuses the write, which gives a failure that has nothing to
        // do with the tree.
        QBuffer readOnly;
        readOnly.setData("x");
        readOnly.open(QIODevice::ReadOnly);
        // The default form swallows container failures only. A stream that cannot be written is
        // another class and has to reach the caller, or lost output would look like a missing
        // value.
        const Failure f = failureOf([&] { r->currentGetBinaryObjectDefault("bin", &readOnly); });
        QCOMPARE(f.className, QStringLiteral("EWriteError"));
        QCOMPARE(f.message, QStringLiteral("Stream write error"));
        const Failure plain = failureOf([&] { r->getBinaryObjectDefault("bin", &readOnly); });
        QCOMPARE(plain.className, QStringLiteral("EWriteError"));
        // a container failure is swallowed even on a value element
        Node* i = r->currentFindElement("i");
        // On the integer i neither form can work, the plain one for want of a context and the
        // other for want of children. Both reasons are container failures, so the result is an
        // empty array.
        QCOMPARE(i->getBinaryObjectDefault("x"), QByteArray());
        QCOMPARE(i->currentGetBinaryObjectDefault("x"), QByteArray());
    }

    void binaryElementItself()
    {
        auto b = Node::CreateBinaryObject("abc", 3);
        QBuffer in;
        in.setData("wxyz");
        in.open(QIODevice::ReadOnly);
        // The position 2 is ignored once more: four bytes are loaded, and the former "abc" is
        // replaced as a whole.
        in.seek(2);
        b->currentLoadBinaryObjectValueFromStream(&in);
        QCOMPARE(b->binaryObjectSize(), 4);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        // Saving starts where the stream stands, so the mark has to stay in front of the bytes.
        out.write("<");
        b->currentSaveBinaryObjectValueToStream(&out);
        QCOMPARE(out.data(), QByteArray("<wxyz"));
        QBuffer empty;
        empty.open(QIODevice::ReadOnly);
        // Loading from an empty stream clears the value; saving it afterwards adds nothing to the
        // output.
        b->currentLoadBinaryObjectValueFromStream(&empty);
        QCOMPARE(b->binaryObjectSize(), 0);
        b->currentSaveBinaryObjectValueToStream(&out);
        QCOMPARE(out.data(), QByteArray("<wxyz"));
    }

    // ---- conversions of the as properties

    void readConversions_data()
    {
        // A row gives the element's type and value, the property to read it through and the
        // result. A leading "!" marks an expected failure, which is possible because no successful
        // row yields a text that starts with it.
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("expected"); // a QString starting with "!" is a failure text
        // EncodeDateTime gives a day count with a fraction, so the rows treat date-times as
        // doubles.
        const QVariant dt = EncodeDateTime(QDate(2026, 12, 14), QTime(9, 5, 1));
        auto row = [](const char* name, int type, QVariant value, const char* prop, QVariant expected) {
            QTest::newRow(name) << type << value << QString::fromLatin1(prop) << expected;
        };
        auto failure = [](const char* s) { return QVariant(QStringLiteral("!") + QString::fromUtf8(s)); };
        row("bool->bool", ccBoolean, true, "bool", true);
        row("bool->int", ccBoolean, true, "int", 1);
        row("bool false->int", ccBoolean, false, "int", 0);
        row("bool->float", ccBoolean, true, "float", 1.0);
        row("bool->string", ccBoolean, true, "string", "True");
        row("bool false->string", ccBoolean, false, "string", "False");
        row("bool->dt", ccBoolean, true, "dt", failure("Chyba - Prvek typu boolean nelze vyjádřit jako TDateTime!"));
        row("int->bool", ccInteger, 3, "bool", true);
        row("int 0->bool", ccInteger, 0, "bool", false);
        // Only numbers above zero read as true: 3 does, 0 and -1 do not.
        row("int -1->bool", ccInteger, -1, "bool", false);
        row("int->int", ccInteger, -12, "int", -12);
        row("int->float", ccInteger, -12, "float", -12.0);
        row("int->string", ccInteger, -12, "string", "-12");
        row("int->dt", ccInteger, 1, "dt", failure("Chyba - Prvek typu integer nelze vyjádřit jako TDateTime!"));
        row("float->bool", ccFloat, 0.1, "bool", true);
        row("float 0->bool", ccFloat, 0.0, "bool", false);
        // The fraction is cut off towards zero. Rounding would give -3 here and 3 in the next row.
        row("float -2.7->int", ccFloat, -2.7, "int", -2);
        row("float 2.7->int", ccFloat, 2.7, "int", 2);
        row("float->float", ccFloat, 1.5, "float", 1.5);
        row("float->string", ccFloat, 1.5, "string", "1,5");
        // The text carries fifteen digits and a decimal comma.
        row("float third->string", ccFloat, 1.0 / 3.0, "string", "0,333333333333333");
        row("float->dt", ccFloat, 2.25, "dt", 2.25);
        // A text is true when it reads "true" in whatever case. Others, "yes" and "1" among them,
        // are false and raise nothing.
        row("string true->bool", ccString, "true", "bool", true);
        row("string TrUe->bool", ccString, "TrUe", "bool", true);
        row("string yes->bool", ccString, "yes", "bool", false);
        row("string 1->bool", ccString, "1", "bool", false);
        row("string->int", ccString, "-42", "int", -42);
        row("string->float", ccString, "2,5", "float", 2.5);
        row("string->string", ccString, "x y", "string", "x y");
        // Reading the text must give the same number as EncodeDateTime with the same date and
        // time.
        row("string->dt", ccString, "14.12.2026 9:05:01", "dt", dt);
        row("string date->dt", ccString, "14.12.2026", "dt", 46370.0);
        row("dt->bool", ccDateTime, 1.0, "bool",
            failure("Chyba - Prvek typu DateTime neleze vyjádřit Boolean hodnotou!"));
        row("dt->int", ccDateTime, 1.0, "int",
            failure("Chyba - Prvek typu DateTime neleze vyjádřit Integer hodnotou!"));
        row("dt->float", ccDateTime, 2.5, "float", 2.5);
        row("dt->string", ccDateTime, dt, "string", "14.12.2026 9:05:01");
        // At midnight the time is left out of the text.
        row("dt midnight->string", ccDateTime, 46370.0, "string", "14.12.2026");
        row("dt->dt", ccDateTime, 2.5, "dt", 2.5);
        // The empty value is not used: a binary element is left as constructed, and reading it
        // through any of the five properties must fail.
        row("bin->bool", ccBinaryObject, {}, "bool",
            failure("Chyba - Prvek typu BinaryObject neleze vyjádřit Boolean hodnotou!"));
        row("bin->int", ccBinaryObject, {}, "int",
            failure("Chyba - Prvek typu BinaryObject neleze vyjádřit Integer hodnotou!"));
        row("bin->float", ccBinaryObject, {}, "float",
            failure("Chyba - Prvek typu BinaryObject neleze vyjádřit Float hodnotou!"));
        row("bin->string", ccBinaryObject, {}, "string",
            failure("Chyba - Prvek typu BinaryObject neleze vyjádřit String hodnotou!"));
        row("bin->dt", ccBinaryObject, {}, "dt",
            failure("Chyba - Prvek typu BinaryObject neleze vyjádřit DateTime hodnotou!"));
    }
    void readConversions()
    {
        QFETCH(int, type);
        QFETCH(QVariant, value);
        QFETCH(QString, property);
        QFETCH(QVariant, expected);
        Node n(static_cast<TGContainerElementType>(type));
        // The value goes in through the setter of the element's own type, so that the conversion
        // under test happens only on reading.
        switch (type) {
        case ccBoolean:
            n.setAsBoolean(value.toBool());
            break;
        case ccInteger:
            n.setAsInteger(value.toInt());
            break;
        case ccFloat:
            n.setAsFloat(value.toDouble());
            break;
        case ccString:
            n.setAsString(value.toString());
            break;
        case ccDateTime:
            n.setAsDateTime(value.toDouble());
            break;
        default:
            break;
        }
        // Stays invalid when the read raises, so a missing failure is told by the class name
        // below.
        QVariant got;
        const Failure f = failureOf([&] {
            if (property == "bool")
                got = n.asBoolean();
            else if (property == "int")
                got = n.asInteger();
            else if (property == "float")
                got = n.asFloat();
            else if (property == "string")
                got = n.asString();
            else
                got = n.asDateTime();
        });
        // The type is looked at first, because numbers convert to text as well and only a QString
        // can carry the mark.
        if (expected.typeId() == QMetaType::QString && expected.toString().startsWith('!')) {
            QCOMPARE(f.className, QStringLiteral("TGContainerException"));
            QCOMPARE(f.message, expected.toString().mid(1));
            return;
        }
        QCOMPARE(f.className, QStringLiteral("none"));
        // Doubles are compared by QCOMPARE's own rule for doubles, which allows for rounding; the
        // other types have to match as variants.
        if (expected.typeId() == QMetaType::Double)
            QCOMPARE(got.toDouble(), expected.toDouble());
        else
            QCOMPARE(got, expected);
    }

    void writeConversions_data()
    {
        // A row writes a value through a property into an element of the given type. The result is
        // read back with asString, so an expected text is the stored value after a second
        // conversion: -2.7 into an integer is stored as -2 and read as "-2".
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected"); // asString afterwards, or "!" and the failure text
        const double dt = EncodeDateTime(QDate(2026, 12, 14), QTime(9, 5, 1));
        auto row = [](const char* name, int type, const char* prop, QVariant value, QString expected) {
            QTest::newRow(name) << type << QString::fromLatin1(prop) << value << expected;
        };
        auto failure = [](const char* s) { return QStringLiteral("!") + QString::fromUtf8(s); };
        row("bool<-bool", ccBoolean, "bool", true, "True");
        row("bool<-int 2", ccBoolean, "int", 2, "True");
        // The rule for reading holds for writing too: zero and below mean false, also for the
        // float -0.5.
        row("bool<-int -1", ccBoolean, "int", -1, "False");
        row("bool<-float", ccBoolean, "float", 0.5, "True");
        row("bool<-float neg", ccBoolean, "float", -0.5, "False");
        row("bool<-string TRUE", ccBoolean, "string", "tRuE", "True");
        row("bool<-string yes", ccBoolean, "string", "yes", "False");
        // A date-time has no meaning as a boolean or an integer, so the write is refused; a float
        // element takes the day count as it is.
        row("bool<-dt", ccBoolean, "dt", 1.0,
            failure("Chyba pri přiřazení - Nelze přiřadit DateTime hodnotu do prvku typu Boolean!"));
        row("int<-bool", ccInteger, "bool", true, "1");
        row("int<-int", ccInteger, "int", 77, "77");
        row("int<-float", ccInteger, "float", -2.7, "-2");
        row("int<-string", ccInteger, "string", "123", "123");
        row("int<-dt", ccInteger, "dt", 1.0,
            failure("Chyba pri přiřazení - Nelze přiřadit DateTime hodnotu do prvku typu Integer!"));
        row("float<-bool", ccFloat, "bool", true, "1");
        row("float<-int", ccFloat, "int", 3, "3");
        row("float<-float", ccFloat, "float", 0.25, "0,25");
        row("float<-string", ccFloat, "string", "-1,75", "-1,75");
        row("float<-dt", ccFloat, "dt", 2.5, "2,5");
        row("string<-bool", ccString, "bool", false, "False");
        row("string<-int", ccString, "int", -5, "-5");
        // Writing a float into a text element formats it with two decimals, so 1.5 becomes "1,50".
        // Reading a float element as text gives "1,5" instead.
        row("string<-float", ccString, "float", 1.5, "1,50");
        // The two decimals are rounded, and the rest of the number is lost in the text.
        row("string<-float rounds", ccString, "float", 2.345678, "2,35");
        row("string<-string", ccString, "string", "txt", "txt");
        row("string<-dt", ccString, "dt", dt, "14.12.2026 9:05:01");
        // A boolean or an integer cannot become a date-time, while a float can, as the row with
        // 46370 shows.
        row("dt<-bool", ccDateTime, "bool", true,
            failure("Chyba pri přiřazení - Nelze přiřadit Boolean hodnotu do prvku typu DateTime!"));
        row("dt<-int", ccDateTime, "int", 1,
            failure("Chyba pri přiřazení - Nelze přiřadit Integer hodnotu do prvku typu DateTime!"));
        row("dt<-float", ccDateTime, "float", 46370.0, "14.12.2026");
        row("dt<-string", ccDateTime, "string", "14.12.2026 9:05:01", "14.12.2026 9:05:01");
        row("dt<-dt", ccDateTime, "dt", dt, "14.12.2026 9:05:01");
        // A binary element refuses all five properties; it is filled through the binary calls.
        row("bin<-bool", ccBinaryObject, "bool", true,
            failure("Chyba pri přiřazení - Nelze přiřadit Boolean hodnotu do prvku typu BinaryObject!"));
        row("bin<-int", ccBinaryObject, "int", 1,
            failure("Chyba pri přiřazení - Nelze přiřadit Integer hodnotu do prvku typu BinaryObject!"));
        row("bin<-float", ccBinaryObject, "float", 1.0,
            failure("Chyba pri přiřazení - Nelze přiřadit Float hodnotu do prvku typu BinaryObject!"));
        row("bin<-string", ccBinaryObject, "string", "x",
            failure("Chyba pri přiřazení - Nelze přiřadit String hodnotu do prvku typu BinaryObject!"));
        row("bin<-dt", ccBinaryObject, "dt", 1.0,
            failure("Chyba pri přiřazení - Nelze přiřadit DateTime hodnotu do prvku typu BinaryObject!"));
    }
    void writeConversions()
    {
        QFETCH(int, type);
        QFETCH(QString, property);
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        Node n(static_cast<TGContainerElementType>(type));
        const Failure f = failureOf([&] {
            if (property == "bool")
                n.setAsBoolean(value.toBool());
            else if (property == "int")
                n.setAsInteger(value.toInt());
            else if (property == "float")
                n.setAsFloat(value.toDouble());
            else if (property == "string")
                n.setAsString(value.toString());
            else
                n.setAsDateTime(value.toDouble());
        });
        // Holds for failed writes as well, which is why it stands before the branch on the failure
        // mark.
        QCOMPARE(int(n.elementType()), type); // the element keeps its type
        if (expected.startsWith('!')) {
            QCOMPARE(f.className, QStringLiteral("TGContainerException"));
            QCOMPARE(f.message, expected.mid(1));
            return;
        }
        QCOMPARE(f.className, QStringLiteral("none"));
        QCOMPARE(n.asString(), expected);
    }

    void conversionErrors_data()
    {
        QTest::addColumn<Action>("action");
        QTest::addColumn<QString>("message"); // empty: only the class is checked
        // Reading converts the stored text on the spot, so the failure appears at the read and
        // quotes the text.
        QTest::newRow("read float of text") << Action([](Node& r) { r.currentFindElement("s")->asFloat(); })
                                            << "'abc' není platná číselná hodnota v plovoucí čárce";
        QTest::newRow("read date-time of text")
            << Action([](Node& r) { r.currentFindElement("s")->asDateTime(); }) << "'abc' není platný datum a čas";
        QTest::newRow("read integer of text") << Action([](Node& r) { r.currentFindElement("s")->asInteger(); })
                                              << "'abc' není platná celočíselná hodnota";
        // The decimal separator is a comma, so a number written with a point is refused rather
        // than misread.
        QTest::newRow("write text into float") << Action([](Node& r) { r.currentFindElement("f")->setAsString("1.5"); })
                                               << "'1.5' není platná číselná hodnota v plovoucí čárce";
        // The form is right but February has no 31st day, so the date itself is checked too.
        QTest::newRow("write text into date-time")
            << Action([](Node& r) { r.currentFindElement("d")->setAsString("31.2.2026"); })
            << "'31.2.2026' není platný datum a čas";
        QTest::newRow("write text into integer") << Action([](Node& r) { r.currentFindElement("i")->setAsString("x"); })
                                                 << "'x' není platná celočíselná hodnota";
        // 3000000000 is above 2147483647, the largest 32-bit integer; the read has to fail instead
        // of wrapping round. The extra element "big" does not disturb the checks below.
        QTest::newRow("float beyond integers") << Action([](Node& r) {
            r.currentSetFloat("big", 3e9, true);
            r.currentFindElement("big")->asInteger();
        }) << "'3000000000' není platná celočíselná hodnota";
        // This write goes to the integer i, which the common check afterwards expects to be still
        // 5.
        QTest::newRow("NaN into integer")
            << Action([](Node& r) { r.currentFindElement("i")->setAsFloat(std::numeric_limits<double>::quiet_NaN()); })
            << "'NAN' není platná celočíselná hodnota";
    }
    void conversionErrors()
    {
        QFETCH(Action, action);
        QFETCH(QString, message);
        auto r = fixture();
        const Failure f = failureOf([&] { action(*r); });
        QCOMPARE(f.className, QStringLiteral("EConvertError"));
        QCOMPARE(f.message, message);
        // the element keeps its value
        QCOMPARE(r->currentGetFloat("f"), 1.5);
        // For the rows that write into i, this proves that the conversion is finished before the
        // old value is touched.
        QCOMPARE(r->currentGetInteger("i"), 5);
        QCOMPARE(r->currentGetString("s"), QStringLiteral("abc"));
    }

    void retyping_data()
    {
        // Changing the type does not convert: the value starts again from the zero of the new
        // type. The text "abc" becomes 0, and the integer 5 becomes an empty text.
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("result"); // asString of the retyped element, or "!" and the failure
        QTest::newRow("string to integer") << int(ccString) << int(ccInteger) << "0";
        QTest::newRow("integer to string") << int(ccInteger) << int(ccString) << "";
        QTest::newRow("integer to boolean") << int(ccInteger) << int(ccBoolean) << "False";
        QTest::newRow("boolean to float") << int(ccBoolean) << int(ccFloat) << "0";
        // Day 0 of the day count is 30.12.1899, so this is the text of a zero date-time.
        QTest::newRow("string to date-time") << int(ccString) << int(ccDateTime) << "30.12.1899";
        QTest::newRow("binary to string") << int(ccBinaryObject) << int(ccString) << "";
        // Setting the type the element already has must not reset it; the fixture's 5 stays.
        QTest::newRow("same type keeps value") << int(ccInteger) << int(ccInteger) << "5";
        // Containers and values cannot be turned into each other, in either direction, so children
        // are not lost by a change of type.
        QTest::newRow("container to integer")
            << int(ccContainer) << int(ccInteger)
            << "!Chyba při přetypování prvku - Kontejner nelze přetypovat na datový prvek!";
        QTest::newRow("container to binary")
            << int(ccContainer) << int(ccBinaryObject)
            << "!Chyba při přetypování prvku - Kontejner nelze přetypovat na datový prvek!";
        QTest::newRow("string to container")
            << int(ccString) << int(ccContainer)
            << "!Chyba při přetypování prvku - Datový prvek nelze přetypovat na kontejner!";
    }
    void retyping()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, result);
        auto r = fixture();
        // Maps the type to a child of the fixture. Float and date-time have no entry and would end
        // at "sub"; the check of the type below would catch a row that used them.
        const char* name = from == ccString ? "s"
            : from == ccInteger             ? "i"
            : from == ccBoolean             ? "b"
            : from == ccBinaryObject        ? "bin"
                                            : "sub";
        Node* n = r->currentFindElement(name);
        QCOMPARE(int(n->elementType()), from);
        const Failure f = failureOf([&] { n->setElementType(static_cast<TGContainerElementType>(to)); });
        if (result.startsWith('!')) {
            QCOMPARE(f.className, QStringLiteral("TGContainerException"));
            QCOMPARE(f.message, result.mid(1));
            QCOMPARE(int(n->elementType()), from);
            return;
        }
        QCOMPARE(int(n->elementType()), to);
        if (to == ccBinaryObject)
            QCOMPARE(n->binaryObjectSize(), 0);
        else
            QCOMPARE(n->asString(), result);
    }

    void renaming()
    {
        Node r;
        for (const char* n : { "abc", "b", "d" })
            r.currentSetInteger(n, 1, true);
        // Names that differ in case are the same, so the element collides with itself. A change of
        // case therefore takes two steps, through another name.
        const Failure f = failureOf([&] { r.currentRenameItem("abc", "ABC"); });
        QCOMPARE(f.className, QStringLiteral("TGContainerException"));
        QCOMPARE(f.message,
            method("currentRenameItem") + CR
                + "Prvek: \"abc\" nelze přejmenovat na: \"ABC\", v tomto kontextu již prvek s takovým "
                  "jménem existuje!");
        const Failure absent = failureOf([&] { r.currentRenameItem("x", "y"); });
        QCOMPARE(absent.message, method("currentRenameItem") + CR + "Prvek: \"x\" v tomto kontextu nenalezen!");
        // The sorted container moves the renamed child: "abc" stood at 0, and "e" belongs behind b
        // and d at index 2.
        QCOMPARE(r.currentRenameItem("abc", "e"), 2);
        QCOMPARE(childNames(r), (QStringList { "b", "d", "e" }));
        QCOMPARE(r.currentGetInteger("E"), 1);
        // unsorted: in place
        Node* u = r.setUnSortedContext("u", true);
        for (const char* n : { "z", "y", "x" })
            u->currentSetInteger(n, 1, true);
        // The plain form works in "u", the context just selected. An unsorted container renames in
        // place, so the index stays 1.
        QCOMPARE(r.renameItem("y", "a"), 1);
        QCOMPARE(childNames(*u), (QStringList { "z", "a", "x" }));
        // a renamed container keeps its children and contexts
        r.setContext("", false);
        Node* deep = r.setContext("c1/c2", true);
        // "a1" sorts before b, d, e and u, hence index 0. The context is kept as a node and not as
        // a path, so it survives the renaming, and the new path leads to the same node.
        QCOMPARE(r.currentRenameItem("c1", "a1"), 0);
        QCOMPARE(r.currentContext(), deep);
        QCOMPARE(r.setContext("A1/C2", false), deep);
    }

    void exchangeAndMove()
    {
        Node r;
        for (const char* n : { "a", "b", "c", "d" })
            r.currentSetInteger(n, 1, true);
        // Both indexes are valid, so the refusal comes from the container being sorted: exchanging
        // or moving by hand would break its order.
        const Failure ex = failureOf([&] { r.currentExchange(0, 1); });
        QCOMPARE(ex.className, QStringLiteral("TGContainerException"));
        QCOMPARE(ex.message, method("currentExchange") + " Tato metoda nemůže být volána řazeným kontejnerem!");
        const Failure mv = failureOf([&] { r.currentMove(0, 1); });
        QCOMPARE(mv.message, method("currentMove") + " Tato metoda nemůže být volána řazeným kontejnerem!");
        QCOMPARE(childNames(r), (QStringList { "a", "b", "c", "d" }));
        r.SetisUnSortedContainer(true);
        // From a, b, c, d the first and the last change places, which gives d, b, c, a.
        r.currentExchange(0, 3);
        QCOMPARE(childNames(r), (QStringList { "d", "b", "c", "a" }));
        // The target index counts after the removal: taking d out leaves b, c, a, and inserting at
        // 2 gives b, c, d, a.
        r.currentMove(0, 2);
        QCOMPARE(childNames(r), (QStringList { "b", "c", "d", "a" }));
        // The way back: a is taken from the end and put first, which restores the alphabet.
        r.currentMove(3, 0);
        QCOMPARE(childNames(r), (QStringList { "a", "b", "c", "d" }));
        // Exchanging a child with itself is allowed and changes nothing.
        r.exchange(1, 1);
        QCOMPARE(childNames(r), (QStringList { "a", "b", "c", "d" }));
        QCOMPARE(r.currentIndexOf("d"), 3);
    }

    void adding()
    {
        Node r;
        r.currentSetInteger("a", 1, true);
        auto n = Node::CreateString("x");
        // The raw address is kept to tell who owns the element after a failed and after a
        // successful call.
        Node* raw = n.get();
        // std::move by itself does not empty n. The call has to leave the element with the caller
        // when it fails, so the same pointer can be offered again under a free name.
        const Failure f = failureOf([&] { r.currentAddItem("A", std::move(n)); });
        QCOMPARE(f.className, QStringLiteral("TGContainerException"));
        QCOMPARE(f.message,
            QStringLiteral("Prvek pod jménen: \"A\" nelze přidat. Prvek tohoto jména v akt. kontextu "
                           "již existuje!"));
        QCOMPARE(n.get(), raw); // still the caller's
        QCOMPARE(r.currentAddItem("0", std::move(n)), 0);
        QCOMPARE(r.currentGetElement(0), raw);
        QCOMPARE(raw->parentContainer(), &r);
        QCOMPARE(r.currentGetString("0"), QStringLiteral("x"));
        // a container may not be put into itself
        Node* sub = r.setContext("sub", true);
        auto detached = r.currentRemoveItem("sub");
        QCOMPARE(detached.get(), sub);
        // If this succeeded, the node would own itself and nothing outside could free it. The call
        // has to raise and leave the owner with the caller.
        QVERIFY_THROWS_EXCEPTION(TGContainerException, sub->currentAddItem("self", std::move(detached)));
        QVERIFY(detached);
        // Behind "0" and "a" the place is 2; it also shows that the refused node is still whole
        // and usable.
        QCOMPARE(r.addItem("sub", std::move(detached)), 2);
    }

    void equality_data()
    {
        // The change is applied to one of two identical trees. Nearly every property counts: names
        // with their case, types, values, order and kind of container.
        QTest::addColumn<Action>("change"); // applied to the copy
        QTest::addColumn<bool>("equal");
        QTest::newRow("unchanged") << Action([](Node&) {}) << true;
        // Goes through "y" because x cannot be renamed to X directly. The names match in a lookup,
        // yet the trees are not equal.
        QTest::newRow("name in other case") << Action([](Node& c) {
            c.setContext("sub", false)->currentRenameItem("x", "y");
            c.setContext("sub", false)->currentRenameItem("y", "X");
        }) << false;
        // Switching to unsorted keeps the children where they are, so the kind alone makes the
        // difference.
        QTest::newRow("unsorted vs sorted") << Action([](Node& c) { c.SetisUnSortedContainer(true); }) << false;
        QTest::newRow("other value") << Action([](Node& c) { c.currentSetInteger("i", 6, false); }) << false;
        QTest::newRow("extra child") << Action([](Node& c) { c.currentSetInteger("j", 6, true); }) << false;
        QTest::newRow("text case") << Action([](Node& c) { c.currentSetString("s", "ABC", false); }) << false;
        // Same length as the fixture's bytes, so the content has to be compared and not just the
        // size.
        QTest::newRow("other binary") << Action([](Node& c) { c.currentSetBinaryObject("bin", "1234", 4, false); })
                                      << false;
        QTest::newRow("other type") << Action([](Node& c) { c.currentFindElement("i")->setElementType(ccFloat); })
                                    << false;
        QTest::newRow("unsorted order") << Action([](Node& c) { c.currentFindElement("u")->currentExchange(0, 1); })
                                        << false;
        // Contexts are a matter of navigation: a tree that differs only in its selected context is
        // equal.
        QTest::newRow("contexts do not count") << Action([](Node& c) { c.setContext("sub", false); }) << true;
    }
    void equality()
    {
        QFETCH(Action, change);
        QFETCH(bool, equal);
        auto a = fixture();
        auto b = fixture();
        change(*b);
        // Asked from both sides, because a comparison that walked only its own children would miss
        // the extra child when started from the smaller tree.
        QCOMPARE(a->currentIsEqual(b.get()), equal);
        QCOMPARE(b->currentIsEqual(a.get()), equal);
    }

    void equalityOfValues()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // Two NaNs count as equal, as with the default setters; otherwise a tree holding one would
        // differ from its own copy.
        QVERIFY(Node::CreateFloat(nan)->currentIsEqual(Node::CreateFloat(nan).get()));
        QVERIFY(!Node::CreateFloat(1)->currentIsEqual(Node::CreateFloat(2).get()));
        QVERIFY(Node::CreateDateTime(1)->currentIsEqual(Node::CreateDateTime(1).get()));
        // The number is the same, but the types differ, and the type counts.
        QVERIFY(!Node::CreateDateTime(1)->currentIsEqual(Node::CreateFloat(1).get()));
        // Empty content is the same whether it came from a null pointer or from a valid one.
        QVERIFY(Node::CreateBinaryObject(nullptr, 0)->currentIsEqual(Node::CreateBinaryObject("", 0).get()));
        QVERIFY(!Node::CreateBinaryObject("a", 1)->currentIsEqual(Node::CreateBinaryObject("ab", 2).get()));
        // Comparing with null answers false and raises nothing.
        QVERIFY(!Node::CreateString("a")->currentIsEqual(nullptr));
        Node empty;
        QVERIFY(empty.currentIsEqual(Node::Create().get()));
        // plain form compares the current context
        auto r = fixture();
        // With the context on "sub", the plain form compares just its single child x with the
        // other node, while the "current" form compares the whole root and finds a difference.
        r->setContext("sub", false);
        Node other;
        other.currentSetInteger("x", 1, true);
        QVERIFY(r->isEqual(&other));
        QVERIFY(!r->currentIsEqual(&other));
    }

    void copying()
    {
        auto src = fixture();
        Node dst;
        // The target already has a value of its own and a filled "sub", so merging and replacing
        // can be told apart.
        dst.currentSetInteger("keep", 1, true);
        Node* dsub = dst.setContext("sub", true);
        dsub->currentSetInteger("old", 1, true);
        dst.setContext("", false);
        // Without clearing, both the value "keep" and the "old" inside sub survive, and the
        // source's x joins the latter.
        src->currentCopyTo(&dst, false);
        QCOMPARE(dst.currentGetInteger("keep"), 1);
        QCOMPARE(dsub->currentGetInteger("old"), 1); // merged
        QCOMPARE(dsub->currentGetInteger("x"), 1);
        // A container made by the copy takes over the unsorted kind, and with it the order z, a.
        QVERIFY(dst.currentFindElement("u")->isUnSortedContainer());
        QCOMPARE(childNames(*dst.currentFindElement("u")), (QStringList { "z", "a" }));
        QCOMPARE(dst.currentGetBinaryObject("bin"), QByteArray("\x01\x02\x03\x04", 4));
        // the context is left on the last container child copied
        QCOMPARE(dst.currentContext(), dst.currentFindElement("u"));

        Node cleared;
        cleared.currentSetInteger("gone", 1, true);
        // With clearing, "gone" disappears, and the result equals the source in full.
        src->currentCopyTo(&cleared, true);
        QVERIFY(cleared.currentIsEqual(src.get()));

        // into an existing sub-container with clearing: emptied first
        Node again;
        again.setContext("sub", true)->currentSetInteger("old", 1, true);
        src->currentCopyTo(&again, true);
        // One child is left, x from the source. It also shows that the copy went into the node
        // itself, although its context was "sub" at the time.
        QCOMPARE(again.currentFindElement("sub")->currentGetCountOfElements(), 1);

        // no container child: the context stays
        Node flat;
        // Just a value and no container, so copying has no reason to select a path in the target.
        flat.currentSetInteger("v", 1, true);
        Node into;
        Node* here = into.setContext("here", true);
        flat.currentCopyTo(&into, false);
        QCOMPARE(into.currentContext(), here);
    }

    void copyFailuresKeepWhatWasCopied()
    {
        Node src;
        src.currentSetInteger("a", 1, true);
        src.currentSetInteger("b", 2, true);
        src.setContext("c", true);
        Node dst;
        // The target's b is a text and the source's an integer, so the copy fails at its second
        // child.
        dst.currentSetString("b", "text", true);
        const Failure f = failureOf([&] { src.currentCopyTo(&dst, false); });
        QCOMPARE(f.className, QStringLiteral("TGContainerException"));
        QCOMPARE(f.message,
            QStringLiteral("Hodnotu prvku: \"b\" nelze nastavit. Prvek tohoto jména v akt. kontextu je jiného typu!"));
        // Children are copied in order and nothing is undone: a has arrived, b failed and c was
        // not reached. A caller that needs all or nothing has to copy into a fresh node.
        QCOMPARE(dst.currentGetInteger("a"), 1);
        QCOMPARE(dst.currentIndexOf("c"), -1);

        Node dst2;
        // Now a value stands where the source has a container, so the failure text is that of
        // setContext, after a and b have been copied.
        dst2.currentSetInteger("c", 5, true);
        const Failure g = failureOf([&] { src.currentCopyTo(&dst2, false); });
        QCOMPARE(g.message,
            method("setContext") + " - Nelze vytvořit nový kontext, protože existuje již jiný prvek s tímto jménem!");
        QCOMPARE(dst2.currentGetInteger("b"), 2);
    }

    void copyKeepsNamesWhole()
    {
        // names with separators or no characters at all are one child each
        Node src;
        src.setContext("", false);
        Node* odd = src.setContext("x", true);
        // Such a name cannot be made by a path, since the slash would split it into two levels;
        // renaming takes the name as it stands.
        src.currentRenameItem("x", "a/b");
        odd->currentSetInteger("v", 1, true);
        src.setContext("y", true)->currentSetInteger("w", 2, true);
        // An empty name is likewise out of reach for a path, where empty parts are skipped.
        src.currentRenameItem("y", "");
        Node dst;
        src.currentCopyTo(&dst, false);
        // A copy that passed the names on as paths would make "a" with a child "b", and would put
        // the contents of the unnamed container into the root.
        QVERIFY(dst.currentIsEqual(&src));
        QCOMPARE(childNames(dst), (QStringList { "", "a/b" }));
    }

    void copyIntoItself()
    {
        auto src = fixture();
        auto reference = fixture();
        // Source and target are the same node and clearing is asked for. Clearing first would
        // destroy what is to be copied, so the tree has to come out unchanged.
        src->currentCopyTo(src.get(), true);
        QVERIFY(src->currentIsEqual(reference.get()));
        Node* sub = src->currentFindElement("sub");
        // The target lies inside the source. The result is a single extra level, sub in sub with x
        // = 1; reading "sub" while it was being filled could nest further.
        src->currentCopyTo(sub, false);
        QCOMPARE(sub->currentFindElement("sub")->currentGetInteger("x"), 1);
        QVERIFY(!sub->currentFindElement("sub")->currentFindElement("sub"));
    }

    void optimalization()
    {
        Node r;
        // Two branches that hold containers and no value, one of them two levels deep; the whole
        // of "onlyEmpty" has to go.
        r.setContext("onlyEmpty/e1", true);
        r.setContext("onlyEmpty/e2/e3", true);
        // An empty text is still a value, so its container stays. The empty binary object in the
        // root stays for the same reason.
        r.setContext("holdsText", true)->currentSetString("t", "", true);
        r.setContext("mixed/empty", true);
        // The zero keeps "mixed" alive, while its empty child container is removed.
        r.setContext("mixed", false)->currentSetInteger("v", 0, true);
        r.currentSetBinaryObject("bin", nullptr, 0, true);
        r.setContext("", false);
        r.Optimalization();
        QCOMPARE(childNames(r), (QStringList { "bin", "holdsText", "mixed" }));
        QCOMPARE(childNames(*r.currentFindElement("mixed")), QStringList { "v" });
        Node alone;
        // Removal has to work from the bottom up: a becomes empty only once b has gone. The node
        // the call is made on remains, without children.
        alone.setContext("a/b", true);
        alone.setContext("", false);
        alone.Optimalization();
        QCOMPARE(alone.currentGetCountOfElements(), 0);
    }

    void sortingRefusesEqualNames()
    {
        // Only a stream can bring equal names into an unsorted container; what
        // matters here is that switching to sorted keeps the order on success.
        Node r;
        r.SetisUnSortedContainer(true);
        for (const char* n : { "Beta", "alpha", "Gama" })
            r.currentSetInteger(n, 1, true);
        r.SetisUnSortedContainer(false);
        // The order ignores case here too; by character code "Beta" and "Gama" would precede
        // "alpha".
        QCOMPARE(childNames(r), (QStringList { "alpha", "Beta", "Gama" }));
        QVERIFY(!r.isUnSortedContainer());
    }

    // ---- failure texts and their classes

    void failureTexts_data()
    {
        // A row gives a call that must fail, and the class and exact text of the failure. The rows
        // run on a fresh fixture, so they may change its context.
        QTest::addColumn<Action>("action");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("message");
        const QString tge = QStringLiteral("TGContainerException");
        const QString list = QStringLiteral("EListError");
        // Wraps a call so that it runs on the integer "i", an element without children and without
        // a context.
        auto onValue
            = [](std::function<void(Node&)> f) { return Action([f](Node& r) { f(*r.currentFindElement("i")); }); };
        auto row = [](const char* name, Action a, QString cls, QString msg) { QTest::newRow(name) << a << cls << msg; };

        // a current operation on a value element
        row("currentClear on value", onValue([](Node& v) { v.currentClear(); }), tge,
            method("currentClear") + CR + notContainer);
        row("currentGetCountOfElements on value", onValue([](Node& v) { v.currentGetCountOfElements(); }), tge,
            method("currentGetCountOfElements") + CR + notContainer);
        // currentCount reports the name of the longer method, so both have to give the same text.
        row("currentCount on value", onValue([](Node& v) { v.currentCount(); }), tge,
            method("currentGetCountOfElements") + CR + notContainer);
        row("currentGetNameOfElement on value", onValue([](Node& v) { v.currentGetNameOfElement(0); }), tge,
            method("currentGetNameOfElement") + CR + notContainer);
        row("currentGetTypeOfElement on value", onValue([](Node& v) { v.currentGetTypeOfElement(0); }), tge,
            method("currentGetTypeOfElement") + CR + notContainer);
        row("currentIndexOf on value", onValue([](Node& v) { v.currentIndexOf("x"); }), tge,
            method("currentIndexOf") + CR + notContainer);
        row("currentGetElement on value", onValue([](Node& v) { v.currentGetElement(0); }), tge,
            method("currentGetElement") + CR + notContainer);
        row("currentFindElement on value", onValue([](Node& v) { v.currentFindElement("x"); }), tge,
            method("currentFindElement") + CR + notContainer);
        row("currentDelete on value", onValue([](Node& v) { v.currentDelete(0); }), tge,
            method("currentDelete") + CR + notContainer);
        row("currentDeleteItem on value", onValue([](Node& v) { v.currentDeleteItem("x"); }), tge,
            method("currentDeleteItem") + CR + notContainer);
        row("currentRenameItem on value", onValue([](Node& v) { v.currentRenameItem("x", "y"); }), tge,
            method("currentRenameItem") + CR + notContainer);
        // The indexes mean nothing on a value. The container failure instead of an EListError
        // shows that the kind of element is checked before the index.
        row("currentExchange on value", onValue([](Node& v) { v.currentExchange(0, 0); }), tge,
            method("currentExchange") + CR + notContainer);
        row("currentMove on value", onValue([](Node& v) { v.currentMove(0, 0); }), tge,
            method("currentMove") + CR + notContainer);
        row("currentRemove on value", onValue([](Node& v) { v.currentRemove(0); }), tge,
            method("currentRemove") + CR + notContainer);
        row("currentRemoveItem on value", onValue([](Node& v) { v.currentRemoveItem("x"); }), tge,
            method("currentRemoveItem") + CR + notContainer);
        // The new node is a temporary; the refusal has to come although there is nothing wrong
        // with the node offered.
        row("currentAddItem on value", onValue([](Node& v) { v.currentAddItem("x", Node::Create()); }), tge,
            method("currentAddItem") + CR + notContainer);
        row("currentCopyTo on value", onValue([](Node& v) {
            Node d;
            v.currentCopyTo(&d, false);
        }),
            tge, method("currentCopyTo") + CR + notContainer);
        row("currentSetString on value", onValue([](Node& v) { v.currentSetString("x", "", true); }), tge,
            method("currentSetString") + CR + notContainer);
        row("currentGetDateTime on value", onValue([](Node& v) { v.currentGetDateTime("x"); }), tge,
            method("currentGetDateTime") + CR + notContainer);
        row("currentSetFloatDefault on value", onValue([](Node& v) { v.currentSetFloatDefault("x", 1, 2); }), tge,
            method("currentSetFloatDefault") + CR + notContainer);
        row("currentGetBooleanDefault on value", onValue([](Node& v) { v.currentGetBooleanDefault("x", false); }), tge,
            method("currentGetBooleanDefault") + CR + notContainer);
        row("currentGetBinaryObjectSize on value", onValue([](Node& v) { v.currentGetBinaryObjectSize("x"); }), tge,
            method("currentGetBinaryObjectSize") + CR + notContainer);
        // Even the empty path, which on a container selects the node itself, is refused on a
        // value.
        row("setContext on value", onValue([](Node& v) { v.setContext("", false); }), tge,
            method("setContext") + CR + notContainer);
        row("Optimalization on value", onValue([](Node& v) { v.Optimalization(); }), tge,
            method("Optimalization") + CR + notContainer);

        // a plain operation on a value element
        row("Clear on value", onValue([](Node& v) { v.Clear(); }), tge, method("Clear") + CR + noContext);
        row("getCountOfElements on value", onValue([](Node& v) { v.getCountOfElements(); }), tge,
            method("getCountOfElements") + CR + noContext);
        // The short forms count, names, types and items report the names of the longer methods,
        // here getCountOfElements.
        row("count on value", onValue([](Node& v) { v.count(); }), tge, method("getCountOfElements") + CR + noContext);
        row("getNameOfElement on value", onValue([](Node& v) { v.names(0); }), tge,
            method("getNameOfElement") + CR + noContext);
        row("getTypeOfElement on value", onValue([](Node& v) { v.types(0); }), tge,
            method("getTypeOfElement") + CR + noContext);
        row("indexOf on value", onValue([](Node& v) { v.indexOf("x"); }), tge, method("indexOf") + CR + noContext);
        row("getElement on value", onValue([](Node& v) { v.items(0); }), tge, method("getElement") + CR + noContext);
        row("findElement on value", onValue([](Node& v) { v.findElement("x"); }), tge,
            method("findElement") + CR + noContext);
        // The text spells the method "delete" in small letters, as does the one for DeleteItem.
        row("Delete on value", onValue([](Node& v) { v.Delete(0); }), tge, method("delete") + CR + noContext);
        row("DeleteItem on value", onValue([](Node& v) { v.DeleteItem("x"); }), tge,
            method("deleteItem") + CR + noContext);
        row("renameItem on value", onValue([](Node& v) { v.renameItem("x", "y"); }), tge,
            method("renameItem") + CR + noContext);
        row("exchange on value", onValue([](Node& v) { v.exchange(0, 1); }), tge, method("exchange") + CR + noContext);
        row("move on value", onValue([](Node& v) { v.move(0, 1); }), tge, method("move") + CR + noContext);
        row("remove on value", onValue([](Node& v) { v.remove(0); }), tge, method("remove") + CR + noContext);
        row("removeItem on value", onValue([](Node& v) { v.removeItem("x"); }), tge,
            method("removeItem") + CR + noContext);
        row("addItem on value", onValue([](Node& v) { v.addItem("x", Node::Create()); }), tge,
            method("addItem") + CR + noContext);
        row("copyTo on value", onValue([](Node& v) {
            Node d;
            v.copyTo(&d, true);
        }),
            tge, method("copyTo") + CR + noContext);
        // Fails even when compared with itself: without a context there is nothing to compare.
        row("isEqual on value", onValue([](Node& v) { v.isEqual(&v); }), tge, method("isEqual") + CR + noContext);
        row("setBoolean on value", onValue([](Node& v) { v.setBoolean("x", true, true); }), tge,
            method("setBoolean") + CR + noContext);
        row("getString on value", onValue([](Node& v) { v.getString("x"); }), tge,
            method("getString") + CR + noContext);
        row("setIntegerDefault on value", onValue([](Node& v) { v.setIntegerDefault("x", 1, 2); }), tge,
            method("setIntegerDefault") + CR + noContext);
        row("getDateTimeDefault on value", onValue([](Node& v) { v.getDateTimeDefault("x", 1); }), tge,
            method("getDateTimeDefault") + CR + noContext);
        row("setBinaryObject on value", onValue([](Node& v) { v.setBinaryObject("x", QByteArray("a"), true); }), tge,
            method("setBinaryObject") + CR + noContext);
        row("getBinaryObjectSize on value", onValue([](Node& v) { v.getBinaryObjectSize("x"); }), tge,
            method("getBinaryObjectSize") + CR + noContext);
        // Having a default does not help here. It covers a missing name in a container, not a call
        // on an element that is no container.
        row("getBinaryObjectSizeDefault on value", onValue([](Node& v) { v.getBinaryObjectSizeDefault("x"); }), tge,
            method("getBinaryObjectSizeDefault") + CR + noContext);

        // the as properties of a container
        auto onSub
            = [](std::function<void(Node&)> f) { return Action([f](Node& r) { f(*r.currentFindElement("sub")); }); };
        // The failure texts name readAs and writeAs forms, not the C++ getters and setters called.
        row("readAsBoolean", onSub([](Node& c) { c.asBoolean(); }), tge, method("readAsBoolean") + CR + isContainer);
        row("writeAsBoolean", onSub([](Node& c) { c.setAsBoolean(true); }), tge,
            method("writeAsBoolean") + CR + isContainer);
        row("readAsInteger", onSub([](Node& c) { c.asInteger(); }), tge, method("readAsInteger") + CR + isContainer);
        row("writeAsInteger", onSub([](Node& c) { c.setAsInteger(1); }), tge,
            method("writeAsInteger") + CR + isContainer);
        row("readAsFloat", onSub([](Node& c) { c.asFloat(); }), tge, method("readAsFloat") + CR + isContainer);
        row("writeAsFloat", onSub([](Node& c) { c.setAsFloat(1); }), tge, method("writeAsFloat") + CR + isContainer);
        row("readAsString", onSub([](Node& c) { c.asString(); }), tge, method("readAsString") + CR + isContainer);
        // The empty text is refused like any other, so a container cannot be reset this way.
        row("writeAsString", onSub([](Node& c) { c.setAsString(""); }), tge,
            method("writeAsString") + CR + isContainer);
        row("readAsDateTime", onSub([](Node& c) { c.asDateTime(); }), tge, method("readAsDateTime") + CR + isContainer);
        row("writeAsDateTime", onSub([](Node& c) { c.setAsDateTime(1); }), tge,
            method("writeAsDateTime") + CR + isContainer);

        // binary-only operations
        row("load binary value into a string", Action([](Node& r) {
            // The stream is open and empty, so the failure can only come from the type of the
            // element.
            QBuffer b;
            b.open(QIODevice::ReadOnly);
            r.currentFindElement("s")->currentLoadBinaryObjectValueFromStream(&b);
        }),
            tge, method("currentLoadBinaryObjectValueFromStream") + CR + notBinary);
        row("save binary value of a container", Action([](Node& r) {
            QBuffer b;
            b.open(QIODevice::WriteOnly);
            r.currentSaveBinaryObjectValueToStream(&b);
        }),
            tge, method("currentSaveBinaryObjectValueToStream") + CR + notBinary);
        // This text has a colon and a CR LF of its own, so it is written out here and not built
        // with method() and CR.
        row("binaryObjectSize of a string", Action([](Node& r) { r.currentFindElement("s")->binaryObjectSize(); }), tge,
            "Chyba v metodě: readBinaryObjectSize\r\n" + notBinary);
        row("binaryObjectSize of a container", Action([](Node& r) { r.binaryObjectSize(); }), tge,
            "Chyba v metodě: readBinaryObjectSize\r\n" + notBinary);
        // Setting the property on a value has a text of its own too, on one line.
        row("isUnSortedContainer on value", onValue([](Node& v) { v.SetisUnSortedContainer(true); }), tge,
            "Chyba při nastavení vlastnosti: IsUnSortedContainer, Datovému prvku nelze tuto vlastnost nastavit!");

        // plain failures of set and get
        const QString setAbsent = "Hodnotu prvku: \"missing\" nelze nastavit. V akt. kontextu takový prvek neexistuje!";
        const QString getAbsent = "Prvek: \"missing\" v daném kontextu neexistuje!";
        // The last argument forbids creating. The three binary forms below, block, array and
        // stream, have to give this same text.
        row("setBoolean absent", Action([](Node& r) { r.currentSetBoolean("missing", true, false); }), tge, setAbsent);
        // The plain form on a root that is its own context ends in the same text as the "current"
        // one.
        row("setInteger absent", Action([](Node& r) { r.setInteger("missing", 1, false); }), tge, setAbsent);
        row("setFloat absent", Action([](Node& r) { r.currentSetFloat("missing", 1, false); }), tge, setAbsent);
        row("setString absent", Action([](Node& r) { r.currentSetString("missing", "", false); }), tge, setAbsent);
        row("setDateTime absent", Action([](Node& r) { r.currentSetDateTime("missing", 1, false); }), tge, setAbsent);
        row("setBinaryObject block absent", Action([](Node& r) { r.currentSetBinaryObject("missing", "a", 1, false); }),
            tge, setAbsent);
        row("setBinaryObject array absent",
            Action([](Node& r) { r.currentSetBinaryObject("missing", QByteArray("a"), false); }), tge, setAbsent);
        row("setBinaryObject stream absent", Action([](Node& r) {
            QBuffer b;
            b.open(QIODevice::ReadOnly);
            r.currentSetBinaryObject("missing", &b, false);
        }),
            tge, setAbsent);
        // Creation is allowed here, but "i" exists as an integer and is not replaced.
        row("setBoolean other type", Action([](Node& r) { r.currentSetBoolean("i", true, true); }), tge,
            "Hodnotu prvku: \"i\" nelze nastavit. Prvek tohoto jména v akt. kontextu je jiného typu!");
        // Both types are set from a double, and still they are kept apart; only the as properties
        // convert between them.
        row("setFloat on date-time", Action([](Node& r) { r.currentSetFloat("d", 1, true); }), tge,
            "Hodnotu prvku: \"d\" nelze nastavit. Prvek tohoto jména v akt. kontextu je jiného typu!");
        row("setString on container", Action([](Node& r) { r.currentSetString("sub", "", true); }), tge,
            "Hodnotu prvku: \"sub\" nelze nastavit. Prvek tohoto jména v akt. kontextu je jiného typu!");
        row("setBinaryObject other type", Action([](Node& r) { r.currentSetBinaryObject("s", QByteArray(), true); }),
            tge, "Hodnotu prvku: \"s\" nelze nastavit. Prvek tohoto jména v akt. kontextu je jiného typu!");
        row("getBoolean absent", Action([](Node& r) { r.currentGetBoolean("missing"); }), tge, getAbsent);
        row("getInteger absent", Action([](Node& r) { r.getInteger("missing"); }), tge, getAbsent);
        row("getFloat absent", Action([](Node& r) { r.currentGetFloat("missing"); }), tge, getAbsent);
        row("getString absent", Action([](Node& r) { r.currentGetString("missing"); }), tge, getAbsent);
        row("getDateTime absent", Action([](Node& r) { r.currentGetDateTime("missing"); }), tge, getAbsent);
        row("getBinaryObject absent", Action([](Node& r) { r.currentGetBinaryObject("missing"); }), tge, getAbsent);
        row("getBinaryObjectSize absent", Action([](Node& r) { r.currentGetBinaryObjectSize("missing"); }), tge,
            getAbsent);
        row("getBoolean other type", Action([](Node& r) { r.currentGetBoolean("s"); }), tge,
            "Hodnota prvku: \"s\" v daném kontextu je jiného typu!");
        // The typed getters do not convert, even where asInteger on the same element would give a
        // number.
        row("getInteger of float", Action([](Node& r) { r.currentGetInteger("f"); }), tge,
            "Hodnota prvku: \"f\" v daném kontextu je jiného typu!");
        row("getFloat of date-time", Action([](Node& r) { r.currentGetFloat("d"); }), tge,
            "Hodnota prvku: \"d\" v daném kontextu je jiného typu!");
        row("getString of container", Action([](Node& r) { r.currentGetString("sub"); }), tge,
            "Hodnota prvku: \"sub\" v daném kontextu je jiného typu!");
        row("getDateTime of float", Action([](Node& r) { r.currentGetDateTime("f"); }), tge,
            "Hodnota prvku: \"f\" v daném kontextu je jiného typu!");
        // The default stands in for a missing name only. An element of the wrong type still
        // raises, so a mistaken type does not hide behind the default.
        row("getIntegerDefault of string", Action([](Node& r) { r.currentGetIntegerDefault("s", 5); }), tge,
            "Hodnota prvku: \"s\" v daném kontextu je jiného typu!");
        row("getStringDefault of integer", Action([](Node& r) { r.getStringDefault("i", "x"); }), tge,
            "Hodnota prvku: \"i\" v daném kontextu je jiného typu!");
        row("getBooleanDefault of integer", Action([](Node& r) { r.currentGetBooleanDefault("i", true); }), tge,
            "Hodnota prvku: \"i\" v daném kontextu je jiného typu!");
        row("getFloatDefault of integer", Action([](Node& r) { r.currentGetFloatDefault("i", 1); }), tge,
            "Hodnota prvku: \"i\" v daném kontextu je jiného typu!");
        row("getDateTimeDefault of float", Action([](Node& r) { r.currentGetDateTimeDefault("f", 1); }), tge,
            "Hodnota prvku: \"f\" v daném kontextu je jiného typu!");
        // The binary getters have their own wording for a wrong type, whatever the form: array,
        // block or stream.
        row("getBinaryObject of string", Action([](Node& r) { r.currentGetBinaryObject("s"); }), tge,
            "Hodnota prvku: \"s\" v daném kontextu není typu BinaryObject!");
        row("getBinaryObject block of container", Action([](Node& r) {
            char b[2];
            r.currentGetBinaryObject("sub", b, 2);
        }),
            tge, "Hodnota prvku: \"sub\" v daném kontextu není typu BinaryObject!");
        row("getBinaryObject stream of integer", Action([](Node& r) {
            QBuffer b;
            b.open(QIODevice::WriteOnly);
            r.currentGetBinaryObject("i", &b);
        }),
            tge, "Hodnota prvku: \"i\" v daném kontextu není typu BinaryObject!");
        row("getBinaryObjectSize of string", Action([](Node& r) { r.currentGetBinaryObjectSize("s"); }), tge,
            "Hodnota prvku: \"s\" v daném kontextu není typu BinaryObject!");
        // Unlike the default getters for the content, this one does not swallow a wrong type.
        row("getBinaryObjectSizeDefault of string", Action([](Node& r) { r.currentGetBinaryObjectSizeDefault("s"); }),
            tge, "Hodnota prvku: \"s\" v daném kontextu není typu BinaryObject!");
        // One byte more than the 4 stored is enough for the failure.
        row("getBinaryObject block too small", Action([](Node& r) {
            char b[5];
            r.getBinaryObject("bin", b, 5);
        }),
            tge,
            "Velikost binárního objektu: \"bin\" v daném kontextu je menší než je požadováno načíst bajtů do bufferu!");
        // The names match without regard to case, and the text quotes the name as it was asked
        // for.
        row("addItem existing", Action([](Node& r) { r.addItem("S", Node::CreateInteger(1)); }), tge,
            "Prvek pod jménen: \"S\" nelze přidat. Prvek tohoto jména v akt. kontextu již existuje!");
        // Called through the plain form, yet the text names currentRenameItem, as the check is
        // made there. The same goes for exchange and move below.
        row("renameItem to existing", Action([](Node& r) { r.renameItem("i", "s"); }), tge,
            method("currentRenameItem") + CR
                + "Prvek: \"i\" nelze přejmenovat na: \"s\", v tomto kontextu již prvek s takovým jménem existuje!");
        row("exchange sorted", Action([](Node& r) { r.exchange(0, 1); }), tge,
            method("currentExchange") + " Tato metoda nemůže být volána řazeným kontejnerem!");
        row("move sorted", Action([](Node& r) { r.move(0, 1); }), tge,
            method("currentMove") + " Tato metoda nemůže být volána řazeným kontejnerem!");

        // list errors keep their own class
        row("getNameOfElement out of range", Action([](Node& r) { r.currentGetNameOfElement(8); }), list,
            "List index out of bounds (8)");
        // A negative index is refused just like one that is too large, and appears in the text
        // with its sign.
        row("getTypeOfElement negative", Action([](Node& r) { r.currentGetTypeOfElement(-1); }), list,
            "List index out of bounds (-1)");
        row("getElement out of range", Action([](Node& r) { r.getElement(99); }), list,
            "List index out of bounds (99)");
        // The root has eight children, so 8 is the first index that fails.
        row("Delete out of range", Action([](Node& r) { r.Delete(8); }), list, "List index out of bounds (8)");
        row("remove out of range", Action([](Node& r) { r.remove(-3); }), list, "List index out of bounds (-3)");
        // "u" is unsorted, so the call gets past the check for sorting. It has two children: 0 is
        // valid, and the text names the 2.
        row("exchange out of range", Action([](Node& r) { r.currentFindElement("u")->currentExchange(0, 2); }), list,
            "List index out of bounds (2)");
        row("move out of range", Action([](Node& r) { r.currentFindElement("u")->currentMove(5, 0); }), list,
            "List index out of bounds (5)");
        // The root has a child at index 1, but its context "sub" holds just x, so the failure
        // shows that items looks in the context.
        row("items of the context", Action([](Node& r) {
            r.setContext("sub", false);
            r.items(1);
        }),
            list, "List index out of bounds (1)");
        // Uses a node of its own, since the tree given has no empty container.
        row("names of an empty node", Action([](Node&) { Node().currentNames(0); }), list,
            "List index out of bounds (0)");
    }
    void failureTexts()
    {
        QFETCH(Action, action);
        QFETCH(QString, className);
        QFETCH(QString, message);
        auto r = fixture();
        // A second, untouched fixture serves as the reference. Contexts are not part of the
        // comparison, so the row that selects "sub" first passes as well.
        auto before = fixture();
        const Failure f = failureOf([&] { action(*r); });
        QCOMPARE(f.className, className);
        QCOMPARE(f.message, message);
        // a failed call leaves the tree as it was
        QVERIFY(r->currentIsEqual(before.get()));
    }

    void defaultsSwallowNothingButBinary()
    {
        // the binary default getters swallow container failures only; list and
        // conversion failures are other classes and would pass
        auto r = fixture();
        // The counterpart to the binary getters below: for an integer the wrong type does raise.
        QVERIFY_THROWS_EXCEPTION(TGContainerException, r->currentGetIntegerDefault("s", 1));
        char buff[8];
        // These three calls meet a text, a container and an object of 4 bytes where 8 are asked
        // for. They must return without raising.
        r->currentGetBinaryObjectDefault("s", buff, 8);
        r->currentGetBinaryObjectDefault("sub", buff, 8);
        r->getBinaryObjectDefault("bin", buff, 8);
        // Were one of these classes derived from the container failure, a handler for that would
        // swallow it too. The inner parentheses keep the comma between the template arguments from
        // splitting the macro's argument.
        QVERIFY((!std::is_base_of_v<TGContainerException, EListError>));
        QVERIFY((!std::is_base_of_v<TGContainerException, EConvertError>));
        QVERIFY((!std::is_base_of_v<EListError, TGContainerException>));
    }

    void regionalTexts()
    {
        Node r;
        r.currentSetFloat("f", 1.5, true);
        r.currentSetDateTime("d", EncodeDateTime(QDate(2026, 12, 14), QTime(9, 5, 1)), true);
        // Texts use the Czech forms: a decimal comma, the day first, and an hour without a leading
        // zero.
        QCOMPARE(r.currentFindElement("f")->asString(), QStringLiteral("1,5"));
        QCOMPARE(r.currentFindElement("d")->asString(), QStringLiteral("14.12.2026 9:05:01"));
    }
};

// Runs the tests without a graphical application, so no display is needed. The moc output is
// included below because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCCF)
#include "tst_ccf.moc"
