/*
 * Checks the conversion between QString and code page 1250 in both directions, including a
 * character the code page lacks.
 */
#include "platform/os/CodePage1250.h"

#include <QtTest>

class TestCodePage : public QObject {
    Q_OBJECT
private slots:
    void czechLetters()
    {
        const QString text = QStringLiteral("Příliš žluťoučký kůň úpěl ďábelské ódy");
        const QByteArray bytes = ToCP1250(text);
        // Each accented letter here is one UTF-16 unit and must become one byte, so the sizes
        // agree.
        QCOMPARE(bytes.size(), text.size());
        // š is 0x9A, ž 0x9E, ť 0x9D, ů 0xF9 in code page 1250
        QCOMPARE(quint8(ToCP1250(QStringLiteral("š")).at(0)), quint8(0x9A));
        QCOMPARE(quint8(ToCP1250(QStringLiteral("ž")).at(0)), quint8(0x9E));
        QCOMPARE(quint8(ToCP1250(QStringLiteral("ů")).at(0)), quint8(0xF9));
        QCOMPARE(quint8(ToCP1250(QStringLiteral("¤")).at(0)), quint8(0xA4));
        QCOMPARE(FromCP1250(bytes), text);
    }
    void unmappable()
    {
        QCOMPARE(ToCP1250(QStringLiteral("a€b")).size(), 3); // € exists in 1250 (0x80)
        QCOMPARE(quint8(ToCP1250(QStringLiteral("€")).at(0)), quint8(0x80));
        // U+4E2D has no code in 1250 and becomes a single '?', keeping its neighbours in place.
        QCOMPARE(ToCP1250(QStringLiteral("a\u4e2db")), QByteArray("a?b"));
    }
};

QTEST_GUILESS_MAIN(TestCodePage)
#include "tst_codepage.moc"
