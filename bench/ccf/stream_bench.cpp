// Writing and reading back a 20 MB settings tree, beside QDataStream writing
// and reading the same values into a QMap tree keyed by collation sort keys.
#include "BenchUtil.h"

#include "foundation/ConfigurationContainer.h"
#include "foundation/NameCollation.h"

#include <QBuffer>
#include <QDataStream>
#include <QMap>

namespace {

// Sizes give 100 * 550 * 4 = 220000 values. The 55000 binary ones of 256 bytes each make up about
// 13.4 MB of the stream, so changing kGroups or the blob shifts the balance between many small
// values and raw bytes.
constexpr int kSections = 100;
constexpr int kGroups = 550; // four values each: text, integer, float, binary
constexpr int kRuns = 5;

// One of the four value fields is used, chosen by type; the others keep their defaults and are not
// written.
struct Item {
    QString name;
    int type = 0; // the container's element codes
    QString text;
    qint32 integer = 0;
    double number = 0;
    QByteArray bytes;
};
struct Section {
    QString name;
    QMap<QCollatorSortKey, Item> items;
};
using Tree = QMap<QCollatorSortKey, Section>;

// Writes the number of sections, then for each its name, its number of items and the items as
// name, type and value. Nothing in the stream marks the fields, so readTree must read the same
// types in the same order.
void writeTree(QDataStream& out, const Tree& tree)
{
    out << qint32(tree.size());
    for (const Section& s : tree) {
        out << s.name << qint32(s.items.size());
        for (const Item& i : s.items) {
            out << i.name << qint8(i.type);
            switch (i.type) {
            case ccString:
                out << i.text;
                break;
            case ccInteger:
                out << i.integer;
                break;
            case ccFloat:
                out << i.number;
                break;
            // Any type other than the three above is written as bytes, and readTree has the same
            // default, so a new type needs a case in both.
            default:
                out << i.bytes;
            }
        }
    }
}

// Rebuilds the maps from the counts in the stream. Sort keys are not stored, so they are computed
// again for each name and count towards the read time.
Tree readTree(QDataStream& in)
{
    Tree tree;
    qint32 sections = 0;
    in >> sections;
    for (qint32 s = 0; s < sections; ++s) {
        Section section;
        qint32 n = 0;
        in >> section.name >> n;
        for (qint32 k = 0; k < n; ++k) {
            Item i;
            // The variable has to be as wide as what was written: reading into the int field
            // directly would take four bytes instead of one and shift all that follows.
            qint8 type = 0;
            in >> i.name >> type;
            i.type = type;
            switch (i.type) {
            case ccString:
                in >> i.text;
                break;
            case ccInteger:
                in >> i.integer;
                break;
            case ccFloat:
                in >> i.number;
                break;
            default:
                in >> i.bytes;
            }
            section.items.insert(NameSortKey(i.name), std::move(i));
        }
        // The key is taken while the section still holds its name, before the section is handed
        // over.
        const QCollatorSortKey key = NameSortKey(section.name);
        tree.insert(key, std::move(section));
    }
    return tree;
}

volatile qint64 sink = 0;

} // namespace

// Fills a container and a map tree with the same values, times both ways of writing and reading,
// and checks the container's round trip. Returns 0 when both ratios meet the target, 1 when one
// does not and 2 when the tree read back differs.
int streamBench()
{
    TGConfigurationContainer tree;
    Tree map;
    QByteArray blob(256, '\0');
    // The cast keeps the low eight bits, so i = 7 gives 259 - 256 = 3. As 37 is odd, the 256
    // positions get 256 different byte values.
    for (int i = 0; i < blob.size(); ++i)
        blob[i] = char(i * 37);
    for (int s = 0; s < kSections; ++s) {
        const QString sectionName = QStringLiteral("Oddíl %1").arg(s);
        TGConfigurationContainer* c = tree.setContext(sectionName, true);
        // The reference stays valid through the group loop, which inserts into this section's
        // items and not into the outer map.
        Section& section = map[NameSortKey(sectionName)];
        section.name = sectionName;
        for (int g = 0; g < kGroups; ++g) {
            auto item = [](QString name, int type) {
                Item i;
                i.name = std::move(name);
                i.type = type;
                return i;
            };
            Item text = item(QStringLiteral("Popis %1").arg(g), ccString);
            text.text = QStringLiteral("Žlutý kůň číslo %1 přeskočil plot u školy").arg(g * s);
            Item integer = item(QStringLiteral("Počet %1").arg(g), ccInteger);
            // Stays different for each pair of group and section while there are at most 1000
            // sections; the largest value is 549 * 1000 + 99 = 549099.
            integer.integer = g * 1000 + s;
            Item number = item(QStringLiteral("Cena %1").arg(g), ccFloat);
            number.number = g * 1.25 + s / 3.0;
            Item bytes = item(QStringLiteral("Data %1").arg(g), ccBinaryObject);
            bytes.bytes = blob;
            // The copy shares its data with blob until this write, which detaches it, so blob
            // keeps its content for the next group.
            bytes.bytes[0] = char(g);
            c->currentSetString(text.name, text.text, true);
            c->currentSetInteger(integer.name, integer.integer, true);
            c->currentSetFloat(number.name, number.number, true);
            c->currentSetBinaryObject(bytes.name, bytes.bytes, true);
            for (Item* i : {&text, &integer, &number, &bytes})
                section.items.insert(NameSortKey(i->name), *i);
        }
    }
    // Sets the context back from the last section before saving, so that the whole tree is written
    // and later compared.
    tree.setContext(QString(), false);

    QByteArray ccfBytes;
    const double writeC = bench::medianMs(kRuns, [&] { ccfBytes = tree.saveToBytes(); });
    QByteArray qdsBytes;
    const double writeQ = bench::medianMs(kRuns, [&] {
        // Each run starts with an empty array, so its growth is part of every measurement.
        qdsBytes.clear();
        QBuffer buffer(&qdsBytes);
        buffer.open(QIODevice::WriteOnly);
        QDataStream out(&buffer);
        writeTree(out, map);
    });
    // The new container lives inside the timed call, so destroying it counts too, as it does for
    // the map tree below.
    const double readC = bench::medianMs(kRuns, [&] {
        TGConfigurationContainer back;
        back.loadFromBytes(ccfBytes);
        sink = sink + back.currentGetCountOfElements();
    });
    const double readQ = bench::medianMs(kRuns, [&] {
        QBuffer buffer(&qdsBytes);
        buffer.open(QIODevice::ReadOnly);
        QDataStream in(&buffer);
        const Tree back = readTree(in);
        sink = sink + back.size();
    });

    TGConfigurationContainer check;
    check.loadFromBytes(ccfBytes);
    // The comparison is done once, outside the timed runs, on the bytes the last write left; a
    // difference ends the benchmark before any speed is printed.
    if (!check.currentIsEqual(&tree)) {
        std::printf("read-back differs\n");
        return 2;
    }
    // Each format's speed is computed from its own size, so the MB/s figures are not a direct
    // comparison; the ratios further down use the times for the same values.
    const double mb = double(ccfBytes.size()) / (1024.0 * 1024.0);
    const double mbQ = double(qdsBytes.size()) / (1024.0 * 1024.0);
    // Each section counts as an element beside its values: 100 * (550 * 4 + 1) = 220100.
    std::printf("\nstream of %.1f MB (QDataStream %.1f MB), %d elements, median of %d runs\n", mb, mbQ,
                kSections * (kGroups * 4 + 1), kRuns);
    std::printf("write: container %.0f MB/s, QDataStream %.0f MB/s\n", mb / (writeC / 1000), mbQ / (writeQ / 1000));
    std::printf("read:  container %.0f MB/s, QDataStream %.0f MB/s\n", mb / (readC / 1000), mbQ / (readQ / 1000));
    const double w = bench::report("write (container vs QDataStream)", writeC, writeQ);
    const double r = bench::report("read back (container vs QDataStream)", readC, readQ);
    std::printf("stream ratios write %.2f read %.2f (target at most 2.00)\n", w, r);
    return w <= 2.0 && r <= 2.0 ? 0 : 1;
}
