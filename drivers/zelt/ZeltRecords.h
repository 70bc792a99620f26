/*
 * Fixes the exact byte layout of the settings, counters and configuration that the setup commands
 * copy whole or as a leading part. Field order and width are therefore the protocol: inserting,
 * reordering or widening a field shifts the bytes behind it. Packing removes padding, and a
 * static_assert after each packed record holds its size, though not its field order. Shorter
 * exchanges cut a record at its end, so fields that only some firmware knows stand last. The info
 * record is the exception, decoded and encoded field by field.
 */
#pragma once

#include "foundation/DateTimeValue.h"

#include <cstdint>

// Byte images exchanged with Zelt terminals, copied to and from the data bytes
// of a packet (little-endian, packed). The field names are the terminal's own
// and are the labels of the connection test report.
#pragma pack(push, 1)

struct TTerminalNETParameters {
    std::uint8_t IP_MSB, IP_2, IP_3, IP_LSB;
    std::uint16_t UDP_PORT;
    std::uint8_t NETMASK_MSB, NETMASK_2, NETMASK_3, NETMASK_LSB;
    std::uint8_t GATEWAY_MSB, GATEWAY_2, GATEWAY_3, GATEWAY_LSB;
    std::uint8_t ONLINE_SERVER_IP_MSB, ONLINE_SERVER_IP_2, ONLINE_SERVER_IP_3, ONLINE_SERVER_IP_LSB;
    std::uint16_t ONLINE_SERVER_UDP_PORT;
    // setNetParameters sends only the 20 bytes before these, so the MAC address is read but not
    // written.
    std::uint8_t MAC_MSB, MAC_2, MAC_3, MAC_4, MAC_5, MAC_LSB;
};
static_assert(sizeof(TTerminalNETParameters) == 26);

struct TTerminalFunctionsRec {
    std::uint8_t language, soundKey, rezerva1, rezerva2, cause2, rezerva3, rezerva4, allowing, allowing2, tiLock1,
        tiLock2, tidipscan, rezerva5, rezerva6, dayCh, monthCh, hourCh, checking;
};
static_assert(sizeof(TTerminalFunctionsRec) == 18);

struct TTerminalFunctionsRec_RJ {
    std::uint8_t relayTimes[32];
    std::uint8_t dayCh, monthCh, hourCh;
    std::uint8_t openDoorMaxTimes[8];
    // These four close the record and are left out by setFunctionsInfo_RJ, which sends the first
    // 43 of the 47 bytes.
    std::uint8_t readerCount, tableNextTimeZones, tableOfCards, events;
};
static_assert(sizeof(TTerminalFunctionsRec_RJ) == 47);

struct TTerminalResetCountRec {
    std::uint16_t powerFailResetCount, externalResetCount, watchDogResetCount, crystalFailResetCount;
};
static_assert(sizeof(TTerminalResetCountRec) == 8);

struct TTerminalConfigurationRec {
    std::uint8_t selLockForBut, recOpenByButton, recCloseByButton, recOpenBox, recCloseBox, selLockForCheckedDoor,
        recOpenDoorViolent, recCloseDoorViolent, recOpenDoorByCard, recCloseAfterCard, maxTimeOfOpenningDoor,
        recMaxAllowedOpenning, returntofbday, useClient, maxNotGoodAnswers;
    // Sits at the odd offset 15, which only the packing allows; read it by value rather than
    // through a uint16_t pointer.
    std::uint16_t timeout;
    std::uint8_t maxTimeForClient;
    std::uint16_t periodicityCLientIsCon, periodicityCLientIsNotCon;
    std::uint8_t wayOfReturn, numbycard;
};
static_assert(sizeof(TTerminalConfigurationRec) == 24);

struct TTerminalConfigurationRec_RJ {
    std::uint8_t recDoInitNetPar, recOpenDoorViolent, recCloseDoorViolent, recOpenDoorByCard, recCloseAfterCard,
        recMaxAllowedOpenning, recCloseAfterMaxTime, recOpenDoorByButton, recCloseDoorByButton, recOpenDoorByTiZo,
        recCloseDoorByTiZo, recOpenDoorByPC, recCloseDoorByPC, recPushButton, recReleaseButton, recOpenTiZo,
        recCloseTiZo, recOpenByPC, recCloseByPC, recOpenBox, recCloseBox, useClient, maxNotGoodAnswers;
    std::uint16_t timeout;
    std::uint8_t maxTimeForClient;
    std::uint16_t periodicityCLientIsCon, periodicityCLientIsNotCon;
    // With firmware below 14 the exchange is 33 bytes long and stops after numbycard.
    std::uint8_t recResets, numChangesInputs, numbycard, recBegClient, recEndClient;
};
static_assert(sizeof(TTerminalConfigurationRec_RJ) == 35);

struct TTerminalConfigurationRec_VT {
    std::uint8_t selLockForBut, recOpenByButton, recCloseByButton, recOpenBox, recCloseBox, selLockForCheckedDoor,
        recOpenDoorViolent, recCloseDoorViolent, recOpenDoorByCard, recCloseAfterCard, maxTimeOfOpenningDoor,
        recMaxAllowedOpenning, recCloseAfterMaxTime, useClient, maxNotGoodAnswers;
    std::uint16_t timeout;
    std::uint8_t maxTimeForClient;
    std::uint16_t periodicityCLientIsCon, periodicityCLientIsNotCon;
    // A 26-byte exchange ends with needBut, a 27-byte one with timeSignal, and 31 bytes take in
    // the rest.
    std::uint8_t wayOfReturn, numbycard, dispweigh, needBut, timeSignal, recResets, recBegClient, recEndClient,
        checkOfflineIssuing;
};
static_assert(sizeof(TTerminalConfigurationRec_VT) == 31);

#pragma pack(pop)

// Kept in memory only.
struct TTerminalInfoRec {
    TDateTime DateAndTime = 0;
    std::uint16_t IDCount = 0;
    std::uint16_t RecordCount = 0;
};
