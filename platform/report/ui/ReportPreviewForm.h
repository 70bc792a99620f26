#pragma once

// The modal preview window over the engine's preview widget, with the
// report's PreviewOptions.Buttons: print, load and save of prepared-report
// files, export (a menu of the registered export filters), quick export to
// PDF, zoom, find, outline, page set-up, tools (a menu of every command),
// edit and the navigator. Zoom and window size are kept in the engine's
// settings store, so the next preview opens as this one was left.

#include "platform/report/ReportPreview.h"

#include <QDialog>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QMenu;
class QSpinBox;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TfrxReport;

// The settings store and group of the engine's settings.
QString FrxEngineSettingsStore();

class TfrxPreviewForm : public QDialog {
    Q_OBJECT
public:
    TfrxPreviewForm(TfrxReport& report, QWidget* parent = nullptr);
    ~TfrxPreviewForm() override;

    TfrxPreviewWidget* Preview() const { return m_preview; }
    QToolBar* ToolBar() const { return m_toolBar; }
    QTreeWidget* OutlineTree() const { return m_outline; }
    QMenu* ExportMenu() const { return m_exportMenu; }
    QMenu* ToolsMenu() const { return m_toolsMenu; }
    // What is shown: the caller's report, or a loaded prepared-report file.
    TfrxReport& Shown() const { return m_loaded ? *m_loaded : m_report; }
    bool ShowsLoadedFile() const { return m_loaded != nullptr; }

    // The toolbar's commands, as its buttons run them.
    void PrintReport();
    void QuickExport();
    void Find();
    void FindNext();
    void PageSetup();
    void EditReport();
    // The shown pages into a prepared-report file, and such a file shown in
    // their place (without template or data: it cannot be prepared again).
    void SaveToFile();
    void LoadFromFile();
    // Zoom combo entries: a percentage, or the page width / whole page.
    void SetZoomText(const QString& text);

private:
    QAction* AddButton(unsigned button, const QString& name, const QString& text, std::function<void()> run);
    void NotFound();
    void FillOutline();
    void OutlineClicked(QTreeWidgetItem* item);
    void UpdateNavigator();
    void UpdateZoomText();
    void Reprepare();
    void RunExport(const QString& filterName);
    void LoadSettings();
    void SaveSettings();
    bool FindFrom(int page, int object, int line);
    void FillToolsMenu();
    // Page set-up and edit prepare the report again: not for a loaded file.
    void UpdateReprepareCommands();

    TfrxReport& m_report;
    TfrxPreviewWidget* m_preview;
    QToolBar* m_toolBar;
    QTreeWidget* m_outline;
    QMenu* m_exportMenu = nullptr;
    QMenu* m_toolsMenu = nullptr;
    std::unique_ptr<TfrxReport> m_loaded;
    // The toolbar's and the tools menu's page set-up and edit.
    QList<QAction*> m_reprepareCommands;
    QComboBox* m_zoom = nullptr;
    QSpinBox* m_pageEdit = nullptr;
    QLabel* m_pageCount = nullptr;
    QString m_findText;
    bool m_findCase = false;
    // The last hit: page, object and line.
    int m_hitPage = -1, m_hitObject = -1, m_hitLine = -1;
};
