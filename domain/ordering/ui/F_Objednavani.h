#pragma once

#include "domain/ordering/Mgr_Objednavani.h"

#include <QPointer>
#include <QWidget>

// The ordering manager of the ordering form: its questions are touch boxes
// that close by themselves after 10 seconds, an unanswered question being
// "no" and an unanswered choice none.
class TMgr_ObjednavaniRefekta : public TMgr_Objednavani {
public:
    static constexpr int QuestionCloseTime = 10;

    // The application and the logged user come from the data module, the
    // exchange flag from the application setting.
    TMgr_ObjednavaniRefekta(QWidget* AOwner, TADOConnection* _connection, bool _objednavaniPoUzaverce,
        bool _zruseniPoUzaverce, const QString& DBLogSrcDescription);
    ~TMgr_ObjednavaniRefekta() override;

    // The window that owns the dialogs.
    QPointer<QWidget> fOwner;

    bool Question(const QString& Text, bool AnoActive) override;
    int ShowMessage(
        const QString& Text, const QString& caption1, const QString& caption2, const QString& caption3) override;
};
