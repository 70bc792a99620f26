/*
 * Converts a report template between XML and a tree of components, and looks up the report's
 * pages, variables and data sets. Loading builds the whole tree under a separate root and moves it
 * into the report only when the document has parsed to its end, so a failed load leaves the
 * current template in place. Saving walks the tree back, one element for a component and one
 * attribute for a property. Variables are nodes of that tree and are saved with it, while the
 * added data sets are plain pointers kept beside it.
 */
#include "platform/report/Report.h"
#include "platform/report/ReportDataSet.h"
#include "platform/os/CodePage1250.h"
#include "platform/os/Translation.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>

namespace {

constexpr int kMaxNesting = 64;

// Fills target from the element the reader stands on and consumes everything up to its end tag, so
// the caller's loop goes on with the next sibling. The root is depth 0: elements down to depth 64
// are read and one at depth 65 raises, which bounds the recursion.
void ReadElement(QXmlStreamReader& xml, TfrxComponent& target, int depth)
{
    if (depth > kMaxNesting)
        throw ERepError(_(QStringLiteral("šablona sestavy je vnořena příliš hluboko")));
    // Attributes belong to the current token and must be taken before readNextStartElement moves
    // the reader on.
    for (const QXmlStreamAttribute& a : xml.attributes())
        target.SetProp(a.qualifiedName().toString(), a.value().toString());
    // This is false at the end tag and also on an XML error. An error therefore only unwinds the
    // recursion, and LoadFromData reports it through hasError.
    while (xml.readNextStartElement()) {
        auto child = CreateFrxComponent(xml.qualifiedName().toString());
        // The child joins the tree before its own contents are read, so an exception further down
        // frees it together with the root.
        TfrxComponent* c = target.AddChild(std::move(child));
        ReadElement(xml, *c, depth + 1);
    }
}

void WriteElement(QXmlStreamWriter& xml, const TfrxComponent& c)
{
    xml.writeStartElement(c.ClassName());
    for (const auto& p : c.Props())
        xml.writeAttribute(p.first, p.second);
    for (int i = 0; i < c.ChildCount(); ++i)
        WriteElement(xml, *c.Child(i));
    xml.writeEndElement();
}

} // namespace

TfrxReport::TfrxReport() : TfrxComponent(QStringLiteral("TfrxReport")) { SetKnown(true); }

TfrxReport::~TfrxReport() = default;

void TfrxReport::LoadFromData(const QByteArray& data)
{
    // Templates saved by the old ANSI programs may hold code page 1250 bytes
    // under a UTF-8 declaration.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion to QString is what runs the decoder; with auto the hasError test below would
    // come before any byte was decoded. A lone byte 0x9A, š in code page 1250, is invalid UTF-8
    // and sends the whole file to FromCP1250. The reader gets decoded text either way, so the
    // declared encoding plays no part.
    const QString decoded = utf8.decode(data);
    QXmlStreamReader xml(utf8.hasError() ? FromCP1250(data) : decoded);
    if (!xml.readNextStartElement())
        throw ERepError(_(QStringLiteral("Šablona sestavy není platné XML: %1")).arg(xml.errorString()));
    if (xml.qualifiedName() != QLatin1String("TfrxReport"))
        throw ERepError(_(QStringLiteral("Soubor neobsahuje šablonu sestavy (kořenový prvek %1)"))
                            .arg(xml.qualifiedName().toString()));
    TfrxComponent root(QStringLiteral("TfrxReport"));
    ReadElement(xml, root, 0);
    // Anything after the root element must still be well-formed.
    while (!xml.atEnd() && !xml.hasError())
        xml.readNext();
    if (xml.hasError())
        throw ERepError(_(QStringLiteral("Šablona sestavy není platné XML (řádek %1): %2"))
                            .arg(xml.lineNumber())
                            .arg(xml.errorString()));
    // Prepared pages, outline and errors came from the replaced template, so they are dropped with
    // it.
    MoveContentsFrom(root);
    m_prepared.clear();
    m_outline.clear();
    m_errors.clear();
}

void TfrxReport::LoadFromFile(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw ERepError(_(QStringLiteral("Šablonu sestavy %1 nelze načíst: %2")).arg(fileName, f.errorString()));
    LoadFromData(f.readAll());
}

QByteArray TfrxReport::SaveToData() const
{
    QByteArray out("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>");
    QBuffer buf(&out);
    // Append makes the writer start after the declaration already in the array; WriteOnly alone
    // would overwrite it.
    buf.open(QIODevice::WriteOnly | QIODevice::Append);
    QXmlStreamWriter xml(&buf);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    WriteElement(xml, *this);
    buf.close();
    if (!out.endsWith('\n'))
        out.append('\n');
    return out;
}

void TfrxReport::SaveToFile(const QString& fileName) const
{
    QSaveFile f(fileName);
    // QSaveFile writes to a temporary file that replaces the target only in commit, so a failure
    // at any of the three steps leaves an existing file as it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(SaveToData()) < 0 || !f.commit())
        throw ERepError(_(QStringLiteral("Šablonu sestavy %1 nelze zapsat: %2")).arg(fileName, f.errorString()));
}

void TfrxReport::Clear()
{
    TfrxComponent empty(QStringLiteral("TfrxReport"));
    MoveContentsFrom(empty);
    m_prepared.clear();
    m_outline.clear();
    m_errors.clear();
}

TfrxReportPage* TfrxReport::AddPage(const QString& name)
{
    auto page = CreateFrxComponent(QStringLiteral("TfrxReportPage"));
    // The unchecked cast relies on the factory making a TfrxReportPage for this class name.
    auto* p = static_cast<TfrxReportPage*>(AddChild(std::move(page)));
    p->SetName(name);
    p->SetPaperSize(9);
    p->SetMargins(10, 10, 10, 10);
    return p;
}

QString TfrxReport::MakeUniqueName(const QString& prefix) const
{
    // Counts up from 1 and takes the first free number, so gaps are filled: with Memo1 and Memo3
    // present, the prefix Memo gives Memo2.
    for (int n = 1;; ++n) {
        const QString name = prefix + QString::number(n);
        if (!FindObject(name))
            return name;
    }
}

QList<TfrxReportPage*> TfrxReport::Pages() const
{
    QList<TfrxReportPage*> pages;
    // Pages share the child list with other nodes such as Variables, which the cast skips. The
    // result keeps the order of the children.
    for (int i = 0; i < ChildCount(); ++i)
        if (auto* p = dynamic_cast<TfrxReportPage*>(Child(i)))
            pages << p;
    return pages;
}

TfrxComponent* TfrxReport::VariablesNode(bool create)
{
    TfrxComponent* node = ChildOfClass(QStringLiteral("Variables"));
    // The node is made only for a caller that is about to write, so clearing the variables does
    // not add an empty element to the saved template.
    if (!node && create)
        node = AddChild(CreateFrxComponent(QStringLiteral("Variables")));
    return node;
}

void TfrxReport::SetVariable(const QString& name, const QString& valueExpression)
{
    TfrxComponent* node = VariablesNode(true);
    for (int i = 0; i < node->ChildCount(); ++i) {
        TfrxComponent* item = node->Child(i);
        // Names match regardless of case and the stored spelling stays: setting "total" changes
        // the value of an existing "Total".
        if (item->Prop(QStringLiteral("Name")).compare(name, Qt::CaseInsensitive) == 0) {
            item->SetProp(QStringLiteral("Value"), valueExpression);
            return;
        }
    }
    TfrxComponent* item = node->AddChild(CreateFrxComponent(QStringLiteral("item")));
    item->SetProp(QStringLiteral("Name"), name);
    item->SetProp(QStringLiteral("Value"), valueExpression);
}

bool TfrxReport::HasVariable(const QString& name) const
{
    return VariableNames().contains(name, Qt::CaseInsensitive);
}

QString TfrxReport::Variable(const QString& name) const
{
    const TfrxComponent* node = ChildOfClass(QStringLiteral("Variables"));
    for (int i = 0; node && i < node->ChildCount(); ++i)
        if (node->Child(i)->Prop(QStringLiteral("Name")).compare(name, Qt::CaseInsensitive) == 0)
            return node->Child(i)->Prop(QStringLiteral("Value"));
    // An unknown name and a variable with an empty value both give an empty string; HasVariable
    // tells them apart.
    return {};
}

QStringList TfrxReport::VariableNames() const
{
    QStringList names;
    const TfrxComponent* node = ChildOfClass(QStringLiteral("Variables"));
    for (int i = 0; node && i < node->ChildCount(); ++i)
        names << node->Child(i)->Prop(QStringLiteral("Name"));
    return names;
}

void TfrxReport::ClearVariables()
{
    if (TfrxComponent* node = VariablesNode(false))
        node->ClearChildren();
}

void TfrxReport::AddDataSet(TfrxDataSet* dataSet)
{
    // Null is kept out because FindDataSet calls each entry without a test. The report does not
    // own the data set, so it must be removed before it is destroyed if the report will still be
    // searched.
    if (dataSet && std::find(m_dataSets.begin(), m_dataSets.end(), dataSet) == m_dataSets.end())
        m_dataSets.push_back(dataSet);
}

void TfrxReport::RemoveDataSet(TfrxDataSet* dataSet)
{
    m_dataSets.erase(std::remove(m_dataSets.begin(), m_dataSets.end(), dataSet), m_dataSets.end());
}

TfrxDataSet* TfrxReport::FindDataSet(const QString& userName) const
{
    for (TfrxDataSet* d : m_dataSets)
        if (d->IsNamed(userName))
            return d;
    return nullptr;
}

namespace {

// Searches depth first and returns the first match in document order. A data set component is only
// compared by name; its own children, such as parameters, are not searched.
TfrxDataSet* FindOwnDataSet(const TfrxComponent& c, const QString& name)
{
    for (int i = 0; i < c.ChildCount(); ++i) {
        TfrxComponent* child = c.Child(i);
        if (auto* q = dynamic_cast<TfrxDataSetComponent*>(child)) {
            if (q->DataSet()->IsNamed(name))
                return q->DataSet();
        } else if (TfrxDataSet* found = FindOwnDataSet(*child, name)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace

TfrxDataSet* TfrxReport::FindAnyDataSet(const QString& name) const
{
    // The template's own queries come first, so one of them hides an added data set of the same
    // name.
    if (TfrxDataSet* own = FindOwnDataSet(*this, name))
        return own;
    return FindDataSet(name);
}
