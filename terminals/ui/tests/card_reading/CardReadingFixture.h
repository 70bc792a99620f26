/*
 * Prepares the reading dialog for a case and reads back what it has stored. setUp() opens the
 * client, dialog() gives a shown dialog with its fields filled, and after the reading cards() and
 * cardCount() tell what reached the Karta table. The helpers use p, so they work between setUp()
 * and tearDown().
 */
#pragma once

// The reading dialog over the terminal administration's client.

#include "../terminal_admin/TerminalAdminFixture.h"

#include "terminals/ui/B_Karta.h"
#include "terminals/ui/F_NacteniKaretZTerminalu.h"

#include "foundation/RegionalSettings.h"

#include <QLineEdit>
#include <QSqlQuery>

namespace cardreadingtest {

using namespace terminaladmintest;

inline const QString kSuccess3
    = QStringLiteral("Načítání ID médií z terminálu proběhlo úspěšně.\nNačteno celkem: 3 ID médií.");
inline const QString kErrorsQuestion
    = QStringLiteral("Při načítání ID médií z terminálu došlo k chybám. Přejete si zobrazit seznam chyb?");

// A Zelt dispense record of a card (8 hex digits) at 10:59:ss.
inline QByteArray zeltDispense(const char* card, int second)
{
    QByteArray r = QByteArray::fromHex(QByteArray("A800") + card + "07955DBC6B0C0100");
    // Keeps the highest and the lowest bit of the byte and puts the second into the six bits
    // between them. For second 3 the byte BC becomes 80, and with 3 shifted left by one it ends as
    // 86. The second has to be below 60.
    r[9] = char((std::uint8_t(r[9]) & 0x81) | (second << 1));
    return r;
}

struct TCardReadingFixture {
    std::unique_ptr<Admin> p;

    // An empty terminal leaves the combo box without a choice, and an empty date stands for 5
    // March 2024.
    std::unique_ptr<TNacteniKaretZTerminalu_Form> dialog(
        const QString& terminal, const QString& label = QStringLiteral("0001"), const QString& date = {})
    {
        auto d = std::make_unique<TNacteniKaretZTerminalu_Form>(nullptr);
        d->show();
        QCoreApplication::sendPostedEvents();
        if (!terminal.isEmpty())
            d->DBLCB_Terminal->setKeyValue(terminal);
        d->ME_OznaceniMedia->setText(label);
        d->ME_DatumPorizeni->setText(date.isEmpty() ? FormatDateTime(QStringLiteral("dd/mm/yyyy"),
                                                          EncodeDateTime(QDate(2024, 3, 5)))
                                                    : date);
        return d;
    }
    // Gives rows such as 0001|CARD01|CARD01|0|2024-03-05 in the order of their labels. Media whose
    // label equals their code are left out here, while cardCount() includes them.
    QStringList cards()
    {
        QSqlQuery q(p->c().Database());
        q.exec(QStringLiteral("SELECT OznaceniMedia, Kod, Kod2, Blokovana, DatumPorizeni FROM Karta WHERE "
                              "OznaceniMedia <> Kod ORDER BY OznaceniMedia"));
        QStringList rows;
        while (q.next())
            rows << QStringLiteral("%1|%2|%3|%4|%5")
                        .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                            q.value(3).toString(), q.value(4).toDateTime().date().toString(Qt::ISODate));
        return rows;
    }
    qint64 cardCount() { return p->scalar(QStringLiteral("SELECT COUNT(*) FROM Karta")).toLongLong(); }

    void setUp()
    {
        p = std::make_unique<Admin>();
        QVERIFY(p->open());
    }
    void tearDown() { p.reset(); }
};

} // namespace cardreadingtest
