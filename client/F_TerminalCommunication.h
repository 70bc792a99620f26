#pragma once

#include "frame/ASSForm.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class TADOConnection;
class TADOQuery;
class TAgentExecutor;
class TDataSource;
class TDBLookupComboBox;

// One listed terminal, as its Terminal row gives it.
struct TTerminalInfo {
    QString kod;
    QString popis;
    QString textNaTerminalu;
    int kodUrceni = 0;
    QString driver;
    QString parametry;
    QString nazevPocitace;
    QString kodLinky;
    bool bezMonitorovani = false;
    bool pouzitKodKarty2 = false;
    bool generovatNastaveniBezCasu = false;
    bool ignorovatNeznamaIDMedia = false;
    bool writeToLOG = false;
    QString LOGFile;
};

// The choice of the terminals of this computer for one action of the
// terminal agent, which it then runs for all of them.
class TTerminalCommunicationForm : public TAbstractStatusSavingForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TTerminalCommunicationForm")
public:
    // The action numbers are the agent's task numbers.
    enum TActionType {
        atReadOrders = 0,
        atGenerateMenu = 1,
        atReadDispensing = 2,
        atGenerateDispensing = 3,
        atSetDateTime = 4,
    };
    static constexpr int DefaultKodWidth = 100;
    static constexpr int DefaultPopisWidth = 250;
    static inline const QString TerminalAgent = QStringLiteral("Refekta_Agent_Terminal.exe");

    // CreateCustom: the widths kept in _ccf are restored and the terminals
    // of the action listed.
    TTerminalCommunicationForm(QWidget* owner, TADOConnection* _connection, int _agentConnectionTimeout,
        const QString& _userName, TGConfigurationContainer* _ccf, int _actionType);
    ~TTerminalCommunicationForm() override;

    // The caption and the help context of an action; empty and 0 for a
    // number outside the table.
    static QString ActionCaption(int actionType);
    static int ActionHelpContext(int actionType);

    TADOConnection* connection = nullptr;
    int agentConnectionTimeout = 0;
    QString userName;
    int actionType = 0;
    QString actionCaption;

    QLabel* P_Nadpis = nullptr;
    QCheckBox* CB_QF_JenRefekta = nullptr;
    TDBLookupComboBox* DBLCB_QF_Refekta = nullptr;
    TADOQuery* QL_Refekta = nullptr;
    QTreeWidget* TerminalsListView = nullptr;
    QAction* A_OK = nullptr;
    QAction* A_Cancel = nullptr;
    QPushButton* B_OK = nullptr;
    QPushButton* B_Cancel = nullptr;

    int count() const { return int(m_terminals.size()); }
    const TTerminalInfo& terminals(int index) const { return *m_terminals.at(size_t(index)); }
    // Every listed terminal takes part.
    bool terminalSelection(int index) const;

    void LoadTerminals();
    void ClearTerminals();
    // The codes of the selected terminals not on the line (all of them for
    // an empty line), joined by ';'.
    QString GetTerminalCodes(const QString& line) const;
    // False only when the user chose not to go on while a dispensing
    // window runs.
    bool ConfirmDispensingNotRunning();
    void RunTerminalAgent();

    void A_OKExecute();
    void A_CancelExecute();
    void CB_QF_JenRefektaClick();
    void DBLCB_QF_RefektaClick();

    // Launches the agent that is set up and waits for its end; tests record.
    using TAgentRunner = std::function<void(TAgentExecutor& executor)>;
    static void SetAgentRunner(TAgentRunner runner);

private:
    void paintQuickFilter();
    QString terminalKindCondition() const;

    std::vector<std::unique_ptr<TTerminalInfo>> m_terminals;
    std::unique_ptr<TDataSource> m_refektaSource;
};
