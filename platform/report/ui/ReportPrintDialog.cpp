/*
 * Lets the user choose printer, copies and pages, starting from the given TfrxPrintOptions. The
 * constructor fills the controls from those options and the shared TfrxPrinters list. OK runs
 * Accept, which closes the dialog only when the page numbers can be parsed. The caller must then
 * call Apply to get the choices, and ask CurrentPageOnly separately, because Apply does not record
 * that choice.
 */
#include "platform/report/ui/ReportPrintDialog.h"

#include "platform/report/ui/ReportPrinters.h"
#include "platform/report/ui/ReportUI.h"
#include "platform/ui/DialogService.h"
#include "platform/os/Translation.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

TfrxPrintDialog::TfrxPrintDialog(int pageCount, int currentPage, const TfrxPrintOptions& options, QWidget* parent)
    : QDialog(parent), m_pageCount(pageCount)
{
    setWindowTitle(_(QStringLiteral("Tisk")));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_printer = new QComboBox(this);
    m_printer->setObjectName(QStringLiteral("PrinterCombo"));
    TfrxPrinters& printers = TfrxPrinters::Instance();
    m_printer->addItems(printers.Printers());
    // An empty name preselects the list's current printer. A name not in the list gives -1, which
    // the next line turns into the first entry.
    const int chosen = options.Printer.isEmpty() ? printers.PrinterIndex() : printers.IndexOf(options.Printer);
    m_printer->setCurrentIndex(std::max(0, chosen));
    form->addRow(_(QStringLiteral("Tiskárna:")), m_printer);
    m_copies = new QSpinBox(this);
    m_copies->setObjectName(QStringLiteral("CopiesEdit"));
    // The range is set before the value because a spin box clamps to its current range: under the
    // default maximum of 99, 150 copies would become 99.
    m_copies->setRange(1, 999);
    m_copies->setValue(std::max(1, options.Copies));
    form->addRow(_(QStringLiteral("Počet kopií:")), m_copies);
    m_collate = new QCheckBox(_(QStringLiteral("Kompletovat")), this);
    m_collate->setObjectName(QStringLiteral("CollateCB"));
    m_collate->setChecked(options.Collate);
    form->addRow(QString(), m_collate);
    layout->addLayout(form);
    auto* pages = new QGroupBox(_(QStringLiteral("Stránky")), this);
    auto* pagesLayout = new QVBoxLayout(pages);
    m_all = new QRadioButton(_(QStringLiteral("Všechny")), pages);
    m_all->setObjectName(QStringLiteral("AllRB"));
    m_current = new QRadioButton(_(QStringLiteral("Aktuální (%1)")).arg(currentPage), pages);
    m_current->setObjectName(QStringLiteral("CurrentRB"));
    m_numbers = new QRadioButton(_(QStringLiteral("Čísla stránek:")), pages);
    m_numbers->setObjectName(QStringLiteral("NumbersRB"));
    m_pageNumbers = new QLineEdit(options.PageNumbers, pages);
    m_pageNumbers->setObjectName(QStringLiteral("PageNumbersEdit"));
    m_pageNumbers->setPlaceholderText(_(QStringLiteral("např. 1,3,5-12")));
    (options.PageNumbers.isEmpty() ? m_all : m_numbers)->setChecked(true);
    // textEdited fires only when the user types, so filling the field from code leaves the radio
    // buttons alone.
    connect(m_pageNumbers, &QLineEdit::textEdited, this, [this] { m_numbers->setChecked(true); });
    pagesLayout->addWidget(m_all);
    pagesLayout->addWidget(m_current);
    pagesLayout->addWidget(m_numbers);
    pagesLayout->addWidget(m_pageNumbers);
    layout->addWidget(pages);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(_(QStringLiteral("Tisk")));
    buttons->button(QDialogButtonBox::Cancel)->setText(_(QStringLiteral("Storno")));
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrxPrintDialog::Accept);
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { done(mrCancel); });
    layout->addWidget(buttons);
}

// Runs FrxPageList only for its exception: input such as "5-3" shows the error and keeps the
// dialog open for correction. Empty text passes, as it stands for all pages.
void TfrxPrintDialog::Accept()
{
    if (m_numbers->isChecked()) {
        try {
            (void)FrxPageList(m_pageNumbers->text(), m_pageCount);
        } catch (const Exception& e) {
            FrxShowErrorBox(this, windowTitle(), e.Message());
            return;
        }
    }
    done(mrOk);
}

bool TfrxPrintDialog::CurrentPageOnly() const { return m_current->isChecked(); }

void TfrxPrintDialog::Apply(TfrxPrintOptions& options) const
{
    options.Printer = m_printer->currentText();
    options.Copies = m_copies->value();
    options.Collate = m_collate->isChecked();
    // Empty means all pages to FrxPageList, and it is also what the current-page choice leaves
    // here.
    options.PageNumbers = m_numbers->isChecked() ? m_pageNumbers->text().trimmed() : QString();
}
