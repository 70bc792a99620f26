/*
 * Checks how TGConfigurationContainer turns a tree of typed elements into bytes and back, in
 * memory, in streams, in files and in BLOB columns, and how it keeps pictures inside elements.
 * Functions ending in _data supply rows of bytes, texts or conditions, and the function of the
 * same name without the suffix runs once for each row. Failures are caught with failureOf and
 * compared by class name and exact message, mostly followed by a check that the receiver or the
 * file is as before. File tests share one temporary folder, and some fork a child that saves under
 * another account and reports through its exit code. Rows that need that account are skipped
 * unless the process is root.
 */
#include "CcfTestUtil.h"
#include "foundation/BlobField.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/ContainerStream.h"
#include "foundation/DateTimeValue.h"
#include "foundation/Exceptions.h"
#include "foundation/Picture.h"
#include "foundation/SafeFile.h"
#include "platform/os/CodePage1250.h"

#include <QBuffer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>

#include <csignal>

#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using Node = TGConfigurationContainer;

namespace {

// Turns spaced hex digits into bytes, so that expected streams can be grouped by field in the
// tests. The blanks carry no meaning: "02 01" and "0201" give the same two bytes.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// One element of every type, nested and unsorted parts, texts of each tag.
std::unique_ptr<Node> richTree()
{
    // Callers rely on two calls giving equal trees: a test changes or overwrites one and compares
    // it with a freshly built second one. A value that differed between calls, such as the current
    // time, would break those comparisons.
    auto r = Node::Create();
    r->currentSetBoolean("b", true, true);
    r->currentSetInteger("i", -129, true);
    r->currentSetInteger("big", 40000, true);
    r->currentSetFloat("f", 0.1, true);
    r->currentSetDateTime("d", EncodeDateTime(QDate(2026, 12, 14), QTime(9, 5, 1)), true);
    r->currentSetString("ascii", "abc", true);
    r->currentSetString("czech", QStringLiteral("Žluťoučký kůň"), true);
    r->currentSetString("empty", "", true);
    // 300 characters do not fit a one-byte length, so this element needs the long text form. It
    // also makes up most of the saved stream, which streamCutAtEveryLength expects to be over 400
    // bytes.
    r->currentSetString("long", QString(300, 'x'), true);
    // The length is given because the data begins with a zero byte; without it the constructor
    // would stop there and store nothing.
    r->currentSetBinaryObject("bin", QByteArray("\x00\x01\xFF", 3), true);
    r->currentSetBinaryObject("nobin", QByteArray(), true);
    // The path makes two levels, and the last one is unsorted. "Zleva" is put before "Ahoj" on
    // purpose of that: a reader that sorted the children would swap them and the trees would no
    // longer be equal.
    Node* u = r->setUnSortedContext("Nastavení/Okno", true);
    u->currentSetInteger("Zleva", 10, true);
    u->currentSetInteger("Ahoj", 20, true);
    r->setContext("prázdný", true);
    r->setContext("", false);
    return r;
}

// A BLOB column of one row of a plain SQLite table.
class SqliteBlob : public IBlobField {
public:
    // The row with this id must already exist, because a write is an UPDATE and a read ends the
    // process when no row comes back. Passing false for blob gives a field that denies being a
    // BLOB while its data stays readable, which is how the refusal messages are reached.
    SqliteBlob(QSqlDatabase db, int id, bool blob = true)
        : m_db(db)
        , m_id(id)
        , m_blob(blob)
    {
    }
    bool IsBlob() const override { return m_blob; }
    bool IsNull() const override { return value().isNull(); }
    QByteArray AsBytes() const override { return value().toByteArray(); }
    void setAsBytes(const QByteArray& bytes) override
    {
        // The interface returns nothing from a write, so a failed statement stops the whole test
        // program instead of letting later comparisons run on old data.
        QSqlQuery q(m_db);
        q.prepare("UPDATE cfg SET data = ? WHERE id = ?");
        q.addBindValue(bytes);
        q.addBindValue(m_id);
        if (!q.exec())
            qFatal("update failed: %s", qPrintable(q.lastError().text()));
    }

private:
    // Runs a new SELECT for each question, so IsNull and AsBytes see what the last setAsBytes
    // stored and nothing is cached in the object. The QVariant keeps SQL NULL apart from an empty
    // BLOB, which AsBytes alone would not show.
    QVariant value() const
    {
        QSqlQuery q(m_db);
        q.prepare("SELECT data FROM cfg WHERE id = ?");
        q.addBindValue(m_id);
        if (!q.exec() || !q.next())
            qFatal("select failed");
        return q.value(0);
    }
    QSqlDatabase m_db;
    int m_id;
    bool m_blob;
};

// Gives a pattern with hard edges for formats that keep pixels exactly. The colour comes from the
// position, for example pixel (2, 1) is red 80, green 60, blue 14, so swapped axes, flipped rows
// or exchanged channels show up in a comparison.
QImage testImage(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(40 * x % 256, 60 * y % 256, (x * y * 7) % 256));
    return img;
}

// Gives a gentle slope that lossy JPEG coding changes little: red grows by 8 per column and green
// by 10 per row. Pixel (5, 3) is 100, 70, 128. Widths up to 25 and heights up to 22 keep the
// channels below 256, beyond which they would wrap and make a hard edge.
QImage smoothImage(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(60 + 8 * x, 40 + 10 * y, 128));
    return img;
}

// The classic one-pixel GIF.
const QByteArray kGif = hex("47494638396101000100800000ffffff00000021f90401000000002c00000000010001000002024401003b");

// The account of another user of a shared installation.
struct Account {
    // The value -1 marks "no account". The tests look at it after otherAccountOrSkip and return
    // early when it is still there.
    uid_t uid = uid_t(-1);
    gid_t gid = gid_t(-1);
};

// Runs f in a child process under the account; exits 100 when the switch
// is refused.
pid_t startAs(const Account& a, const std::function<int()>& f)
{
    // If fork fails, the -1 is handed on and waitFor turns it into its error result. In the child,
    // f must report by its return value, since QtTest checks made there would not reach the
    // parent's results; exit codes keep just the low eight bits.
    const pid_t child = ::fork();
    if (child == 0) {
        // The order matters: groups first, then the group id, then the user id, because after
        // giving up root the process may no longer change its groups. Setting the real, effective
        // and saved ids together leaves no way back to root, so file permissions apply to f as
        // they would to that user.
        const gid_t groups[] = { a.gid };
        if (::setgroups(1, groups) != 0 || ::setresgid(a.gid, a.gid, a.gid) != 0
            || ::setresuid(a.uid, a.uid, a.uid) != 0)
            ::_exit(100);
        int rc = 101;
        try {
            // An exception must not leave this block, or the child would go on running the
            // parent's test code. It becomes exit code 102, and _exit then ends the child without
            // running the exit handlers inherited from the parent.
            rc = f();
        } catch (...) {
            rc = 102;
        }
        ::_exit(rc);
    }
    return child;
}

// The child's exit code, or minus the signal that ended it.
int waitFor(pid_t child)
{
    int status = 0;
    // -1000 stands for a failed fork or wait. It cannot be mistaken for a real outcome, as exit
    // codes run from 0 to 255 and signal numbers are far below 1000.
    if (child <= 0 || ::waitpid(child, &status, 0) != child)
        return -1000;
    // A child that returned 21 gives 21, and one ended by SIGKILL gives -9, so a single comparison
    // in the test covers both ways of ending.
    return WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? -WTERMSIG(status) : -1000;
}

// nobody in nogroup, when this process may become it; skips the test otherwise.
Account otherAccountOrSkip()
{
    if (::geteuid() != 0) {
        // The function is called directly because the QSKIP macro contains a plain return, which
        // does not compile in a function with a result. It marks the test as skipped but does not
        // leave it, so the caller has to test the returned uid and return by itself.
        QTest::qSkip("needs root to save a file as another account", __FILE__, __LINE__);
        return {};
    }
    Account a;
    const passwd* p = ::getpwnam("nobody");
    const group* g = ::getgrnam("nogroup");
    // Systems differ in what they call these accounts. Without a group "nogroup" the primary group
    // of "nobody" is taken, and 65534 is used when neither name is known.
    a.uid = p ? p->pw_uid : 65534;
    a.gid = g ? g->gr_gid : p ? p->pw_gid : 65534;
    // Being root is not enough where the right to change ids has been taken away, as in some
    // containers, so a child tries the switch and exits at once. The result is static and the
    // trial runs once for the whole program; 100 here means the switch was refused.
    static const int switched = waitFor(startAs(a, [] { return 0; }));
    if (switched != 0) {
        QTest::qSkip("this process may not switch to another account (setresuid refused)", __FILE__, __LINE__);
        return {};
    }
    return a;
}

// Writes a small container whose "v" tells which save it came from and whose padding sets the file
// size. Tests choose the padding to make a new file longer or shorter than the old one, or larger
// than a limit.
void saveSample(const QString& path, int v, int padding)
{
    TGConfigurationContainer n;
    n.currentSetInteger("v", v, true);
    n.currentSetString("pad", QString(padding, 'x'), true);
    n.saveToFile(path);
}

// The sample a file holds; -1 when it does not load.
int loadedSample(const QString& path)
{
    // Turns a failed load into -1, so samples are numbered from 1 and a comparison with the
    // expected number also proves that the file was readable.
    try {
        TGConfigurationContainer n;
        n.loadFromFile(path);
        return n.currentGetInteger("v");
    } catch (const Exception&) {
        return -1;
    }
}

} // namespace

// Holds the tests as private slots, which QtTest runs in the order they are declared. The sections
// go from bytes through files and BLOB fields to pictures; the helpers that prepare shared folders
// stand at the end.
class TestCCFStream : public QObject {
    Q_OBJECT
private slots:
    // Runs before the first test. The folder lives as long as this object and is removed with it,
    // so files left by one test are still there in the next and names must not clash.
    void initTestCase() { m_dir.reset(new QTemporaryDir); }

    // ---- bytes written

    void goldenElements_data()
    {
        // A row pairs bytes with the calls that should produce them. The test uses the bytes in
        // both directions: the tree made by the calls must save to them, and a container loaded
        // from them must equal that tree.
        QTest::addColumn<QByteArray>("bytes"); // the child "v" alone, without its name
        QTest::addColumn<std::function<void(Node&)>>("make");
        auto row = [](const char* name, const char* bytes, std::function<void(Node&)> f) {
            QTest::newRow(name) << hex(bytes) << f;
        };
        // An element starts with its type code, itself written as a small integer: 02 01 is the
        // code 1 for Boolean. The value follows; a Boolean needs no data bytes because its tag
        // alone says true (09) or false (08).
        row("true", "02 01 09", [](Node& r) { r.currentSetBoolean("v", true, true); });
        row("false", "02 01 08", [](Node& r) { r.currentSetBoolean("v", false, true); });
        // Integers take the narrowest tag that holds them: 02 with one byte, 03 with two, 04 with
        // four, low byte first. So 127 is 02 7F, while 128 no longer fits a signed byte and
        // becomes 03 80 00. The rows stand on both sides of these borders.
        row("integer 0", "02 02 02 00", [](Node& r) { r.currentSetInteger("v", 0, true); });
        row("integer 127", "02 02 02 7F", [](Node& r) { r.currentSetInteger("v", 127, true); });
        row("integer -128", "02 02 02 80", [](Node& r) { r.currentSetInteger("v", -128, true); });
        row("integer 128", "02 02 03 80 00", [](Node& r) { r.currentSetInteger("v", 128, true); });
        row("integer -129", "02 02 03 7F FF", [](Node& r) { r.currentSetInteger("v", -129, true); });
        row("integer -32768", "02 02 03 00 80", [](Node& r) { r.currentSetInteger("v", -32768, true); });
        row("integer 32768", "02 02 04 00 80 00 00", [](Node& r) { r.currentSetInteger("v", 32768, true); });
        row("integer 40000", "02 02 04 40 9C 00 00", [](Node& r) { r.currentSetInteger("v", 40000, true); });
        row("integer min", "02 02 04 00 00 00 80", [](Node& r) { r.currentSetInteger("v", INT_MIN, true); });
        // A float is stored in ten bytes: eight of mantissa with its leading 1 written out, then
        // two holding the sign and the exponent with bias 16383, low byte first. For 1.0 the
        // mantissa is 80 00 ... and the exponent 3FFF, which is 16383, so 1 times 2 to the power
        // 0.
        row("float 1.0", "02 03 05 00 00 00 00 00 00 00 80 FF 3F", [](Node& r) { r.currentSetFloat("v", 1.0, true); });
        row("float 0.0", "02 03 05 00 00 00 00 00 00 00 00 00 00", [](Node& r) { r.currentSetFloat("v", 0.0, true); });
        row("float -0.0", "02 03 05 00 00 00 00 00 00 00 00 00 80",
            [](Node& r) { r.currentSetFloat("v", -0.0, true); });
        row("float 0.1", "02 03 05 00 D0 CC CC CC CC CC CC FB 3F", [](Node& r) { r.currentSetFloat("v", 0.1, true); });
        // The top mantissa byte A0 stands for 1.25 and the last two bytes are C000, the sign bit
        // on top of 4000. That is an exponent of 1, giving -1.25 * 2 = -2.5.
        row("float -2.5", "02 03 05 00 00 00 00 00 00 00 A0 00 C0",
            [](Node& r) { r.currentSetFloat("v", -2.5, true); });
        row("float infinity", "02 03 05 00 00 00 00 00 00 00 80 FF 7F",
            [](Node& r) { r.currentSetFloat("v", std::numeric_limits<double>::infinity(), true); });
        row("float -infinity", "02 03 05 00 00 00 00 00 00 00 80 FF FF",
            [](Node& r) { r.currentSetFloat("v", -std::numeric_limits<double>::infinity(), true); });
        // The mantissa is 53 one bits followed by 11 zeros, since a double has no more digits to
        // give. The exponent 43FE is 17406, less the bias 1023.
        row("float largest", "02 03 05 00 F8 FF FF FF FF FF FF FE 43",
            [](Node& r) { r.currentSetFloat("v", std::numeric_limits<double>::max(), true); });
        // A subnormal double is written as a normal number here, as the wider exponent has room
        // for it: 3BCD is 15309, and 15309 - 16383 = -1074.
        row("float smallest subnormal", "02 03 05 00 00 00 00 00 00 00 80 CD 3B",
            [](Node& r) { r.currentSetFloat("v", std::numeric_limits<double>::denorm_min(), true); });
        // A date-time uses the same ten bytes as a float and differs in the type code 05. Here 90
        // is 1.125 and the exponent 1, so 2.25.
        row("date-time 2.25", "02 05 05 00 00 00 00 00 00 00 90 00 40",
            [](Node& r) { r.currentSetDateTime("v", 2.25, true); });
        // Empty text is written as UTF-16 with a count of 0 and not as a short text of length 0.
        // The reader takes both forms, as a row of readerAccepts shows.
        row("text empty", "02 04 12 00 00 00 00", [](Node& r) { r.currentSetString("v", "", true); });
        row("text abc", "02 04 06 03 61 62 63", [](Node& r) { r.currentSetString("v", "abc", true); });
        // Text outside ASCII goes out in UTF-16 or UTF-8, whichever is shorter, with UTF-16 on a
        // tie. "č" takes two bytes either way and becomes UTF-16, its count being in characters.
        // "ab č" would take 8 bytes in UTF-16 but 5 in UTF-8, so it becomes UTF-8, with the length
        // counted in bytes.
        row("text č", "02 04 12 01 00 00 00 0D 01",
            [](Node& r) { r.currentSetString("v", QStringLiteral("č"), true); });
        row("text ab č", "02 04 14 05 00 00 00 61 62 20 C4 8D",
            [](Node& r) { r.currentSetString("v", QStringLiteral("ab č"), true); });
        row("binary empty", "02 06 02 00", [](Node& r) { r.currentSetBinaryObject("v", QByteArray(), true); });
        // Binary data is its size, written as an integer, followed by the raw bytes. The literal
        // needs its length because of the zero byte at the start.
        row("binary 3", "02 06 02 03 00 01 FF",
            [](Node& r) { r.currentSetBinaryObject("v", QByteArray("\x00\x01\xFF", 3), true); });
        row("empty sub-container", "02 00 01 08 02 00 00", [](Node& r) { r.setContext("v", true); });
        row("unsorted sub-container", "02 00 01 09 02 00 00", [](Node& r) { r.setUnSortedContext("v", true); });
    }
    void goldenElements()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(std::function<void(Node&)>, make);
        Node r;
        make(r);
        // root: type 0, list, sorted, one child "v" (06 01 76), then the element, end
        const QByteArray expected = hex("02 00 01 08 02 01 06 01 76") + bytes + hex("00");
        // Both sides are compared as spaced hex text, so a failure message shows the bytes in the
        // same form as the rows above.
        QCOMPARE(r.saveToBytes().toHex(' '), expected.toHex(' '));
        Node back;
        back.loadFromBytes(expected);
        // Loading the hand-written bytes, not the ones just saved, tests the reader on its own; a
        // mistake made in the same way by writer and reader would not cancel out.
        QVERIFY(back.currentIsEqual(&r));
    }

    void goldenWholeStreams()
    {
        // An empty container is seven bytes: type code 0, list start 01, the sorted flag 08, a
        // count of 0 in two bytes, and the end mark 00. The unsorted one differs just in the
        // fourth byte, a fact that later tests use to flip the flag.
        QCOMPARE(Node().saveToBytes(), hex("02 00 01 08 02 00 00"));
        Node unsorted;
        unsorted.SetisUnSortedContainer(true);
        QCOMPARE(unsorted.saveToBytes(), hex("02 00 01 09 02 00 00"));
        Node n;
        n.currentSetInteger("N", 1000, true);
        QCOMPARE(n.saveToBytes(), hex("02 00 01 08 02 01 06 01 4E 02 02 03 E8 03 00"));

        // The length decides the form: 255 is the last one that fits the one-byte count of tag 06.
        // From 256 on the tag is 0C with a four-byte count, here 300 = 012C written as 2C 01 00
        // 00.
        QString text(300, 'a');
        Node t;
        t.currentSetString("t", text, true);
        QCOMPARE(t.saveToBytes(), hex("02 00 01 08 02 01 06 01 74 02 04 0C 2C 01 00 00") + text.toLatin1() + hex("00"));
        Node t255;
        t255.currentSetString("t", QString(255, 'a'), true);
        QCOMPARE(t255.saveToBytes(), hex("02 00 01 08 02 01 06 01 74 02 04 06 FF") + QByteArray(255, 'a') + hex("00"));

        // children in their order, names by the same text rule
        Node u;
        u.SetisUnSortedContainer(true);
        u.currentSetInteger("z", 1, true);
        // The "current" calls work on the node they are called on, not on the context that
        // setContext has just selected: "a" goes into "č" through the returned pointer, and the
        // next call still adds to u. The expected root count of 3 depends on this.
        u.setContext(QStringLiteral("č"), true)->currentSetBoolean("a", false, true);
        u.currentSetString("", "x", true);
        QCOMPARE(u.saveToBytes().toHex(' '),
            hex("02 00 01 09 02 03"
                "06 01 7A 02 02 02 01"
                "12 01 00 00 00 0D 01 02 00 01 08 02 01 06 01 61 02 01 08 00"
                "12 00 00 00 00 02 04 06 01 78"
                "00")
                .toHex(' '));
        // a value element on its own
        QCOMPARE(Node::CreateInteger(5)->saveToBytes(), hex("02 02 02 05"));
    }

    void extendedReadsToNearestDouble_data()
    {
        // The ten-byte form has 64 mantissa bits and a double has 53, so reading drops 11 bits and
        // has to round. The rows are chosen around the points where rounding changes direction or
        // the result leaves the range of a double.
        QTest::addColumn<QByteArray>("extended");
        QTest::addColumn<double>("value");
        QTest::newRow("1.0") << hex("00 00 00 00 00 00 00 80 FF 3F") << 1.0;
        QTest::newRow("0.1 in full extended") << hex("CD CC CC CC CC CC CC CC FB 3F") << 0.1;
        // The dropped bits are 400 in hex, exactly half of the last kept unit, and that unit is
        // even, so the value goes down to 1.0. In the next row C00 is an odd last unit plus a
        // half, so it goes up to two units above 1.0.
        QTest::newRow("tie rounds to even, down") << hex("00 04 00 00 00 00 00 80 FF 3F") << 1.0;
        QTest::newRow("tie rounds to even, up") << hex("00 0C 00 00 00 00 00 80 FF 3F") << 1.0 + 2 * DBL_EPSILON;
        QTest::newRow("above the tie") << hex("01 04 00 00 00 00 00 80 FF 3F") << 1.0 + DBL_EPSILON;
        // The 53 kept bits are all ones and the rest is exactly a half. Rounding up overflows the
        // mantissa, which must become 1.0 with the exponent raised by one, hence 2.0.
        QTest::newRow("carry into exponent") << hex("00 FC FF FF FF FF FF FF FF 3F") << 2.0;
        // The exponent 43FF is 17407, so the value is 2 to the power 1024, one step beyond what a
        // finite double can hold.
        QTest::newRow("beyond double range")
            << hex("00 00 00 00 00 00 00 80 FF 43") << std::numeric_limits<double>::infinity();
        QTest::newRow("negative beyond range")
            << hex("00 00 00 00 00 00 00 80 FF C3") << -std::numeric_limits<double>::infinity();
        QTest::newRow("far below double range") << hex("00 00 00 00 00 00 00 80 01 00") << 0.0;
        QTest::newRow("extended denormal") << hex("01 00 00 00 00 00 00 00 00 00") << 0.0;
        QTest::newRow("smallest subnormal")
            << hex("00 00 00 00 00 00 00 80 CD 3B") << std::numeric_limits<double>::denorm_min();
        // The value is 2 to the power -1075, half of the smallest subnormal; the tie goes to the
        // even neighbour, which is 0. With C0 on top in the next row it is three quarters of that
        // subnormal and rounds up to it.
        QTest::newRow("half of smallest subnormal ties to 0") << hex("00 00 00 00 00 00 00 80 CC 3B") << 0.0;
        QTest::newRow("above half of smallest subnormal")
            << hex("00 00 00 00 00 00 00 C0 CC 3B") << std::numeric_limits<double>::denorm_min();
        // The leading mantissa bit is clear here, so it must not be taken as given: 40 stands for
        // 0.5, and with an exponent of 1 the value is 0.5 * 2 = 1.0.
        QTest::newRow("unnormal 1.0") << hex("00 00 00 00 00 00 00 40 00 40") << 1.0;
        QTest::newRow("minus two") << hex("00 00 00 00 00 00 00 80 00 C0") << -2.0;
    }
    void extendedReadsToNearestDouble()
    {
        QFETCH(QByteArray, extended);
        QFETCH(double, value);
        // Guards the pointer passed below, which carries no length: a mistyped row would otherwise
        // let the conversion read beyond the array.
        QCOMPARE(extended.size(), 10);
        const double got = ExtendedToDouble(reinterpret_cast<const unsigned char*>(extended.constData()));
        // The bit patterns are compared because QCOMPARE on doubles allows a small difference. It
        // would accept 1.0 in place of 1.0 + DBL_EPSILON, the very step that these rows test.
        QCOMPARE(std::bit_cast<quint64>(got), std::bit_cast<quint64>(value));
    }

    void extendedSpecialValues()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        unsigned char b[10];
        // A NaN has the exponent 7FFF and a mantissa that is not just the leading bit; the
        // infinities of goldenElements have the same exponent with that bit alone.
        DoubleToExtended(nan, b);
        QCOMPARE(QByteArray(reinterpret_cast<char*>(b), 10), hex("00 00 00 00 00 00 00 C0 FF 7F"));
        QVERIFY(std::isnan(ExtendedToDouble(b)));
        // This NaN has just its lowest mantissa bit set besides the leading one, and dropping 11
        // bits would turn it into infinity, so it needs a test before rounding. The temporary
        // array lives until the end of the full expression, which keeps the pointer valid during
        // the call.
        QVERIFY(std::isnan(ExtendedToDouble(
            reinterpret_cast<const unsigned char*>(hex("01 00 00 00 00 00 00 80 FF 7F").constData()))));
        // every double comes back as itself
        for (double v : { 1.0 / 3.0, -1e300, 5e-324, 2.2250738585072014e-308, 2.2250738585072009e-308, 46370.37848,
                 -0.0, 123456789.125 }) {
            // The list includes the smallest normal double, 2.2250738585072014e-308, and the
            // largest subnormal just below it, where the handling of the exponent changes. The
            // comparison by bits also keeps -0.0 apart from 0.0.
            DoubleToExtended(v, b);
            QCOMPARE(std::bit_cast<quint64>(ExtendedToDouble(b)), std::bit_cast<quint64>(v));
        }
    }

    // ---- what the reader accepts

    void readerAccepts_data()
    {
        // These forms are not what goldenElements expects from the writer, but the reader has to
        // take them. They show that a value may use any of several tags as long as the tag suits
        // its type.
        QTest::addColumn<QByteArray>("element"); // the child "v" of a sorted root
        QTest::addColumn<QString>("text"); // asString of v
        // The expected text has a decimal comma, as asString gives it.
        QTest::newRow("float as vaDouble") << hex("02 03 15 00 00 00 00 00 00 F8 3F") << "1,5";
        QTest::newRow("float as vaInt64") << hex("02 03 13 FE FF FF FF FF FF FF FF") << "-2";
        QTest::newRow("float as vaInt16") << hex("02 03 03 E8 03") << "1000";
        QTest::newRow("float as vaInt8") << hex("02 03 02 FF") << "-1";
        // A date-time may be a whole number of days: B522 is 46370, counted from 30 December 1899,
        // which is 14 December 2026. With no fraction there is no time of day in the text.
        QTest::newRow("date-time as vaInt32") << hex("02 05 04 22 B5 00 00") << "14.12.2026";
        QTest::newRow("integer as vaInt32 though small") << hex("02 02 04 05 00 00 00") << "5";
        // Tags 06 and 0C hold one byte per character in code page 1250, so E8 must become "č" and
        // not the "è" of Latin-1.
        QTest::newRow("text in code page 1250") << hex("02 04 06 04 E8 9A 9D 8A") << "čšťŠ";
        QTest::newRow("long text in code page 1250") << hex("02 04 0C 02 00 00 00 9E 41") << "žA";
        // The length 2 counts bytes here, both of them belonging to one character. In the UTF-16
        // row below the same 2 counts characters, so four bytes follow.
        QTest::newRow("UTF-8 text") << hex("02 04 14 02 00 00 00 C5 BE") << "ž";
        QTest::newRow("UTF-16 text") << hex("02 04 12 02 00 00 00 61 00 7E 01") << "až";
        QTest::newRow("vaString of length 0") << hex("02 04 06 00") << "";
        // The type code is 0102 as a two-byte integer, and its low byte 02 makes the element an
        // integer. The high byte is ignored, not refused.
        QTest::newRow("type code with high bits") << hex("03 02 01 02 07") << "7";
        // The size FF is -1. It reads as an empty block and the next byte is already the end mark;
        // a negative length of UTF-8 text, in contrast, is refused by readerRefuses.
        QTest::newRow("negative binary size reads no bytes") << hex("02 06 02 FF") << "<bin 0>";
        QTest::newRow("binary size as vaInt16") << hex("02 06 03 02 00 41 42") << "<bin 2>";
    }
    void readerAccepts()
    {
        QFETCH(QByteArray, element);
        QFETCH(QString, text);
        Node r;
        r.loadFromBytes(hex("02 00 01 08 02 01 06 01 76") + element + hex("00"));
        Node* v = r.currentFindElement("v");
        QVERIFY(v);
        // Binary elements are compared by size, written in the form "<bin n>", so one column of
        // expected texts serves for all the rows.
        if (text.startsWith("<bin"))
            QCOMPARE(QStringLiteral("<bin %1>").arg(v->binaryObjectSize()), text);
        else
            QCOMPARE(v->asString(), text);
    }

    void readerRefuses_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("message");
        // Three groups of refusal are told apart by class and message: a tag that does not suit
        // its place, a structure that is not a container tree, and a stream that ends too soon. A
        // changed order of checks in the reader can move a row from one group to another.
        const QString invalid = QStringLiteral("Invalid property value");
        const QString format
            = QStringLiteral("Chyba čtení - Na akt. pozici není požadovaný prvek. Data nejsou platného "
                             "formátu, nebo jsou poškozena!");
        const QString readError = QStringLiteral("Stream read error");
        auto row = [](const char* name, const char* bytes, const QString& cls, const QString& msg) {
            QTest::newRow(name) << hex(bytes) << cls << msg;
        };
        row("Boolean written as integer 1", "02 00 01 08 02 01 06 01 76 02 01 02 01 00", "EReadError", invalid);
        row("integer written as text", "02 00 01 08 02 01 06 01 76 02 02 06 01 31 00", "EReadError", invalid);
        row("float written as text", "02 00 01 08 02 01 06 01 76 02 03 06 01 31 00", "EReadError", invalid);
        row("text written as integer", "02 00 01 08 02 01 06 01 76 02 04 02 01 00", "EReadError", invalid);
        row("name written as integer", "02 00 01 08 02 01 02 01 02 02 02 01 00", "EReadError", invalid);
        row("no vaList", "02 00 00 08 02 00 00", "EReadError", invalid);
        row("unsorted flag as integer", "02 00 01 02 01 02 00 00", "EReadError", invalid);
        row("count as Boolean", "02 00 01 08 09 00", "EReadError", invalid);
        // The float rows of readerAccepts allow this eight-byte integer tag, but a child count
        // does not, even when the number is 0.
        row("count as vaInt64", "02 00 01 08 13 00 00 00 00 00 00 00 00 00", "EReadError", invalid);
        row("no vaNull after children", "02 00 01 08 02 00 01", "EReadError", invalid);
        // The count rules and the children do not: after 0 children the reader expects the end
        // mark 00 and meets 06, the start of a name.
        row("more children than counted", "02 00 01 08 02 00 06 01 76 02 02 02 01 00", "EReadError", invalid);
        row("type code as Boolean", "09 01 08 02 00 00", "EReadError", invalid);
        row("root is not a container", "02 02 02 05", "TGContainerException", format);
        row("child type code 7", "02 00 01 08 02 01 06 01 76 02 07 00", "TGContainerException", format);
        // The code is 00FF as a two-byte integer, so even its low byte matches no element type.
        row("child type code 255", "02 00 01 08 02 01 06 01 76 03 FF 00 00", "TGContainerException", format);
        // The names are "x" and "X". They are equal because case is ignored, and a sorted
        // container holds a name once.
        row("duplicate names in sorted", "02 00 01 08 02 02 06 01 78 02 02 02 01 06 01 58 02 02 02 02 00", "EListError",
            "String list does not allow duplicates");
        row("empty stream", "", "EReadError", readError);
        // The size claims 2147483647 bytes with hardly any left. The expected result is an
        // ordinary read error, not a failed attempt to get that much memory.
        row("binary larger than the stream", "02 00 01 08 02 01 06 01 76 02 06 04 FF FF FF 7F 00 00", "EReadError",
            readError);
        row("text longer than the stream", "02 00 01 08 02 01 06 01 76 02 04 0C FF FF FF 7F 41 00", "EReadError",
            readError);
        // The count is in two-byte characters, so 7FFFFFFF means 4294967294 bytes, more than a
        // signed 32-bit number holds. The size has to be worked out in a wider type, or the check
        // against the stream would compare a wrong number.
        row("UTF-16 count beyond the stream", "02 00 01 08 02 01 06 01 76 02 04 12 FF FF FF 7F 41 00", "EReadError",
            readError);
        row("UTF-8 length negative", "02 00 01 08 02 01 06 01 76 02 04 14 FF FF FF FF 00", "EReadError", readError);
        // One child is present and the count promises over two thousand million. Reserving room by
        // the count would fail before the missing second child is noticed.
        row("huge child count", "02 00 01 08 04 FF FF FF 7F 06 01 76 02 02 02 01", "EReadError", readError);
    }
    void readerRefuses()
    {
        QFETCH(QByteArray, stream);
        QFETCH(QString, className);
        QFETCH(QString, message);
        // Two equal trees are built: one receives the bad stream, the other stays as the record of
        // how it was. The tree is not empty, so a load that cleared the receiver before reading
        // would be noticed.
        auto r = richTree();
        auto before = richTree();
        const Failure f = failureOf([&] { r->loadFromBytes(stream); });
        QCOMPARE(f.className, className);
        QCOMPARE(f.message, message);
        QVERIFY(r->currentIsEqual(before.get()));
    }

    void deepNestingIsRefusedNotFatal()
    {
        // 5000 nested containers: damaged data, must not exhaust the stack
        QByteArray s;
        // A level is nine bytes that open a container with the one child "c". The loop below adds
        // an end mark for each level, so the stream is complete and well formed, and its depth is
        // the one thing to refuse.
        const int depth = 5000;
        for (int i = 0; i < depth; ++i)
            s += hex("02 00 01 08 02 01 06 01 63");
        s += hex("02 00 01 08 02 00 00");
        for (int i = 0; i < depth; ++i)
            s += hex("00");
        Node r;
        const Failure f = failureOf([&] { r.loadFromBytes(s); });
        QCOMPARE(f.className, QStringLiteral("TGContainerException"));
        QCOMPARE(r.currentGetCountOfElements(), 0);
        // a realistic depth loads
        QByteArray ok;
        for (int i = 0; i < 50; ++i)
            ok += hex("02 00 01 08 02 01 06 01 63");
        ok += hex("02 00 01 08 02 00 00") + QByteArray(50, '\0');
        // 50 levels must pass and 5000 must not, so a changed depth limit has to stay between
        // them. The same container is used after the failed load, which shows that it is still
        // usable.
        r.loadFromBytes(ok);
        // Passing false means that nothing is created, so a result that is not null proves that
        // the five levels came from the stream.
        QVERIFY(r.setContext("c/c/c/c/c", false));
    }

    void sortedReSortsUnsortedKeeps()
    {
        // The children come as "Beta" and then "alpha". Their order ignores case: by plain byte
        // values "B" (42) would come before "a" (61), but the sorted container must give "alpha"
        // first.
        const QByteArray sorted
            = hex("02 00 01 08 02 02 06 04 42 65 74 61 02 02 02 01 06 05 61 6C 70 68 61 02 02 02 02 00");
        QByteArray unsorted = sorted;
        // The byte at index 3 is the sorted flag of the root; 09 makes the same children an
        // unsorted container.
        unsorted[3] = char(0x09);
        Node a;
        a.loadFromBytes(sorted);
        QCOMPARE(childNames(a), (QStringList { "alpha", "Beta" }));
        QVERIFY(!a.isUnSortedContainer());
        Node b;
        b.loadFromBytes(unsorted);
        QCOMPARE(childNames(b), (QStringList { "Beta", "alpha" }));
        QVERIFY(b.isUnSortedContainer());
        // the sortedness is the stream's, whatever the receiver was
        b.loadFromBytes(sorted);
        QVERIFY(!b.isUnSortedContainer());
    }

    void equalNamesOnlyUnsorted()
    {
        const QByteArray sorted = hex("02 00 01 08 02 02 06 01 78 02 02 02 01 06 01 58 02 02 02 02 00");
        QByteArray unsorted = sorted;
        unsorted[3] = char(0x09);
        Node s;
        const Failure f = failureOf([&] { s.loadFromBytes(sorted); });
        QCOMPARE(f.className, QStringLiteral("EListError"));
        QCOMPARE(f.message, QStringLiteral("String list does not allow duplicates"));
        Node u;
        u.loadFromBytes(unsorted);
        QCOMPARE(childNames(u), (QStringList { "x", "X" }));
        // The lookup ignores case as well, so asking for "X" meets "x" first and gives its value
        // 1; the element really called "X" holds 2.
        QCOMPARE(u.currentGetInteger("X"), 1); // the first one found
        // such a container cannot become sorted: its stream could not be read again
        const Failure g = failureOf([&] { u.SetisUnSortedContainer(false); });
        QCOMPARE(g.className, QStringLiteral("EListError"));
        QCOMPARE(g.message, QStringLiteral("String list does not allow duplicates"));
        // The refused change must leave the flag and the order untouched, which the saved bytes
        // below confirm.
        QVERIFY(u.isUnSortedContainer());
        QCOMPARE(childNames(u), (QStringList { "x", "X" }));
        // and it writes back as it was read
        QCOMPARE(u.saveToBytes(), unsorted);
    }

    void streamCutAtEveryLength()
    {
        auto tree = richTree();
        const QByteArray full = tree->saveToBytes();
        // Makes sure that the loop below covers a stream of real size, with the long text in it.
        // If richTree shrank, the test would still pass but try far fewer cuts.
        QVERIFY(full.size() > 400);
        for (int len = 0; len < full.size(); ++len) {
            Node r;
            // The receiver has content and a selected inner context before the load. Comparing the
            // context pointer afterwards shows more than equal content: the old nodes themselves
            // have survived, and pointers held by callers remain valid.
            Node* ctx = r.setUnSortedContext("old/inner", true);
            ctx->currentSetString("keep", "me", true);
            auto before = r.clone();
            QBuffer buffer;
            buffer.setData(QByteArray("head") + full.left(len));
            buffer.open(QIODevice::ReadOnly);
            // The load begins at 4, behind some foreign bytes, so that going back to the starting
            // position can be told from going back to the beginning of the stream.
            buffer.seek(4);
            const Failure f = failureOf([&] { r.loadFromStream(&buffer); });
            QCOMPARE(f.className, QStringLiteral("EReadError"));
            QCOMPARE(f.message, QStringLiteral("Stream read error"));
            QVERIFY2(r.currentIsEqual(before.get()), qPrintable(QString::number(len)));
            QCOMPARE(r.currentContext(), ctx);
            QCOMPARE(buffer.pos(), 4);
        }
        Node r;
        r.loadFromBytes(full);
        QVERIFY(r.currentIsEqual(tree.get()));
    }

    void streamPositionAfterLoad()
    {
        auto tree = richTree();
        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        buffer.write("lead");
        tree->saveToStream(&buffer); // at the current position, not repositioned
        const qint64 end = buffer.pos();
        // The first four bytes belong to "lead", so saving has to append at the current position
        // without rewinding. The container stores no total length, so the reader finds its end
        // from the counts and end marks.
        QCOMPARE(end, 4 + tree->saveToBytes().size());
        buffer.write("TAIL");
        Node second;
        second.currentSetInteger("n", 2, true);
        second.saveToStream(&buffer);
        buffer.seek(4);
        Node r;
        // The load must stop right behind the end mark. Reading ahead would leave the position too
        // far along and spoil "TAIL" and the second container.
        r.loadFromStream(&buffer);
        QCOMPARE(buffer.pos(), end);
        QCOMPARE(buffer.read(4), QByteArray("TAIL"));
        Node r2;
        r2.loadFromStream(&buffer);
        QCOMPARE(r2.currentGetInteger("n"), 2);
        QVERIFY(buffer.atEnd());
        QVERIFY(r.currentIsEqual(tree.get()));
    }

    void sequentialStream()
    {
        // a pipe-like stream is read without reading past the container
        auto tree = richTree();
        const QByteArray bytes = tree->saveToBytes() + "NEXT";
        int fds[2];
        QVERIFY(::pipe(fds) == 0);
        // Everything is written before anybody reads. This works because the stream is small
        // enough for the pipe's buffer; a much larger tree would make this write wait for a reader
        // that is in the same thread.
        QCOMPARE(::write(fds[1], bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
        ::close(fds[1]);
        QFile pipe;
        // The file object takes over the reading end and closes it. The writing end is already
        // closed, without which readAll below would wait for more data instead of ending.
        QVERIFY(pipe.open(fds[0], QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
        QVERIFY(pipe.isSequential());
        Node r;
        // A pipe cannot be rewound, so neither the way the load finds its end nor its reading in
        // blocks may depend on seeking.
        r.loadFromStream(&pipe);
        QVERIFY(r.currentIsEqual(tree.get()));
        QCOMPARE(pipe.readAll(), QByteArray("NEXT"));
    }

    void loadReplacesAndContextsFallBack()
    {
        Node parent;
        Node* r = parent.setContext("R/A/B", true);
        r = parent.currentFindElement("R");
        // The parent's context now points at B, deep inside R. The load below replaces the content
        // of R, so B disappears and that pointer must not be kept.
        parent.setContext("R/A/B", false);
        // The stream holds an "A" without children. Both the loaded node and its parent therefore
        // have to fall back to themselves as context, and "A/B" can no longer be found.
        r->loadFromBytes(hex("02 00 01 08 02 01 06 01 41 02 00 01 08 02 00 00 00"));
        QCOMPARE(r->currentContext(), r);
        QCOMPARE(parent.currentContext(), &parent);
        QVERIFY(r->setContext("A", false));
        QVERIFY_THROWS_EXCEPTION(TGContainerException, r->setContext("A/B", false));

        // a value element loads a value of its own type
        auto v = Node::CreateInteger(1);
        v->loadFromBytes(hex("02 02 03 E8 03"));
        QCOMPARE(v->asInteger(), 1000);
        // A single value does not change its type by loading: text offered to an integer is
        // refused, and 1000 from the load before stays.
        const Failure f = failureOf([&] { v->loadFromBytes(hex("02 04 06 01 41")); });
        QCOMPARE(f.className, QStringLiteral("TGContainerException"));
        QCOMPARE(v->asInteger(), 1000);
    }

    void bytesRoundTrip()
    {
        auto tree = richTree();
        QByteArray bytes;
        tree->saveToBytes(bytes);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        tree->saveToStream(&buffer);
        // The two ways of saving have to give the same bytes, so BLOB, file and stream contents
        // can be exchanged.
        QCOMPARE(bytes, buffer.data());
        Node back;
        back.loadFromBytes(bytes);
        QVERIFY(back.currentIsEqual(tree.get()));
        QCOMPARE(back.saveToBytes(), bytes);
        QCOMPARE(back.currentGetString("czech"), QStringLiteral("Žluťoučký kůň"));
        // The path is written in lower case while the tree has "Nastavení/Okno", so the lookup has
        // to ignore case in text with accents too.
        QVERIFY(back.setContext("nastavení/okno", false)->isUnSortedContainer());
    }

    void textsOfEveryKindRoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("tag");
        // The tag follows from length and content. Up to 255 ASCII characters take vaString and
        // more take vaLString; other text takes UTF-8 when that is shorter and UTF-16 when not.
        // "čřž" is six bytes either way and becomes UTF-16.
        QTest::newRow("ascii") << "plain" << int(vaString);
        QTest::newRow("ascii 256") << QString(256, 'q') << int(vaLString);
        QTest::newRow("czech mostly ascii") << "Dobrý den" << int(vaUTF8String);
        QTest::newRow("czech mostly accents") << "čřž" << int(vaWString);
        QTest::newRow("cjk") << "漢字" << int(vaWString);
        // The emoji is two UTF-16 units, so with "a" the text takes 6 bytes in UTF-16 and 5 in
        // UTF-8. Alone it takes 4 in both, and the tie goes to UTF-16.
        QTest::newRow("emoji pair") << QString::fromUtf8("a\xF0\x9F\x98\x80") << int(vaUTF8String);
        QTest::newRow("emoji alone") << QString::fromUtf8("\xF0\x9F\x98\x80") << int(vaWString);
        // Half of a surrogate pair has no valid UTF-8 form and would come back as another
        // character. So this text must go out as UTF-16 although eight of its nine characters are
        // ASCII.
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + "abcdefgh" << int(vaWString);
        QTest::newRow("control characters") << QString::fromLatin1("\x01\r\n\x7F", 4) << int(vaString);
        QTest::newRow("nul") << QString(QChar(0)) << int(vaString);
    }
    void textsOfEveryKindRoundTrip()
    {
        QFETCH(QString, text);
        QFETCH(int, tag);
        Node r;
        r.currentSetString("t", text, true);
        const QByteArray bytes = r.saveToBytes();
        // The root head takes bytes 0 to 5, the name 6 to 8 and the type code 9 and 10, so the
        // text's tag is at 11. A longer name in this test would move it.
        QCOMPARE(int(quint8(bytes.at(11))), tag); // after the root head, the name "t" and the type code
        Node back;
        back.loadFromBytes(bytes);
        QCOMPARE(back.currentGetString("t"), text);
    }

    // ---- files

    void fileRoundTripKeepsMode()
    {
        const QString path = m_dir->filePath("settings.ccf");
        auto tree = richTree();
        tree->saveToFile(path);
        // The mode is set after the first save and differs from a common default, so the second
        // save has to carry it over from the existing file.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
        tree->currentSetInteger("i", 7, false);
        tree->saveToFile(path);
        struct stat st { };
        QVERIFY(::stat(QFile::encodeName(path).constData(), &st) == 0);
        QCOMPARE(int(st.st_mode & 0777), 0640);
        Node back;
        back.loadFromFile(path);
        QVERIFY(back.currentIsEqual(tree.get()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), tree->saveToBytes());
        QCOMPARE(m_dir->path().isEmpty(), false);
        // The listing covers the whole shared folder, so this test has to run before others that
        // leave files there. It is the first file test for that reason.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList { "settings.ccf" }); // no temporary left
    }

    void fileKeepsOwnerAndGroup()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to give the file to another account");
        const QString path = m_dir->filePath("shared.ccf");
        Node n;
        n.currentSetInteger("v", 1, true);
        n.saveToFile(path);
        const QByteArray native = QFile::encodeName(path);
        // The file is given away after the first save. The second one runs as root, which may set
        // the owner of the new file, so both owner and group must come back as 65534.
        QVERIFY(::chown(native.constData(), 65534, 65534) == 0);
        QVERIFY(::chmod(native.constData(), 0660) == 0);
        n.currentSetInteger("v", 2, false);
        n.saveToFile(path);
        struct stat st { };
        QVERIFY(::stat(native.constData(), &st) == 0);
        QCOMPARE(int(st.st_uid), 65534);
        QCOMPARE(int(st.st_gid), 65534);
        QCOMPARE(int(st.st_mode & 07777), 0660);
        Node back;
        back.loadFromFile(path);
        QCOMPARE(back.currentGetInteger("v"), 2);
    }

    // Another account saving a shared file cannot give it back to its owner:
    // the file is still replaced (a new inode, now the saver's), keeping its
    // mode and group; only a folder that refuses new files gets it written in
    // place, owner and inode unchanged.
    void fileOfAnotherOwnerReplaced()
    {
        const Account other = otherAccountOrSkip();
        if (other.uid == uid_t(-1))
            return;
        const QString folder = m_dir->filePath("open");
        QVERIFY(QDir().mkpath(folder));
        // Set apart from mkpath because the process's umask would otherwise take away the write
        // permission that the other account needs to make a new file here.
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0777) == 0);
        const QString path = folder + "/rootfile.ccf";
        saveSample(path, 1, 10);
        const QByteArray native = QFile::encodeName(path);
        QVERIFY(::chmod(native.constData(), 0666) == 0);
        struct stat before { };
        QVERIFY(::stat(native.constData(), &before) == 0);
        // Besides making its own folder, this call opens the top temporary folder to other
        // accounts. It therefore has to come before the child starts, or the child might not reach
        // either path.
        const QString closedPath = closedFolderFile();

        // The child saves both files with 2 in place of 1. Any exception would end it with 102, so
        // a code of 0 means that both saves returned normally.
        const int rc = waitFor(startAs(other, [&] {
            saveSample(path, 2, 10);
            saveSample(closedPath, 2, 10);
            return 0;
        }));
        QCOMPARE(rc, 0);
        struct stat after { };
        QVERIFY(::stat(native.constData(), &after) == 0);
        // The old file exists until the rename, so a new file cannot have got its inode number: a
        // different number means replaced, the same one means written in place.
        QVERIFY(after.st_ino != before.st_ino);
        QCOMPARE(after.st_uid, other.uid);
        QCOMPARE(int(after.st_mode & 07777), 0666);
        QCOMPARE(loadedSample(path), 2);
        QVERIFY(::stat(QFile::encodeName(closedPath).constData(), &after) == 0);
        QCOMPARE(int(after.st_uid), 0);
        QCOMPARE(loadedSample(closedPath), 2);
        // Hidden files are listed too, because a temporary file left behind could have a name that
        // begins with a dot.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList { "rootfile.ccf" });
    }

    // A folder of a group, a file of root's that the group may write; a member
    // saves it over and over while another program loads it.
    void sharedFileLoadsWhileSaved()
    {
        const Account other = otherAccountOrSkip();
        if (other.uid == uid_t(-1))
            return;
        const QString path = sharedFile(other);
        const QByteArray native = QFile::encodeName(path);
        const pid_t child = startAs(other, [&] {
            // Sizes alternate between about 5000 and a few bytes, so a file seen half written, or
            // a short one with the rest of a long one, would be likely to fail in the loads below.
            // The last number, 200, is even and is checked at the end.
            for (int i = 1; i <= 200; ++i)
                saveSample(path, i, i % 2 ? 5000 : 3);
            return 0;
        });
        int loads = 0, failures = 0, status = 0;
        QString firstFailure;
        pid_t done = 0;
        // WNOHANG returns 0 while the child is running, so the parent loads as often as it can
        // during the saves. The loop ends with the child's pid, or with -1 if waiting fails, which
        // the comparison after it catches.
        while ((done = ::waitpid(child, &status, WNOHANG)) == 0) {
            ++loads;
            const Failure f = failureOf([&] { TGConfigurationContainer().loadFromFile(path); });
            // The counter goes up for failed loads alone, and the message is kept just when it was
            // 0 before, so the report shows the first failure together with the totals.
            if (f.className != QLatin1String("none") && failures++ == 0)
                firstFailure = f.message;
        }
        QCOMPARE(done, child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        QVERIFY2(failures == 0, qPrintable(QStringLiteral("%1 of %2 loads failed: %3").arg(failures).arg(loads).arg(firstFailure)));
        QCOMPARE(loadedSample(path), 200);
        struct stat st { };
        QVERIFY(::stat(native.constData(), &st) == 0);
        // Each save makes a new file that belongs to the saver, while group and mode are carried
        // over. The group is what lets the other members go on writing.
        QCOMPARE(st.st_uid, other.uid); // the last saver owns it now
        QCOMPARE(st.st_gid, other.gid);
        QCOMPARE(int(st.st_mode & 07777), 0664);
        QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden), QStringList { "shared.ccf" });
    }

    void sizeLimitKeepsOldFile_data()
    {
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("folder takes a new file") << false;
        QTest::newRow("folder refuses new files") << true;
    }
    void sizeLimitKeepsOldFile()
    {
        QFETCH(bool, inPlace);
        const Account other = otherAccountOrSkip();
        if (other.uid == uid_t(-1))
            return;
        // The two rows lead to different ways of saving: the group's folder allows a temporary
        // file and a rename, the closed one forces writing into the existing file. Both must leave
        // the old content when there is no room.
        const QString path = inPlace ? closedFolderFile() : sharedFile(other);
        const qint64 oldSize = QFileInfo(path).size();
        const int rc = waitFor(startAs(other, [&] {
            // beyond the limit a write fails instead of ending the process
            ::signal(SIGXFSZ, SIG_IGN);
            // The old sample is far below 4096 bytes and the new one far above. The limit is set
            // in the child, so the parent's own files are not affected.
            const struct rlimit limit { 4096, 4096 };
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return 20;
            const Failure f = failureOf([&] { saveSample(path, 2, 20000); });
            if (f.className != QLatin1String("EWriteError"))
                return 21;
            // The codes 20, 21 and 22 tell the parent which step went wrong: setting the limit,
            // the class of the exception, or the start of its message. The path is part of the
            // expected text.
            if (!f.message.startsWith(
                    QStringLiteral("Chyba při ukládání konfiguračního kontejneru do souboru: \"%1\" !\r").arg(path)))
                return 22;
            return 0;
        }));
        QCOMPARE(rc, 0);
        QCOMPARE(loadedSample(path), 1);
        // The size is compared as well as the sample, because a load stops at the end mark and
        // would not notice extra bytes behind it.
        QCOMPARE(QFileInfo(path).size(), oldSize);
        QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden),
            QStringList { QFileInfo(path).fileName() });
    }

    // A save stopped dead leaves a file that loads: the old one before the
    // rename; written in place, the new bytes with the old file's tail
    // after them, which a load never reaches.
    void killedSaveLeavesLoadableFile_data()
    {
        // The point is the text that the replacing code passes to its hook on reaching that stage.
        // A renamed stage would no longer match, the child would finish with 0 and the test would
        // fail at the exit code.
        QTest::addColumn<bool>("inPlace");
        QTest::addColumn<QString>("point");
        QTest::addColumn<int>("loaded");
        QTest::newRow("before the rename") << false << "temporary written" << 1;
        QTest::newRow("in place, before the cut") << true << "written in place" << 2;
    }
    void killedSaveLeavesLoadableFile()
    {
        QFETCH(bool, inPlace);
        QFETCH(QString, point);
        QFETCH(int, loaded);
        const Account other = otherAccountOrSkip();
        if (other.uid == uid_t(-1))
            return;
        const QString path = inPlace ? closedFolderFile() : sharedFile(other);
        const QByteArray stopAt = point.toLatin1();
        const int rc = waitFor(startAs(other, [&] {
            // The hook is set in the child's copy of the program alone, so the parent's later save
            // runs without it. SIGKILL cannot be caught, so no destructor or handler gets to tidy
            // up, just as in a sudden stop.
            SetReplaceFileSeam([&](const char* reached) {
                if (stopAt == reached)
                    ::raise(SIGKILL);
            });
            // The padding is 3 while the old sample has 10, so the new content is 7 bytes shorter.
            // Stopped before the cut, the file written in place still has 7 old bytes behind the
            // new end mark.
            saveSample(path, 2, 3);
            return 0;
        }));
        QCOMPARE(rc, -SIGKILL);
        QCOMPARE(loadedSample(path), loaded);
        // and the next save is whole again
        saveSample(path, 3, 3);
        // Whatever the killed save left in the folder must not hinder this one, which the parent
        // makes under its own account.
        QCOMPARE(loadedSample(path), 3);
    }

    void symbolicLinkFollowed_data()
    {
        QTest::addColumn<bool>("targetExists");
        QTest::newRow("link to a file") << true;
        QTest::newRow("link to a file not made yet") << false;
    }
    void symbolicLinkFollowed()
    {
        QFETCH(bool, targetExists);
        // The rows use separate folders, because the first leaves a file behind that the second
        // must not find.
        const QString name = targetExists ? QStringLiteral("a") : QStringLiteral("b");
        const QString real = m_dir->filePath("real-" + name);
        const QString links = m_dir->filePath("links-" + name);
        QVERIFY(QDir().mkpath(real) && QDir().mkpath(links));
        const QString target = real + "/settings.ccf";
        if (targetExists) {
            saveSample(target, 1, 10);
            QVERIFY(::chmod(QFile::encodeName(target).constData(), 0640) == 0);
        }
        const QString link = links + "/link.ccf";
        // The link holds a relative path, which counts from the folder of the link and not from
        // the current directory. Resolving it wrongly would miss the target, in the second row
        // without an old file to show where it should be.
        QVERIFY(::symlink(QByteArray("../real-" + name.toLatin1() + "/settings.ccf").constData(),
                    QFile::encodeName(link).constData()) == 0);
        saveSample(link, 2, 10);
        // A plain rename over the given name would replace the link itself with a file; the target
        // would then keep its old content or not exist.
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(loadedSample(target), 2);
        QCOMPARE(loadedSample(link), 2);
        if (targetExists) {
            struct stat st { };
            QVERIFY(::stat(QFile::encodeName(target).constData(), &st) == 0);
            QCOMPARE(int(st.st_mode & 07777), 0640);
        }
        // The temporary file belongs beside the target, so both folders are checked for leftovers.
        // The System filter in the second listing includes links whose target is missing.
        QCOMPARE(QDir(real).entryList(QDir::Files | QDir::Hidden), QStringList { "settings.ccf" });
        QCOMPARE(QDir(links).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList { "link.ccf" });
    }

    void fileFailures()
    {
        const QString missing = m_dir->filePath("nothere.ccf");
        Node r;
        r.currentSetInteger("keep", 1, true);
        const Failure open = failureOf([&] { r.loadFromFile(missing); });
        QCOMPARE(open.className, QStringLiteral("EFOpenError"));
        // The message is built from two parts: the container's own prefix, then after a carriage
        // return the text of the failure below it. Both have the file name, and one arg call fills
        // in both places marked %1.
        QCOMPARE(open.message,
            QStringLiteral("Chyba při načítání konfiguračního kontejneru ze souboru: \"%1\" !\r"
                           "Cannot open file \"%1\". No such file or directory")
                .arg(missing));
        const QString noFolder = m_dir->filePath("no/such/folder.ccf");
        const Failure create = failureOf([&] { r.saveToFile(noFolder); });
        QCOMPARE(create.className, QStringLiteral("EFCreateError"));
        // Only the beginning is compared, as the system's own reason follows it; the whole message
        // is printed if the test fails.
        QVERIFY2(create.message.startsWith(QStringLiteral("Chyba při ukládání konfiguračního kontejneru do souboru: "
                                                          "\"%1\" !\rCannot create file \"%1\". ")
                                               .arg(noFolder)),
            qPrintable(create.message));

        // a cut file: the load prefix, a carriage return, "Stream read error"
        const QString cut = m_dir->filePath("cut.ccf");
        {
            QFile f(cut);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // 40 bytes end somewhere inside the tree, so the file opens normally and the failure
            // comes from reading.
            f.write(richTree()->saveToBytes().left(40));
        }
        const Failure read = failureOf([&] { r.loadFromFile(cut); });
        QCOMPARE(read.className, QStringLiteral("EReadError"));
        QCOMPARE(read.message,
            QStringLiteral("Chyba při načítání konfiguračního kontejneru ze souboru: \"%1\" !\rStream read error")
                .arg(cut));
        // The same container went through a failed open, a failed save and a failed read, and
        // still has its value.
        QCOMPARE(r.currentGetInteger("keep"), 1);
        // a relative name is reported as given, the full name inside
        const Failure rel = failureOf([&] { r.loadFromFile("relative-missing.ccf"); });
        QCOMPARE(rel.message,
            QStringLiteral("Chyba při načítání konfiguračního kontejneru ze souboru: "
                           "\"relative-missing.ccf\" !\rCannot open file \"%1\". No such file or "
                           "directory")
                .arg(QDir::current().absoluteFilePath("relative-missing.ccf")));
    }

    void failedReplacementKeepsOldFile()
    {
        const QString path = m_dir->filePath("old.ccf");
        Node n;
        n.currentSetString("v", "old", true);
        n.saveToFile(path);
        const Failure f = failureOf([&] {
            // The writing function throws after some bytes are out. The exception has to pass
            // through ReplaceFile with its class unchanged, and the half-written content must not
            // take the place of the old file.
            ReplaceFile(path, [](QIODevice& out) {
                out.write("partial");
                throw EWriteError(QStringLiteral("Stream write error"));
            });
        });
        QCOMPARE(f.className, QStringLiteral("EWriteError"));
        Node back;
        back.loadFromFile(path);
        QCOMPARE(back.currentGetString("v"), QStringLiteral("old"));
        // Earlier tests have left other files in the folder, so the listing is limited to names
        // that begin with the one used here.
        QCOMPARE(QDir(m_dir->path()).entryList({ "old.ccf*" }, QDir::Files | QDir::Hidden), QStringList { "old.ccf" });
    }

    // ---- BLOB fields

    void blobFields()
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "ccfblob");
        db.setDatabaseName(":memory:");
        QVERIFY(db.open());
        {
            QSqlQuery q(db);
            QVERIFY(q.exec("CREATE TABLE cfg (id INTEGER PRIMARY KEY, data BLOB)"));
            // Row 1 is NULL, row 2 an empty BLOB, row 3 receives the saved tree, and row 4 holds
            // two bytes that are not a container.
            QVERIFY(q.exec("INSERT INTO cfg VALUES (1, NULL), (2, x''), (3, NULL), (4, x'0102')"));
        }
        {
            // The inner block ends the life of the field objects, which hold copies of the
            // connection, before it is closed and removed below. The last field reads row 1 but
            // says that it is no BLOB.
            SqliteBlob nullField(db, 1), emptyField(db, 2), field(db, 3), damaged(db, 4), notBlob(db, 1, false);
            auto tree = richTree();
            tree->storeToBlobField(&field);
            QCOMPARE(field.AsBytes(), tree->saveToBytes());
            Node back;
            back.loadFromBlobField(&field);
            QVERIFY(back.currentIsEqual(tree.get()));
            QVERIFY(tree->currentIsEqualWithBLOB(&field));
            tree->currentSetInteger("i", 0, false);
            QVERIFY(!tree->currentIsEqualWithBLOB(&field));

            // null and empty fields load as an empty container, keeping sortedness
            for (SqliteBlob* empty : { &nullField, &emptyField }) {
                Node u;
                // The receiver is unsorted and has a selected sub-context, so three effects can be
                // seen: the children go, the flag stays because there is no stream to give
                // another, and the context returns to the node.
                u.SetisUnSortedContainer(true);
                u.currentSetInteger("x", 1, true);
                u.setContext("sub", true);
                u.loadFromBlobField(empty);
                QCOMPARE(u.currentGetCountOfElements(), 0);
                QVERIFY(u.isUnSortedContainer());
                QCOMPARE(u.currentContext(), &u);
                QVERIFY(Node().currentIsEqualWithBLOB(empty));
                QVERIFY(!richTree()->currentIsEqualWithBLOB(empty));
            }
            // The comparison answers false for damaged data, for a field that is no BLOB and for a
            // null pointer, where loading and storing would throw.
            QVERIFY(!Node().currentIsEqualWithBLOB(&damaged));
            QVERIFY(!Node().currentIsEqualWithBLOB(&notBlob));
            QVERIFY(!Node().currentIsEqualWithBLOB(nullptr));

            const Failure store = failureOf([&] { tree->storeToBlobField(&notBlob); });
            QCOMPARE(store.className, QStringLiteral("TGContainerException"));
            QCOMPARE(store.message,
                QStringLiteral("Chyba v metodě storeToBlobField ! parametr field není typu TBlobField!"));
            const Failure load = failureOf([&] { back.loadFromBlobField(&notBlob); });
            QCOMPARE(load.message,
                QStringLiteral("Chyba v metodě loadFromBlobField ! parametr field není typu TBlobField!"));
            const Failure bad = failureOf([&] { back.loadFromBlobField(&damaged); });
            QCOMPARE(bad.className, QStringLiteral("EReadError"));
            // A new tree is needed for this check: "i" was changed in the first one after it had
            // been stored, while back still has the stored value.
            QVERIFY(back.currentIsEqual(richTree().get())); // unchanged by the failed load
        }
        db.close();
        // The last handle has to be let go before the connection is removed by name; Qt warns
        // about a connection still in use otherwise.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("ccfblob");
    }

    // ---- pictures

    void pngRoundTrip()
    {
        TPicture picture;
        picture.setImage(testImage(3, 2), pkPng);
        Node r;
        QCOMPARE(r.currentSetPictureAsBinaryObject("p", picture, true), 0);
        const QByteArray stored = r.currentGetBinaryObject("p");
        // A stored picture is a tag of three letters followed by the complete file, here the PNG
        // signature. The bytes after the tag can therefore be given to any reader of that format,
        // as the next lines do.
        QVERIFY(stored.startsWith("PNG\x89PNG\r\n\x1A\n"));
        QImage direct;
        QVERIFY(direct.loadFromData(stored.mid(3), "PNG"));
        QCOMPARE(direct.convertToFormat(QImage::Format_RGB32), testImage(3, 2));
        TPicture back;
        r.currentGetBinaryObjectAsPicture("p", back);
        QCOMPARE(back.kind(), pkPng);
        QCOMPARE(back.image().convertToFormat(QImage::Format_RGB32), testImage(3, 2));
        // unchanged: stored with the same bytes
        r.currentSetPictureAsBinaryObject("p2", back, true);
        // A picture that was loaded and not changed gives back the bytes it came from. Encoding it
        // again could give a different file for the same pixels.
        QCOMPARE(r.currentGetBinaryObject("p2"), stored);
    }

    void jpegRoundTrip()
    {
        // a JPEG file made with Qt's own writer, not ours
        QByteArray file;
        {
            // The buffer has its own block so that it is closed and gone before the array is used.
            QBuffer b(&file);
            b.open(QIODevice::WriteOnly);
            QVERIFY(smoothImage(16, 8).save(&b, "JPG", 95));
        }
        Node r;
        r.currentSetBinaryObject("photo", QByteArray("JPG") + file, true);
        TPicture photo;
        r.currentGetBinaryObjectAsPicture("photo", photo);
        QCOMPARE(photo.kind(), pkJpeg);
        QCOMPARE(photo.width(), 16);
        QCOMPARE(photo.height(), 8);
        const QRgb got = photo.image().pixel(5, 3);
        const QRgb want = smoothImage(16, 8).pixel(5, 3);
        // JPEG does not keep exact colours, so a difference of up to 15 per channel from 100, 70,
        // 128 is allowed. An exchange of red and green would still be caught, as they lie 30
        // apart.
        QVERIFY(qAbs(qRed(got) - qRed(want)) < 16 && qAbs(qGreen(got) - qGreen(want)) < 16
            && qAbs(qBlue(got) - qBlue(want)) < 16);
        // an unchanged JPEG stores the very same bytes
        r.currentSetPictureAsBinaryObject("again", photo, true);
        // For JPEG this matters more than for PNG: another round of encoding would lose quality at
        // each save.
        QCOMPARE(r.currentGetBinaryObject("again"), QByteArray("JPG") + file);
        // a new image is encoded; Qt reads what we wrote
        TPicture fresh;
        fresh.setImage(testImage(10, 10), pkJpeg);
        r.setPictureAsBinaryObject("new", fresh, true);
        const QByteArray encoded = r.currentGetBinaryObject("new");
        // After the tag come FF D8, the two bytes that open a JPEG file.
        QVERIFY(encoded.startsWith("JPG\xFF\xD8"));
        QImage check;
        QVERIFY(check.loadFromData(encoded.mid(3), "JPG"));
        QCOMPARE(check.size(), QSize(10, 10));
        // grey pictures too
        TPicture grey;
        grey.setImage(testImage(4, 4).convertToFormat(QImage::Format_Grayscale8), pkJpeg);
        r.currentSetPictureAsBinaryObject("grey", grey, true);
        TPicture greyBack;
        r.currentGetBinaryObjectAsPicture("grey", greyBack);
        QCOMPARE(greyBack.image().size(), QSize(4, 4));
    }

    void otherKinds()
    {
        Node r;
        // GIF: read, kept byte for byte; a new GIF image has no encoder
        r.currentSetBinaryObject("gif", QByteArray("GIF") + kGif, true);
        TPicture gif;
        r.currentGetBinaryObjectAsPicture("gif", gif);
        QCOMPARE(gif.kind(), pkGif);
        QCOMPARE(gif.image().size(), QSize(1, 1));
        r.currentSetPictureAsBinaryObject("gif2", gif, true);
        QCOMPARE(r.currentGetBinaryObject("gif2"), QByteArray("GIF") + kGif);
        TPicture newGif;
        newGif.setImage(testImage(2, 2), pkGif);
        // Reading a GIF keeps its bytes, but an image set in memory has none, and there is nothing
        // to encode it with. The failed call must not leave an empty "gif3" behind, which the
        // index of -1 confirms.
        const Failure g = failureOf([&] { r.currentSetPictureAsBinaryObject("gif3", newGif, true); });
        QCOMPARE(g.className, QStringLiteral("TGContainerException"));
        QCOMPARE(g.message,
            QStringLiteral("Chyba v metodě TGConfigurationContainer.currentSetPictureAsBinaryObject ! "
                           "Chyba při ukládání obrázku do prvku: \"gif3\" !"));
        QCOMPARE(r.currentIndexOf("gif3"), -1);

        // EMF: no decoder here; the bytes stay and come back
        const QByteArray emf = QByteArray(40, '\x01') + " EMF" + QByteArray(20, '\x02');
        r.currentSetBinaryObject("emf", QByteArray("EMF") + emf, true);
        TPicture meta;
        r.currentGetBinaryObjectAsPicture("emf", meta);
        QCOMPARE(meta.kind(), pkMetafile);
        QVERIFY(meta.image().isNull());
        r.currentSetPictureAsBinaryObject("emf2", meta, true);
        QCOMPARE(r.currentGetBinaryObject("emf2"), QByteArray("EMF") + emf);

        // BMP and ICO written and read through Qt
        for (TPictureKind kind : { pkBitmap, pkIcon }) {
            TPicture p;
            p.setImage(testImage(4, 3), kind);
            // The second round stores an icon over the bitmap under the same name, so an existing
            // block is replaced together with its tag.
            r.currentSetPictureAsBinaryObject("x", p, true);
            const QByteArray bytes = r.currentGetBinaryObject("x");
            // The icon's header begins with zero bytes, hence the explicit length 7: three for the
            // tag and four for the header.
            QVERIFY(bytes.startsWith(kind == pkBitmap ? "BMPBM" : QByteArray("ICO\x00\x00\x01\x00", 7)));
            TPicture back;
            r.currentGetBinaryObjectAsPicture("x", back);
            QCOMPARE(back.kind(), kind);
            QCOMPARE(back.image().convertToFormat(QImage::Format_RGB32), testImage(4, 3));
        }

        TPicture other;
        other.setImage(testImage(2, 2), pkOther);
        const Failure o = failureOf([&] { r.currentSetPictureAsBinaryObject("o", other, true); });
        QCOMPARE(o.message,
            QStringLiteral("Chyba v metodě TGConfigurationContainer.currentSetPictureAsBinaryObject ! "
                           "Tento typ obrázku není podporován!"));
    }

    void pictureEdgeCases_data()
    {
        QTest::addColumn<QByteArray>("stored"); // "" for an empty block
        QTest::addColumn<QString>("message"); // "" when the load succeeds
        // Two failures are told apart. When no known tag is found, the element does not contain a
        // picture; when the tag is known but the data behind it does not load, the loading has
        // failed.
        const QString noPicture
            = QStringLiteral("Chyba v metodě TGConfigurationContainer.currentGetBinaryObjectAsPicture"
                             " ! Prvek: \"p\" neobsahuje obrázek!");
        const QString cannot = QStringLiteral("Chyba v metodě TGConfigurationContainer.currentGetBinaryObjectAsPicture"
                                              " ! Chyba při načítání obrázku z prvku: \"p\"!");
        // An empty block is the stored form of an empty picture, so it is not an error, unlike a
        // block of one or two bytes, which is too short for a tag.
        QTest::newRow("empty block") << QByteArray() << "";
        QTest::newRow("two bytes") << QByteArray("PN") << noPicture;
        QTest::newRow("unknown tag") << QByteArray("TIF1234") << noPicture;
        // Tags are compared with their case, although element names are not.
        QTest::newRow("tag in lower case") << QByteArray("png") + QByteArray(20, 'x') << noPicture;
        QTest::newRow("tag alone") << QByteArray("PNG") << cannot;
        QTest::newRow("damaged PNG") << QByteArray("PNG\x89PNG garbage") << cannot;
        QTest::newRow("damaged JPEG") << QByteArray("JPG\xFF\xD8\xFF\x00 garbage") << cannot;
        QTest::newRow("EMF without bytes") << QByteArray("EMF") << cannot;
    }
    void pictureEdgeCases()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, message);
        Node r;
        r.currentSetBinaryObject("p", stored, true);
        TPicture picture;
        // The picture starts with an image, so that loading the empty block has to clear it. With
        // a new picture the check for emptiness would prove nothing.
        picture.setImage(testImage(2, 2), pkPng);
        const Failure f = failureOf([&] { r.getBinaryObjectAsPicture("p", picture); });
        if (message.isEmpty()) {
            QCOMPARE(f.className, QStringLiteral("none"));
            QVERIFY(picture.isEmpty());
            return;
        }
        QCOMPARE(f.className, QStringLiteral("TGContainerException"));
        QCOMPARE(f.message, message);
    }

    void emptyPictureStoresEmptyBlock()
    {
        Node r;
        TPicture empty;
        QCOMPARE(r.setPictureAsBinaryObject("p", empty, true), 0);
        QCOMPARE(r.currentGetBinaryObjectSize("p"), 0);
        r.currentSetString("s", "x", true);
        // An existing element keeps its type: a picture cannot be put into "s", which holds text,
        // even when the picture is empty and creating is allowed.
        const Failure f = failureOf([&] { r.currentSetPictureAsBinaryObject("s", empty, true); });
        QCOMPARE(f.message,
            QStringLiteral("Hodnotu prvku: \"s\" nelze nastavit. Prvek tohoto jména v akt. kontextu je "
                           "jiného typu!"));
        const Failure g = failureOf([&] {
            TPicture p;
            r.currentGetBinaryObjectAsPicture("missing", p);
        });
        QCOMPARE(g.message, QStringLiteral("Prvek: \"missing\" v daném kontextu neexistuje!"));
        const Failure h = failureOf([&] {
            TPicture p;
            r.currentGetBinaryObjectAsPicture("s", p);
        });
        QCOMPARE(h.message, QStringLiteral("Hodnota prvku: \"s\" v daném kontextu není typu BinaryObject!"));
    }

    void oldPicturesInStrings()
    {
        QByteArray bmp;
        {
            QBuffer b(&bmp);
            b.open(QIODevice::WriteOnly);
            QVERIFY(testImage(5, 4).save(&b, "BMP"));
        }
        // as stored by older programs: raw bytes in a long ANSI text
        QByteArray text = QByteArray("BMP") + bmp;
        // A root with one child "old" of type text, ended by the tag 0C. The four-byte length and
        // the data are added below, because they depend on the size of the bitmap.
        QByteArray stream = hex("02 00 01 08 02 01 06 03 6F 6C 64 02 04 0C");
        char len[4];
        qToLittleEndian<qint32>(qint32(text.size()), len);
        stream += QByteArray(len, 4) + text + hex("00");
        Node r;
        r.loadFromBytes(stream);
        TPicture p;
        // The picture's bytes were read as code page 1250 characters, so they have to be turned
        // back in the same way, and that way must lose none of the 256 byte values.
        r.currentGetPictureAsString("old", p);
        QCOMPARE(p.kind(), pkBitmap);
        QCOMPARE(p.image().convertToFormat(QImage::Format_RGB32), testImage(5, 4));
        // written again by this program and read back, still the same picture
        Node again;
        // The bitmap has bytes above 7F, so the text is no longer plain ASCII and is saved as
        // UTF-16 or UTF-8. The characters come back the same, and so the picture can still be read
        // from them.
        again.loadFromBytes(r.saveToBytes());
        TPicture p2;
        again.getPictureAsString("old", p2);
        QCOMPARE(p2.image().convertToFormat(QImage::Format_RGB32), testImage(5, 4));

        r.currentSetString("empty", "", true);
        r.currentGetPictureAsString("empty", p2);
        QVERIFY(p2.isEmpty());
        // The tag PNG is known in binary blocks but not in texts, so the message says that there
        // is no picture and not that loading failed.
        r.currentSetString("png", FromCP1250(QByteArray("PNG") + kGif), true);
        const Failure f = failureOf([&] { r.currentGetPictureAsString("png", p2); });
        QCOMPARE(f.message,
            QStringLiteral("Chyba v metodě TGConfigurationContainer.currentGetPictureAsString ! "
                           "Prvek: \"png\" neobsahuje obrázek!"));
        r.currentSetString("bad", "JPGxyz", true);
        // The image set here must be gone after the failed load; the caller is left with an empty
        // picture, not with the one from before.
        p2.setImage(testImage(1, 1), pkPng);
        const Failure g = failureOf([&] { r.currentGetPictureAsString("bad", p2); });
        QCOMPARE(g.message,
            QStringLiteral("Chyba v metodě TGConfigurationContainer.currentGetPictureAsString ! "
                           "Chyba při načítání obrázku z prvku: \"bad\"!"));
        QVERIFY(p2.isEmpty());
        const Failure h = failureOf([&] { r.currentGetPictureAsString("missing", p2); });
        QCOMPARE(h.message, QStringLiteral("Prvek: \"missing\" v daném kontextu neexistuje!"));
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    // Numbers the folders made by the two helpers below, which run several times in the same
    // temporary folder. Each call gets a new one, so a file left by an earlier row cannot be
    // mistaken for the new sample.
    int m_folders = 0;

    // A folder of the account's group (mode 0775) holding shared.ccf: root's,
    // of that group, mode 0664, with the sample 1.
    QString sharedFile(const Account& a)
    {
        (void)::chmod(QFile::encodeName(m_dir->path()).constData(), 0755);
        // The helper needs root, as it gives folder and file to the group. Modes are set by chmod
        // after creation so that the umask has no influence on them.
        const QString folder = m_dir->filePath(QStringLiteral("shared%1").arg(++m_folders));
        QDir().mkpath(folder);
        const QByteArray f = QFile::encodeName(folder);
        (void)::chown(f.constData(), 0, a.gid);
        (void)::chmod(f.constData(), 0775);
        const QString path = folder + "/shared.ccf";
        // The sample is saved before the file gets its group and mode, since the save creates it
        // under the current account.
        saveSample(path, 1, 10);
        (void)::chown(QFile::encodeName(path).constData(), 0, a.gid);
        (void)::chmod(QFile::encodeName(path).constData(), 0664);
        return path;
    }
    // A folder of root's that others may not write into, holding file.ccf
    // that anybody may write, with the sample 1.
    QString closedFolderFile()
    {
        (void)::chmod(QFile::encodeName(m_dir->path()).constData(), 0755);
        // The mode 0755 lets others pass through and read but not add names, so a saver has no
        // place for a temporary file and must write into the file itself, which its mode 0666
        // allows.
        const QString folder = m_dir->filePath(QStringLiteral("closed%1").arg(++m_folders));
        QDir().mkpath(folder);
        (void)::chmod(QFile::encodeName(folder).constData(), 0755);
        const QString path = folder + "/file.ccf";
        saveSample(path, 1, 10);
        (void)::chmod(QFile::encodeName(path).constData(), 0666);
        return path;
    }
};

// Runs the tests without a graphical application, so no display is needed; QImage reads and writes
// its formats without one. The include below brings in the generated code for Q_OBJECT, needed
// here because the class is declared in a source file.
QTEST_GUILESS_MAIN(TestCCFStream)
#include "tst_ccfstream.moc"
