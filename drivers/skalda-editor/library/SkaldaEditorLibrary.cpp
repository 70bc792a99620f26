// libSkalda_PE_R.so: the Skalda driver's parameter editor. The driver loads
// it for one call and unloads it at once, so the call leaves nothing of its
// own running in the host's application object.
#include "drivers/skalda-editor/mainWin.h"

#include "foundation/Exceptions.h"
#include "foundation/translationUtils.h"
#include "foundation/ui/GMessags.h"
#include "platform/ui/DialogService.h"

#include <QApplication>
#include <QThread>

#include <cstdint>
#include <cstdio>

namespace {

constexpr int ParamsCapacity = 2048;

QString readBuffer(const char16_t* buffer)
{
    int n = 0;
    while (n < ParamsCapacity && buffer[n] != u'\0')
        ++n;
    return QString(reinterpret_cast<const QChar*>(buffer), n);
}

void writeBuffer(char16_t* buffer, const QString& text)
{
    const int n = int(std::min<qsizetype>(text.size(), ParamsCapacity));
    for (int i = 0; i < n; ++i)
        buffer[i] = char16_t(text.at(i).unicode());
    buffer[n] = u'\0';
}

} // namespace

extern "C" __attribute__((visibility("default"))) std::int32_t editParams(char16_t* params)
{
    if (!params)
        return 0;
    // Widgets need the host's own application object and its window thread;
    // the editor never makes one of its own.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())
        || QThread::currentThread() != QCoreApplication::instance()->thread()) {
        std::fprintf(stderr, "libSkalda_PE_R: no window application on this thread, the editor is not shown\n");
        return 0;
    }
    static const bool languageSet = [] {
        SetLanguageFromCommandLine();
        return true;
    }();
    (void)languageSet;
    try {
        const QString text = readBuffer(params);
        skaldape::TMainWindow window(text);
        if (DialogService().execDialog(&window, mrCancel, window.windowTitle()) != QDialog::Accepted)
            return 0;
        writeBuffer(params, window.params.GetParamsText());
        return -1;
    } catch (const Exception& e) {
        ShowExceptionMessage(e);
    } catch (const std::exception& e) {
        ShowExceptionMessage(e);
    }
    return 0;
}
