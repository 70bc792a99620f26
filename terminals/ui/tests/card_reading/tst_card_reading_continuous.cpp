// The continuous reading at a terminal's reader: the labels, the duplicate, and the label and date taken on each pass.
#include <QStringList>

int RunCardReadingContinuous(int argc, char** argv, const QStringList& cases);

int main(int argc, char** argv)
{
    return RunCardReadingContinuous(
        argc, argv, { QStringLiteral("labelAdvances"), QStringLiteral("labelAndDateTakenOnEachPass") });
}
