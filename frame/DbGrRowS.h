#pragma once

#include "foundation/ConfigurationContainer.h"
#include "foundation/GSysUtil.h"
#include "frame/Formula.h"
#include "platform/ui/DBGrids.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

class TCustomADODataSet;
class TField;

enum TDBGridRowSettingsRowType { rrtALL, rrtODD, rrtEVEN };
enum TDBGridRowSettingsConditionType { rctNONE, rctVALUES, rctFORMULA };

// One colour rule of a grid's rows. Colours are the stored 32-bit values;
// a negative one leaves the colour as it is.
struct TDBGridRowSettingsRec {
    QString description;
    TColor backgroundcolor = -1;
    TColor textcolor = -1;
    TDBGridRowSettingsRowType rowtype = rrtALL;
    TDBGridRowSettingsConditionType conditiontype = rctNONE;
    QString fieldname;
    QString values;
    QString formulastr;
    bool ignorecolumns = false;
    // The parsed formula; never stored. Copies of a rule share it.
    std::shared_ptr<TExpressionEvaluator> evaluator;
};
using TDBGridRowSettingsArray = std::vector<TDBGridRowSettingsRec>;

// A window that adds variables of its own to every row-colour formula (the
// browsers); the manager asks its owner for it.
class IRowSettingsVariables {
public:
    virtual ~IRowSettingsVariables() = default;
    virtual void AddRowSettingsVariables(TExpressionEvaluator* evaluator) = 0;
};

// The ordered colour rules of one grid: stored, loaded, shared by all users
// of a list, and applied to each painted cell. Order is priority: every rule
// that matches is applied, a later one over an earlier one.
class TDBGridRowSettingsManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TDBGridRowSettingsManager")
public:
    TDBGridRowSettingsManager(TGConfigurationContainer* _ccf, QObject* AOwner, TCustomADODataSet* _dataSet);
    ~TDBGridRowSettingsManager() override;

    int GetCount() const { return int(settings.size()); }
    void ClearAll();
    TDBGridRowSettingsRec GetGridRowSettings(int index) const;
    void SetGridRowSettings(int index, const TDBGridRowSettingsRec& rule);
    void NewSettings();
    void DeleteSettings(int index);
    void MoveSettings(int oldindex, int newindex);
    QString GetConditionText(int index) const;

    void StoreSettingsToCCF(TGConfigurationContainer* target) const;
    // A failure (a damaged container) leaves the rules as they were.
    void LoadSettingsFromCCF(const TGConfigurationContainer* source);
    void StoreSettingsToFile(const QString& filename, const QString& browsername) const;
    // False when the user kept the rules after the question about another list.
    bool LoadSettingsFromFile(const QString& filename, const QString& browsername);
    // Only an administrator may write the shared rules: their formulas run in
    // every user's session.
    void StoreAllUsersSettings(const QString& browsername) const;
    void LoadAllUsersSettings(const QString& browsername);
    void LoadSettingsFromArray(const TDBGridRowSettingsArray& rules);
    void AppendSettingsFromArray(const TDBGridRowSettingsArray& rules);
    bool LoadSettingsFromCCFOrArray(const TGConfigurationContainer* source, const TDBGridRowSettingsArray& rules);

    std::unique_ptr<TExpressionEvaluator> CreateEvaluator() const;
    void CreateEvaluators();
    void ParseExpressions();
    void InitExpressions();
    void addVariable(const QString& name, const QString& description, const QVariant& value, TField* field);
    void setVariableValue(const QString& name, const QVariant& value);

    // Whether the rule matches the dataset's current record; raises when a
    // formula cannot be evaluated.
    bool EvaluateCondition(int index, TCustomADODataSet* dataset, bool odd) const;
    void SelectColors(bool odd, bool columncolordefined, TColor& backgroundcolor, TColor& textcolor) const;
    // The grid's row-colour hook: the dataset stands on the painted record.
    // The colours of one row are worked out once for each value of the
    // column-colour flag and reused for its other cells.
    void DrawColumnCell(const TDBGridCellColorRequest& request, TColor& backgroundcolor, TColor& textcolor);
    // Routes the grid's cell colours to the rules (while this manager lives).
    void AttachToGrid(TDBGrid* grid);

    QStringList GetSourceStrings() const;
    static QString SettingsToSourceString(const TDBGridRowSettingsRec& rule, bool last);

    // The rules read from a stored list, in the order of their numbers.
    static TDBGridRowSettingsArray ReadSettings(const TGConfigurationContainer* source);

    TDBGridRowSettingsArray settings;
    TGConfigurationContainer* ccf;
    TCustomADODataSet* dataSet;

private:
    struct RowColors {
        bool valid = false;
        TColor background = -1;
        TColor text = -1;
    };
    const TDBGrid* m_cachedGrid = nullptr;
    int m_cachedRecNo = -1;
    RowColors m_cached[2];
};
