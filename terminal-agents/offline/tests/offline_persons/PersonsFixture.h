/*
 * Prepares cards in the test database, runs a dispensing terminal's generation against a scripted
 * driver and turns the driver's recorded calls into lists that tests can compare. A test first
 * adds cards and scripts T1, then calls generate(), and only then reads users() or orders(), since
 * both work from the call log. The database connection, the script and the call log come from the
 * base fixture and are shared by the helpers.
 */
#pragma once

// Cards of the fixture's diners for the person and order lists of T1.

#include "terminal-agents/offline/tests/support/GenerationFixture.h"

#include "platform/os/CodePage1250.h"

namespace offlinetest {

class TPersonsFixture : public TGenerationFixture {
public:
    // The defaults describe a valid primary card: not blocked, and with null retirement and return
    // dates. A test changes just the field whose effect it checks.
    struct TCard {
        QString code, code2;
        int id = 0;
        QVariant blocked = 0, retired, returned, primary = 1;
        QByteArray templateBytes;
        bool withTemplate = false;
    };

    static TCard newCard(const QString& code, int id, const QString& code2 = QString())
    {
        TCard k;
        k.code = code;
        k.id = id;
        k.code2 = code2;
        return k;
    }

    void card(const TEmployment& e, const TCard& k)
    {
        // An empty second code is stored as NULL. The template is a typed null unless withTemplate
        // is set, so a card can also carry a template of zero bytes.
        m_f->insert(QStringLiteral("Karta"),
            { { "Kod", k.code }, { "Kod2", k.code2.isEmpty() ? QVariant() : QVariant(k.code2) }, { "ID", k.id },
                { "OznaceniMedia", k.code }, { "DatumPorizeni", QDate(2024, 1, 1) }, { "DatumVyrazeni", k.retired },
                { "Blokovana", k.blocked },
                { "sablona", k.withTemplate ? QVariant(k.templateBytes) : QVariant(QMetaType(QMetaType::QByteArray)) } });
        // The second row ties the card to the employment by its three key columns; the return date
        // and the primary flag belong to this assignment, not to the card.
        m_f->insert(QStringLiteral("PrirazeniKarty"),
            { { "RC", e.RC }, { "OsobniCislo", e.OsobniCislo }, { "DatumNastupu", e.DatumNastupu },
                { "KodKarty", k.code }, { "DatumPrideleni", QDateTime(QDate(2024, 1, 1), QTime(0, 0)) },
                { "DatumVraceni", k.returned }, { "Primarni", k.primary } });
    }
    void card(const TEmployment& e, const QString& code, int id, const QString& code2 = QString())
    {
        card(e, newCard(code, id, code2));
    }

    // T1 on the scripted driver, sending users but no templates.
    void dispensing(const QString& parameters = QString())
    {
        // The parameters are appended as further Key=value lines, so a caller passing several must
        // separate them with CR LF.
        script(QStringLiteral("T1"), QStringLiteral("TemplateRequired=0\r\nUnsupported=templatesAreSupported\r\n")
                + parameters);
    }

    bool generate(int& media, int& orders)
    {
        return job(QStringLiteral("T1"))->generateDispenseTerminalSettings(m_sn.get(), media, orders);
    }
    bool generate()
    {
        int media = 0, orders = 0;
        return generate(media, orders);
    }

    // sendUserInfo's arguments from the key on, without the template's sum.
    QStringList users() const
    {
        QStringList result;
        for (QString line : callsOf(calls(), QStringLiteral("sendUserInfo"))) {
            line = line.mid(int(qstrlen("sendUserInfo(")));
            line.chop(1);
            // Splitting relies on no value containing the separator. Removing position 15 leaves
            // positions 0 to 14 as they were and moves the closing last-record flag from 16 to 15.
            QStringList args = line.split(QLatin1Char('|'));
            args.removeAt(15); // the template's byte sum
            result << args.join(QLatin1Char('|'));
        }
        return result;
    }
    QStringList orders() const
    {
        QStringList result;
        for (QString line : callsOf(calls(), QStringLiteral("sendOrder"))) {
            line = line.mid(int(qstrlen("sendOrder(")));
            line.chop(1);
            result << line;
        }
        return result;
    }
    QVariant value(const QString& sql, const QVariantList& args = {}) const
    {
        QSqlQuery q(c->Database());
        q.prepare(sql);
        for (const QVariant& a : args)
            q.addBindValue(a);
        // A failed query, an empty result and a stored NULL all come back as a null value, so a
        // caller cannot tell them apart.
        return q.exec() && q.next() ? q.value(0) : QVariant();
    }
};

} // namespace offlinetest
