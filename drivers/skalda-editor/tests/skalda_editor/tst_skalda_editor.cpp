/*
 * Tests the terminal parameter editor from the outside: its window, its picture form and the
 * shared library that wraps it. Each test opens a window on parameter text, clicks real buttons,
 * and then checks two recorders, the simulator for what reached the terminal and the scripted
 * dialog service for what the user was shown. Both are created afresh around every test, because
 * the dialog service and the program folder are process-wide settings. The last test differs: it
 * calls the library through its C entry point and answers a real modal window from a timer.
 */
#include "SkaldaSimulator.h"

#include "drivers/skalda-editor/F_Screenshot.h"
#include "drivers/skalda-editor/mainWin.h"
#include "foundation/ConfigurationContainer.h"
#include "platform/ui/DialogService.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLibrary>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstdint>
#include <memory>

using skaldape::TImageForm;
using skaldape::TMainWindow;

namespace {

// QBuffer writes straight into the byte array it was given, so the returned bytes are the complete
// encoded PNG. Width and height are parameters so that a test can recognise its own picture by
// size.
QByteArray pngOf(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Points the editor at the simulator on the loopback address. The remaining keys are left out, and
// SetParams gives their fields the default values.
QString paramsFor(quint16 port)
{
    return QStringLiteral("Type Code=ONLINE\r\nIP address=127.0.0.1\r\nPort=%1\r\n").arg(port);
}

// The information box's text as the box shows it, line breaks made one.
QString shown(const QString& answer)
{
    QString text = TMainWindow::SentText + answer;
    // The pair has to be replaced before the single CR: "OK\r\n.\r\n" becomes "OK\n.\n", whereas
    // the opposite order would turn each CRLF into two line breaks. The single CRs come from
    // SentText itself.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

using EditParams = std::int32_t (*)(char16_t*);

} // namespace

class tst_SkaldaEditor : public QObject {
    Q_OBJECT

    std::shared_ptr<TScriptedDialogService> m_dialogs;
    std::unique_ptr<SkaldaSimulator> m_sim;

private Q_SLOTS:
    // Qt Test calls this before every test function, so each one starts with no recorded messages,
    // a listening simulator and no substitute program folder.
    void init()
    {
        m_dialogs = std::make_shared<TScriptedDialogService>();
        SetDialogService(m_dialogs);
        m_sim = std::make_unique<SkaldaSimulator>();
        m_sim->start();
        TMainWindow::setProgramFolderForTests(QString());
    }
    // The dialog service and the program folder are static settings that outlive a test; without
    // the reset the next test would inherit them. The simulator may already be gone here, as
    // refusedConnectionIsShown destroys it itself.
    void cleanup()
    {
        m_sim.reset();
        SetDialogService(nullptr);
        m_dialogs.reset();
        TMainWindow::setProgramFolderForTests(QString());
    }

    // Follows values from text to controls and, after confirming, back to text. The result is
    // parsed by a second parameters object, so the check covers what GetParamsText writes and not
    // just the fields in memory.
    void fillsAndReadsBack()
    {
        // Some keys are capitalised differently from those GetParamsText writes ("Default Screen"
        // against "Default screen"), so the values expected below also require a lookup that
        // ignores case.
        TMainWindow w(QStringLiteral("Type Code=ONLINE\r\nIP address=10.0.0.5\r\nPort=18001\r\nDefault Screen=2\r\n"
                                     "Automatic Logout=45\r\nProvest Vyuctovani=0\r\n"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Editor parametrů terminálu Skalda"));
        QCOMPARE(w.CB_TypeCode->currentText(), QStringLiteral("ONLINE"));
        QCOMPARE(w.E_IPAddress->text(), QStringLiteral("10.0.0.5"));
        QCOMPARE(w.E_Port->text(), QStringLiteral("18001"));
        QCOMPARE(w.CB_DefaultScreen->currentText(), QStringLiteral("Refekta"));
        QCOMPARE(w.SE_AutomaticLogout->value(), 45);
        QCOMPARE(w.SE_AutomaticLogout->maximum(), 3600);
        QVERIFY(!w.CB_ProvestVyuctovani->isChecked());
        // Only the type and the port are changed; the screen, the logout time and the check box
        // must come back as they were loaded.
        w.CB_TypeCode->setCurrentIndex(0);
        w.E_Port->setText(QStringLiteral("19000"));
        w.B_OK->click();
        QCOMPARE(w.result(), int(QDialog::Accepted));
        TRefektaTouchscreenParameters back;
        back.SetParams(w.params.GetParamsText());
        QCOMPARE(back.TypeCode, QStringLiteral("OFFLINE"));
        QCOMPARE(back.Port, 19000);
        QCOMPARE(back.DefaultScreen, 2);
        QCOMPARE(back.AutomaticLogout, 45);
        QVERIFY(!back.ProvestVyuctovani);
    }

    // The default type "OT" matches no item: no type chosen, and confirming
    // writes neither a type nor an empty address.
    void defaultsWriteNoTypeNorAddress()
    {
        TMainWindow w(TRefektaTouchscreenParameters::GetDefaultParams());
        QCOMPARE(w.CB_TypeCode->currentIndex(), -1);
        w.B_OK->click();
        QCOMPARE(w.result(), int(QDialog::Accepted));
        const QString text = w.params.GetParamsText();
        // AddLine drops a key whose value is empty, so a missing key proves that the field was
        // empty after confirming.
        QVERIFY2(!text.contains(QStringLiteral("Type Code")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("IP address")), qPrintable(text));
    }

    // A result of 0 means the dialog was neither accepted nor closed by the click. The message has
    // to quote the offending text, so that the user can see which entry was refused.
    void portThatIsNoIntegerKeepsTheWindowOpen()
    {
        TMainWindow w(paramsFor(m_sim->port()));
        w.E_Port->setText(QStringLiteral("18x"));
        w.B_OK->click();
        QCOMPARE(w.result(), 0);
        QCOMPARE(m_dialogs->messages.size(), 1);
        QVERIFY2(m_dialogs->messages[0].text.contains(QStringLiteral("18x")), qPrintable(m_dialogs->messages[0].text));
        // A maintenance action reads the same controls and sends nothing.
        w.B_OdeslatPrikaz->click();
        QCOMPARE(m_dialogs->messages.size(), 2);
        // No connection at all, not merely no command: the port is converted before the terminal
        // is contacted.
        QCOMPARE(m_sim->connections(), 0);
    }

    // One click sends two commands, the setting and then the reload, each over a connection of its
    // own. Only the answer to the first is shown, hence two connections but a single message.
    void terminalCodeSendsThePairAndShowsTheFirstAnswer()
    {
        m_sim->setAnswer(QStringLiteral("SetTerminal R 12"), { "OK terminal 12", "." });
        m_sim->setAnswer(QStringLiteral("ExitAndReload"), { "OK reload", "." });
        TMainWindow w(paramsFor(m_sim->port()));
        w.E_KodTerminalu->setText(QStringLiteral("12"));
        w.B_Terminal->click();
        QCOMPARE(
            m_sim->received(), (QStringList { QStringLiteral("SetTerminal R 12"), QStringLiteral("ExitAndReload") }));
        QCOMPARE(m_sim->connections(), 2);
        QCOMPARE(m_dialogs->messages.size(), 1);
        // The expected text keeps the line with the single dot, because the end mark of an answer
        // is shown as part of it.
        QCOMPARE(m_dialogs->messageTexts(), QStringList { shown(QStringLiteral("OK terminal 12\r\n.\r\n")) });
    }

    // An error line is the terminal's answer like any other.
    void commandAnsweredWithAnErrorIsShown()
    {
        m_sim->setAnswer(QStringLiteral("Neco"), { "ERR neznamy prikaz", "." });
        TMainWindow w(paramsFor(m_sim->port()));
        w.CB_Prikaz->setCurrentText(QStringLiteral("Neco"));
        w.B_OdeslatPrikaz->click();
        QCOMPARE(m_dialogs->messages.size(), 1);
        QCOMPARE(m_dialogs->messageTexts(), QStringList { shown(QStringLiteral("ERR neznamy prikaz\r\n.\r\n")) });
        // The box must be the informational one: the exchange itself succeeded, whatever the
        // terminal answered.
        QCOMPARE(m_dialogs->messages[0].type, TMsgDlgType::mtInformation);
    }

    // The temporary folder is empty, so REFEKTA.CCF cannot be found. The failure has to come
    // before the terminal is contacted, and the message may carry further detail after the fixed
    // text, which is why only its start is compared.
    void connectionWithoutTheFileSendsNothing()
    {
        QTemporaryDir dir;
        TMainWindow::setProgramFolderForTests(dir.path());
        TMainWindow w(paramsFor(m_sim->port()));
        w.B_Connection->click();
        QCOMPARE(m_sim->connections(), 0);
        QCOMPARE(m_dialogs->messages.size(), 1);
        QVERIFY2(
            m_dialogs->messages[0].text.startsWith(TMainWindow::CcfErrorText), qPrintable(m_dialogs->messages[0].text));
    }

    // The expected command is built with databaseConnectionString itself, so the test does not
    // repeat the format of that text. The separate check that it contains the database path keeps
    // the comparison from passing on an unrelated string.
    void connectionSendsTheStoredConnection()
    {
        QTemporaryDir dir;
        const QString database = dir.filePath(QStringLiteral("refekta.db"));
        {
            // The inner block drops the container handle once the file is saved, so the editor
            // reads the settings from disk.
            TGContainerPtr ccf = TGConfigurationContainer::Create();
            TGConfigurationContainer* node = ccf->setContext(QStringLiteral("\\Database"), true);
            node->currentSetString(QStringLiteral("MDBDatabasePath"), database, true);
            ccf->saveToFile(dir.filePath(QStringLiteral("REFEKTA.CCF")));
        }
        TMainWindow::setProgramFolderForTests(dir.path());
        const QString connection = TMainWindow::databaseConnectionString();
        QVERIFY2(connection.contains(database), qPrintable(connection));
        m_sim->setAnswer(QStringLiteral("SetConnection ") + connection, { "OK", "." });
        m_sim->setAnswer(QStringLiteral("ExitAndReload"), { "OK", "." });
        TMainWindow w(paramsFor(m_sim->port()));
        w.B_Connection->click();
        QCOMPARE(m_sim->received(),
            (QStringList { QStringLiteral("SetConnection ") + connection, QStringLiteral("ExitAndReload") }));
        QCOMPARE(m_dialogs->messages.size(), 1);
        QCOMPARE(m_dialogs->messageTexts(), QStringList { shown(QStringLiteral("OK\r\n.\r\n")) });
    }

    void refusedConnectionIsShown()
    {
        // The port has to be read before the simulator is destroyed; afterwards nothing listens
        // there and the connection attempt fails.
        const quint16 port = m_sim->port();
        m_sim.reset();
        TMainWindow w(paramsFor(port));
        w.B_OdeslatPrikaz->click();
        QCOMPARE(m_dialogs->messages.size(), 1);
        QCOMPARE(m_dialogs->messages[0].type, TMsgDlgType::mtError);
        QVERIFY(w.isVisible() || w.result() == 0);
    }

    // The scripted service hands the dialog to the callback instead of waiting for a user. If
    // another kind of dialog came up, the size would stay invalid and the comparison with 40 x 20
    // would fail.
    void screenshotShowsThePicture()
    {
        m_sim->setBinary(QStringLiteral("Screenshot"), pngOf(40, 20));
        QSize shown;
        m_dialogs->answerDialog([&](QDialog* d) {
            auto* form = qobject_cast<TImageForm*>(d);
            if (form)
                shown = form->picture().size();
            return int(QDialog::Rejected);
        });
        TMainWindow w(paramsFor(m_sim->port()));
        w.B_Screenshot->click();
        QCOMPARE(m_dialogs->dialogs.size(), 1);
        QCOMPARE(shown, QSize(40, 20));
        QCOMPARE(m_sim->received(), QStringList { QStringLiteral("Screenshot") });
    }

    // Covers both directions of the picture form without a terminal: loading from a stream, with
    // junk raising an exception, and saving to a file whose name the scripted service supplies.
    void imageFormRefusesWhatIsNoPngAndSavesByExtension()
    {
        TImageForm form(nullptr);
        QBuffer junk;
        junk.setData("not a picture");
        junk.open(QIODevice::ReadOnly);
        QVERIFY_THROWS_EXCEPTION(Exception, form.LoadImageFromStream(&junk));
        QByteArray png = pngOf(8, 6);
        QBuffer stream(&png);
        stream.open(QIODevice::ReadOnly);
        stream.seek(png.size()); // read from the start whatever the position
        form.LoadImageFromStream(&stream);
        QCOMPARE(form.picture().size(), QSize(8, 6));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("obrazek.bmp"));
        m_dialogs->answerFile(file);
        QVERIFY(form.B_UlozitObrazekClick());
        QCOMPARE(m_dialogs->files.value(0).defaultExtension, QStringLiteral("png"));
        QFile saved(file);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // "BM" is the signature at the start of a BMP file. It shows that the extension chosen by
        // the user decides the format, although the dialog offers png as the default.
        QCOMPARE(saved.read(2), QByteArray("BM"));
        QCOMPARE(QImage(file).size(), QSize(8, 6));
    }

    // Produces pictures of both pages and runs only when the environment names a folder. The port
    // is just a value to display, since nothing is sent.
    void screenshot()
    {
        const QString folder = qEnvironmentVariable("REFEKTA_SCREENSHOTS");
        if (folder.isEmpty())
            QSKIP("REFEKTA_SCREENSHOTS names no folder");
        TMainWindow w(paramsFor(18000));
        w.show();
        QVERIFY(w.grab().save(folder + QStringLiteral("/skalda_editor_settings.png")));
        w.PageControl->setCurrentIndex(1);
        QVERIFY(w.grab().save(folder + QStringLiteral("/skalda_editor_maintenance.png")));
    }

    // ---- the library, as the driver calls it

    void libraryConfirmsAndCancels_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("result");
        // The second column is the return value of editParams: -1 for confirmed, 0 for cancelled.
        QTest::newRow("OK") << "B_OK" << -1;
        QTest::newRow("Storno") << "B_Storno" << 0;
    }
    void libraryConfirmsAndCancels()
    {
        QFETCH(QString, button);
        QFETCH(int, result);
        QLibrary library(qEnvironmentVariable("SKALDA_PE_LIBRARY"));
        QVERIFY2(library.load(), qPrintable(library.errorString()));
        auto edit = reinterpret_cast<EditParams>(library.resolve("editParams"));
        QVERIFY(edit);
        // The library shows real windows; answer them by their buttons.
        SetDialogService(std::make_shared<TWidgetDialogService>());
        QString seen;
        // The call to edit returns only after the window has closed, so the answer is queued
        // beforehand and runs inside the window's own event loop.
        QTimer::singleShot(0, this, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            seen = modal->windowTitle();
            // The port is changed in both rows. In the cancelled row this shows that an edit
            // already typed in is discarded.
            if (auto* port = modal->findChild<QLineEdit*>(QStringLiteral("E_Port")))
                port->setText(QStringLiteral("18123"));
            if (auto* b = modal->findChild<QPushButton*>(button))
                b->click();
        });
        char16_t buffer[2049];
        const QString before = QStringLiteral("Port=18000\r\nJina=ponechat");
        // The filler makes stray writes visible. The text takes 25 characters, the terminator sits
        // at index 25, and every element from 26 to 2048 remains '#'.
        for (int i = 0; i < 2049; ++i)
            buffer[i] = u'#';
        for (int i = 0; i < before.size(); ++i)
            buffer[i] = char16_t(before.at(i).unicode());
        buffer[before.size()] = u'\0';
        char16_t original[2049];
        std::copy(buffer, buffer + 2049, original);
        QCOMPARE(edit(buffer), result);
        QCOMPARE(seen, QStringLiteral("Editor parametrů terminálu Skalda"));
        if (result == 0) {
            // Cancelling must leave the caller's whole buffer alone, including the part behind the
            // terminator.
            QVERIFY(std::equal(buffer, buffer + 2049, original));
        } else {
            const QString after = QString::fromUtf16(buffer);
            QVERIFY2(after.contains(QStringLiteral("Port=18123")), qPrintable(after));
        }
        QVERIFY(!QApplication::activeModalWidget());
    }
};

// QTEST_MAIN supplies the application object that widgets need. The moc output is included below
// because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(tst_SkaldaEditor)
#include "tst_skalda_editor.moc"
