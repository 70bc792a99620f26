#pragma once

// What the agent's process tests seed and bind alike: dispensing points on
// addresses of their own, card holders with an account, and a free UDP port.

#include "domain/testing/CanteenFixture.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace onlinetest {

// A UDP port nobody uses now: bound and given back, or kept bound in
// *keepOpen for a case that wants the port taken.
inline std::uint16_t freePort(int* keepOpen = nullptr)
{
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    if (keepOpen)
        *keepOpen = s;
    else
        ::close(s);
    return ntohs(a.sin_port);
}

// A Zelt dispensing point of division J1 on 127.0.0.<address>, serving meal
// type OB's first offer as its meal 1 between from and to.
inline void seedDispensingPoint(refektatest::TCanteenFixture& f, const QString& code, int address, QTime from,
                                QTime to)
{
    f.insert(QStringLiteral("Terminal"),
             { { "Kod", code }, { "Popis", QStringLiteral("Výdej ") + code }, { "Driver", QStringLiteral("Zelt_R") },
               { "KodUrceni", 4 }, { "PouzitKodKarty2", 0 }, { "ZapisovatDoLOGSouboru", 0 },
               { "GenerovatNastaveniBezCasu", 0 }, { "KodTypuRozdeleni", 8 }, { "KodRozdeleni", QStringLiteral("J1") },
               { "generovatMaxDnuDopredu", 7 },
               { "Parametry", QStringLiteral("Type Code=VT\r\nIP address=127.0.0.%1").arg(address) } });
    f.insert(QStringLiteral("MapovaniJidlaVTerminalu"),
             { { "Terminal", code }, { "TypDennihoJidla", QStringLiteral("OB") }, { "CisloNabidky", 1 },
               { "kodTypuVTerminalu", 1 }, { "kodVTerminalu", 1 }, { "CisloTlacitkaVTerminalu", 1 } });
    f.insert(QStringLiteral("CasovaPredvolbaVydeje"),
             { { "Terminal", code }, { "CasOd", QDateTime(QDate(1899, 12, 30), from) },
               { "CasDo", QDateTime(QDate(1899, 12, 30), to) }, { "kodTypuVTerminalu", 1 },
               { "JidelnicekZPredchozihoDne", 0 } });
}

// A diner of division J1 since its start, holding the card (medium number
// cardId, labelled label) since 2020.
inline void seedCardHolder(refektatest::TCanteenFixture& f, const refektatest::TEmployment& e, const QString& name,
                           const QByteArray& card, int cardId, const QString& label)
{
    f.person(e.RC, QStringLiteral("Strávník"), name);
    f.employment(e);
    f.membership(e, 8, QStringLiteral("J1"), e.DatumNastupu);
    const QString code = QString::fromLatin1(card.toHex().toUpper());
    f.insert(QStringLiteral("Karta"), { { "Kod", code }, { "ID", cardId }, { "OznaceniMedia", label }, { "Blokovana", 0 } });
    f.insert(QStringLiteral("PrirazeniKarty"),
             { { "RC", e.RC }, { "OsobniCislo", e.OsobniCislo }, { "DatumNastupu", e.DatumNastupu },
               { "KodKarty", code }, { "DatumPrideleni", QDateTime(QDate(2020, 1, 1), QTime(0, 0)) } });
}

} // namespace onlinetest
