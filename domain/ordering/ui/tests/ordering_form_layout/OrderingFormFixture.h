/*
 * Gives the form tests one environment per test class and a known state per case. setUpFixture()
 * must come first, since form() uses the connection of the module it creates; setUpCase() then
 * pins both clocks, the screen and the rights, and cleanUpCase() releases them. Database and
 * settings live on from case to case, so a case has to remove its own rows and put its own
 * settings back.
 */
#pragma once

// The ordering form on a main data module over the canteen fixture, with
// the screen, the rights and the server clock set by the case; the days of
// the paging cases are added once.

#include "frame/tests/datamodule/DataModuleFixture.h"

#include "client/mainDM.h"
#include "database/DBSecurity.h"
#include "domain/ordering/ui/F_Objednavani.h"
#include "domain/testing/CanteenFixture.h"
#include "foundation/ClockSeam.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/ConnectionStringText.h"
#include "frame/ASSForm.h"
#include "platform/data/ADOConnection.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest>

using namespace refektatest;

namespace formtest {

// Without a time this is midnight, which lets at(2024, 3, 1) be compared directly with a day or
// the start of a period.
inline TDateTime at(int y, int m, int d, int h = 0, int mi = 0)
{
    return EncodeDateTime(QDate(y, m, d), QTime(h, mi));
}

inline QColor rgb(TColor c)
{
    // TColor holds red in the lowest byte. 115704 is 0x01C3F8 and becomes red 248, green 195, blue
    // 1.
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// A relation whose category has no properties, and one without a canteen.
inline const TEmployment kNoProperties { QStringLiteral("9201011001"), QStringLiteral("921"), QDate(2020, 1, 1) };
inline const TEmployment kNoCanteen { QStringLiteral("9201011002"), QStringLiteral("922"), QDate(2020, 1, 1) };

// The first four stand in the order of the header buttons, and a test pairs them by index, so the
// order must not change.
inline const QString kRights[]
    = { QStringLiteral("TS_REFEKTA"), QStringLiteral("TS_PREHLED"), QStringLiteral("TS_UCET"),
          QStringLiteral("TS_DOCHAZKA"), QStringLiteral("TS_OBJ_PO_UZAVERCE"), QStringLiteral("TS_ZRUS_PO_UZAVERCE") };

} // namespace formtest

using namespace formtest;

// Lets a relation be a column of a data-driven test. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(refektatest::TEmployment)

class TOrderingFormTest : public QObject {
protected:
    std::unique_ptr<dmtest::Fixture> m_env;
    std::unique_ptr<TCanteenFixture> m_f;
    std::unique_ptr<TMainDataModule> m_module;
    // Comes from m_f and is not deleted here; it is cleared before m_f goes.
    TADOConnection* c = nullptr;
    // The server clock reads this member on each call, so a case can move the time by assigning to
    // it.
    TDateTime m_server = 0;

    std::unique_ptr<TObjednavaniForm> form(const TEmployment& e, int kind = 1, int inactivity = 0, bool touch = true)
    {
        // CreateCustom takes the inactivity before the kind, the reverse of this helper's own
        // parameters; both are int, so a mix-up would compile.
        return TObjednavaniForm::CreateCustom(
            nullptr, m_module->Connection.get(), nullptr, e.RC, e.OsobniCislo, entryOf(e), inactivity, kind, touch);
    }
    void screen(int w, int h) { SetScreenRect(QRect(0, 0, w, h)); }
    // Only the rights named, as a user without the administrator's rights.
    void rights(const QStringList& granted)
    {
        TSecurity* s = m_module->security.get();
        s->admin = false;
        s->typeOfSecurity = stSecurityByUsersAndRights;
        // A new container on each call, so rights from an earlier call do not linger and an empty
        // list grants none.
        s->customRightsCCF = TGConfigurationContainer::Create();
        for (const QString& r : granted)
            s->customRightsCCF->currentSetBoolean(r, true, true);
    }
    void allRights() { m_module->security->admin = true; }
    // The height left for the menu rows: the screen less the panels and gaps above them. It can be
    // negative on a very low screen.
    static int freeHeight(TObjednavaniForm* f)
    {
        return f->screenHeight - f->P_VertSpace_Top->height() - f->P_Top_Main->height()
            - f->P_VertSpace_TopMiddle->height() - f->P_TypyJidel_Datum_Main->height()
            - f->P_VertSpace_MiddleBottom->height() - f->P_ObjLabels_Main->height();
    }
    static void showDay(TObjednavaniForm* f, const QDate& d)
    {
        // The day must be set before the menu is loaded, as the load takes no day of its own.
        f->mgr_objednavani->setAktualniDen(EncodeDateTime(d));
        f->NactiJidelnicekDne();
    }

    void setUpFixture()
    {
        m_env = std::make_unique<dmtest::Fixture>();
        TAbstractDataModule::setApplicationID(TMainDataModule::ApplicationID);
        TVelAbstractDataModule::SetTypeOfProgram(TMainDataModule::TypeOfProgram);
        m_f = std::make_unique<TCanteenFixture>(Engine::SQLite);
        c = m_f->createOrSkip(__FILE__, __LINE__);
        QVERIFY(c);
        // Days for the paging: 13 March six items, 14 March five, 15 March
        // two, 18 March one; 12 March has no menu.
        const struct {
            QDate day;
            int items;
        } days[] = { { QDate(2024, 3, 13), 6 }, { QDate(2024, 3, 14), 5 }, { QDate(2024, 3, 15), 2 },
            { QDate(2024, 3, 18), 1 } };
        for (const auto& d : days) {
            m_f->menu(QStringLiteral("J1"), d.day, true);
            // Odd positions become OB and even ones PO, so 13 March has OB 1, 3, 5 and PO 2, 4, 6.
            for (int i = 1; i <= d.items; ++i)
                m_f->item(QStringLiteral("J1"), d.day, i % 2 ? QStringLiteral("OB") : QStringLiteral("PO"), i, 50 + i);
        }
        m_f->insert(QStringLiteral("Rozdeleni"),
            { { "KodTypuRozdeleni", 10 }, { "Kod", QStringLiteral("BEZ") },
                { "Popis", QStringLiteral("Bez vlastností") }, { "DatumVytvoreni", QDate(2020, 1, 1) } });
        for (const TEmployment* e : { &kNoProperties, &kNoCanteen }) {
            m_f->person(e->RC, QStringLiteral("Zkušební"), e->OsobniCislo);
            m_f->employment(*e);
        }
        m_f->membership(kNoProperties, 10, QStringLiteral("BEZ"), QDate(2020, 1, 1));
        m_f->membership(kNoProperties, 8, QStringLiteral("J1"), QDate(2020, 1, 1));
        // No row of type 8 here: that is the membership which ties the other relation to canteen
        // J1.
        m_f->membership(kNoCanteen, 10, QStringLiteral("SRA"), QDate(2020, 1, 1));
        auto params = TDatabaseConnectionParameters::Create(
            TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\Database"), true), {});
        // Returns the shared container to its root, so later reads do not start below \Database.
        TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\"), false);
        params->setConnectionType(0);
        // Points the module at the database the fixture has just filled. This has to happen before
        // the module is created and connects.
        params->SetMDBDatabasePath(
            ConnectionStringValue(m_f->database().connectionString(), QStringLiteral("Data Source")));
        m_module = TAbstractDataModule::Create<TMainDataModule>();
        QVERIFY(m_module->Connection && m_module->Connection->Connected());
    }
    void setUpCase()
    {
        // The program's clock and the server's are separate and are both set to 6 March 2024,
        // 10:00.
        SetClockForTests([] { return EncodeDateTime(QDate(2024, 3, 6), QTime(10, 0)); });
        m_server = at(2024, 3, 6, 10, 0);
        TMgr_Objednavani::SetServerClock([this](TADOConnection&) { return m_server; });
        screen(1024, 768);
        allRights();
    }
    void cleanUpCase()
    {
        // An empty function takes the replacement away again; the one for the server clock
        // captures this object and must not outlive it.
        SetClockForTests({});
        TMgr_Objednavani::SetServerClock({});
        SetScreenRect(QRect());
        allRights();
    }
    void tearDownFixture()
    {
        // The module goes first, because its connection is open on the database that m_f set up.
        m_module.reset();
        TVelAbstractDataModule::SetTypeOfProgram(0);
        c = nullptr;
        m_f.reset();
        m_env.reset();
    }
};
