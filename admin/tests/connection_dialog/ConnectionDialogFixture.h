#pragma once

// What the connection dialog's test programs share: a description of their
// own, a scripted dialog service and the texts the dialog answers with.

#include "admin/DBConnectionParametersDialog.h"
#include "database/DatabaseConnectionParameters.h"
#include "foundation/Exceptions.h"
#include "platform/ui/DialogService.h"

#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace conntest {

inline const QString Wrapper = QStringLiteral("Chyba při testu připojení k databázi!");

// A description over a node of its own, with what a test stores in it.
struct Description {
    TGContainerPtr node = TGConfigurationContainer::Create();
    std::unique_ptr<TDatabaseConnectionParameters> p = TDatabaseConnectionParameters::Create(node.get(), {});
};

// A scripted dialog service and a folder for the files of one case.
struct Env {
    Env()
    {
        dialogs = std::make_shared<TScriptedDialogService>();
        SetDialogService(dialogs);
    }
    ~Env()
    {
        SetMSSQLServerStatementForTests(nullptr);
        SetDialogService(nullptr);
    }
    std::unique_ptr<TDatabaseConnectionParametersDialog> dialog(
        bool allowCreate, const QString& app = QStringLiteral("REFEKTA"))
    {
        return std::unique_ptr<TDatabaseConnectionParametersDialog>(
            TDatabaseConnectionParametersDialog::Create(nullptr, allowCreate, d.p.get(), app));
    }
    QStringList texts() const
    {
        return dialogs->messageTexts();
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    std::shared_ptr<TScriptedDialogService> dialogs;
    Description d;
};

inline QString createdText(const QString& name)
{
    return QStringLiteral("Vytvoření databáze: ") + name + QStringLiteral(" proběhlo v pořádku.");
}

inline QString question(const QString& file)
{
    return QStringLiteral("Soubor databáze: \"") + file + QStringLiteral("\" neexistuje, má být vytvořen?");
}

// The failure an action raised; empty message when none.
inline Exception raisedBy(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e;
    }
    return Exception();
}

} // namespace conntest
