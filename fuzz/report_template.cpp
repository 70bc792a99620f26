// Report templates as stored in report containers and files.
#include "platform/report/Report.h"
#include "platform/report/ReportExpression.h"
#include "platform/report/data/ReportDataComponents.h"
#include "platform/report/script/ReportScript.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Answers every reference, so that the whole of each expression is walked.
class AnyContext : public TfrxExpressionContext {
public:
    // The field's own name becomes its value, so fields evaluate as strings while names give
    // integers and aggregates a floating-point number; expressions thus meet mixed types.
    bool FieldValue(const QString&, const QString& field, QVariant& value) override
    {
        value = field;
        return true;
    }
    // The length of the name is its value, so a five-letter name evaluates to 5.
    bool NamedValue(const QString& name, QVariant& value) override
    {
        value = name.size();
        return true;
    }
    bool AggregateValue(const QString&, QVariant& value) override
    {
        value = 1.5;
        return true;
    }
    QVariant Hook(const QString& expression) override { return expression; }
};

// Goes depth first through the children. The component passed in is not examined itself, so for
// the outer call the report only supplies its children. Expansion errors in memo texts go to a
// handler that ignores them.
void WalkTexts(const TfrxComponent& c, AnyContext& ctx)
{
    for (int i = 0; i < c.ChildCount(); ++i) {
        const TfrxComponent* child = c.Child(i);
        if (auto* m = dynamic_cast<const TfrxMemoView*>(child)) {
            (void)FrxExpandText(m->Text(), ctx, [](const Exception&) {});
            for (const QString& e : FrxTextExpressions(m->Text()))
                (void)FrxFindAggregates(e);
        }
        // Starts empty for each child and stays empty unless the child is a band or a Parameters
        // component, in which case the loop below has nothing to evaluate.
        QStringList expressions;
        if (auto* b = dynamic_cast<const TfrxBand*>(child))
            expressions << b->Condition() << b->Filter() << b->OutlineText();
        // Parameters of the template's own queries.
        if (child->ClassName() == QLatin1String("Parameters"))
            for (int j = 0; j < child->ChildCount(); ++j)
                expressions << child->Child(j)->Prop(QStringLiteral("Expression"));
        for (const QString& e : expressions) {
            // Caught per expression, so one that fails does not keep the remaining ones from being
            // evaluated.
            try {
                (void)FrxEvaluate(e, ctx);
            } catch (const Exception&) {
            }
        }
        WalkTexts(*child, ctx);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    registerReportDataClasses();
    TfrxReport report;
    try {
        report.LoadFromData(bytes);
    } catch (const Exception&) {
        return 0;
    }
    AnyContext ctx;
    WalkTexts(report, ctx);
    // The template's script is compiled, never run.
    (void)FrxCompileReportScript(report);
    // The preview's buttons as stored.
    if (FrxPreviewButtonsFromText(FrxPreviewButtonsToText(report.PreviewButtons())) != report.PreviewButtons())
        std::abort();
    // What was read is written back and reads the same.
    const QByteArray saved = report.SaveToData();
    // Saved bytes are compared with saved bytes, not with the input, so a first load may normalise
    // the template. Loading here is outside any try: output of SaveToData that is refused ends the
    // run.
    TfrxReport again;
    again.LoadFromData(saved);
    if (again.SaveToData() != saved)
        std::abort();
    return 0;
}
