// Helpers shared by the meal tests.

#pragma once

#include "domain/ordering/ui/tests/OrderingUiFixture.h"

#include "domain/ordering/ui/BI_Jidlo_Jidelnicek.h"
#include "domain/ordering/ui/BI_TypDennihoJidla_Jidelnicek.h"
#include "domain/ordering/ui/B_DruhJidla.h"
#include "domain/ordering/ui/B_Jidlo.h"
#include "domain/ordering/ui/B_TypDennihoJidla.h"
#include "domain/ordering/ui/B_VydejniMisto.h"
#include "domain/ordering/ui/F_DruhJidla.h"
#include "domain/ordering/ui/F_Jidlo.h"
#include "domain/ordering/ui/F_TypDennihoJidla.h"
#include "domain/ordering/ui/F_VydejniMisto.h"
#include "domain/ordering/ui/MealsCommon.h"
#include "domain/persons/B_Fotografie.h"
#include "foundation/Picture.h"
#include "platform/ui/ColorBox.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Image.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace orderinguitest;

namespace {

// Meals: 1 OB/K1, 2 PO/K1, 3 OB/K2, 4 without a type/K2.
void seedMeals(TCanteenFixture& c)
{
    // The kinds go in first, as the meals below refer to them by code.
    c.insert(QStringLiteral("DruhJidla"), { { "Kod", QStringLiteral("K1") }, { "Popis", QStringLiteral("Maso") } });
    c.insert(QStringLiteral("DruhJidla"), { { "Kod", QStringLiteral("K2") }, { "Popis", QStringLiteral("Bezmasé") } });
    const struct {
        int serial;
        const char* popis;
        const char* type;
        const char* kind;
    } meals[] = { { 1, "Guláš", "OB", "K1" }, { 2, "Vývar", "PO", "K1" }, { 3, "Rizoto", "OB", "K2" },
        { 4, "Salát", nullptr, "K2" } };
    // A null type becomes an invalid QVariant, so meal 4 gets NULL and not an empty code. The
    // names hold accented letters and are read as UTF-8; the codes are plain ASCII.
    for (const auto& m : meals)
        c.insert(QStringLiteral("Jidlo"),
            { { "SERIAL", m.serial }, { "POPIS", QString::fromUtf8(m.popis) },
                { "TYPDENNIHOJIDLA", m.type ? QVariant(QString::fromLatin1(m.type)) : QVariant() },
                { "druhJidla", QString::fromLatin1(m.kind) }, { "cenaJidla_A", 50.0 } });
}

// Goes through TPicture, so the bytes have the form the program itself saves for a bitmap. The
// attribute keeps a source that includes this header without calling the helper free of warnings.
[[maybe_unused]] QByteArray bitmapBytes(const QColor& color)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(color);
    TPicture p;
    p.setImage(image, pkBitmap);
    QByteArray bytes;
    p.saveToData(bytes);
    return bytes;
}

// The file lives as long as dir. A second picture in the same directory needs its own name, or it
// replaces the first.
[[maybe_unused]] QString pngFile(
    const QTemporaryDir& dir, const QColor& color, const QString& name = QStringLiteral("obr.png"))
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(color);
    const QString path = dir.filePath(name);
    image.save(path, "PNG");
    return path;
}

// The caller owns the browser, which has no parent. Declare it after the fixture, so that it is
// destroyed before the connection it was given.
template <class T> std::unique_ptr<T> browser(Fixture& f)
{
    return std::unique_ptr<T>(TAbstractBrowser::Create<T>(nullptr, f.ccf.get(), QString(), nullptr));
}

// The form works on the caller's dataset and does not take it over here, so the dataset is
// declared before the form.
template <class T> std::unique_ptr<T> form(Fixture& f, TCustomADODataSet* ds)
{
    return std::unique_ptr<T>(TAbstractBrowserForm::Create<T>(nullptr, f.ccf.get(), ds));
}

// A macro because the return has to leave the test function itself, which a helper function could
// not do.
#define OPEN_OR_SKIP(f, seed)                                                                                          \
    if (!(f).open(seed))                                                                                               \
        return;

} // namespace
