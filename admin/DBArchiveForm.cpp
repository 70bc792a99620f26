/*
 * Common base of the dialogs that write a database to an archive or read it back, on a removable
 * medium or in a file. setUp must follow construction: it lists the drives, restores the saved
 * choices and shows the controls that fit the medium. The derived form does the work in
 * runExecute, while the compression manager reports volumes, files and bytes to this form. Those
 * reports move two progress bars and let the user cancel. The volume queries ask for the next
 * disk, count the disks and, when packing, limit the volume to the free space.
 */
#include "admin/DBArchiveForm.h"

#include "database/DBPlatform.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Format.h"
#include "foundation/GSysUtil.h"
#include "foundation/ui/GMessags.h"
#include "foundation/ui/GProgress.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/os/RemovableMedia.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

const QString MediumKey = QStringLiteral("Medium");
const QString DriveKey = QStringLiteral("Drive");
constexpr int FormWidth = 420;

// Caption and pattern pairs separated by "|", which QtFileDialogFilter converts before the dialog
// gets them.
QString fileFilter(TConnectedDatabaseType type)
{
    if (type == cdtFirebird)
        return QStringLiteral("Zálohové soubory (*.fbk)|*.fbk") + QLatin1Char('|')
            + QStringLiteral("Všechny soubory (*.*)|*.*");
    return QStringLiteral("Zálohové soubory (*.car)|*.car") + QLatin1Char('|')
        + QStringLiteral("Všechny soubory (*.*)|*.*");
}

// Without a data module no engine is served.
TConnectedDatabaseType engineOf(const TAbstractDataModule* module)
{
    // cdtOracle is neither a file database nor Firebird, so setUp then fixes the hard disk and
    // hides the path button.
    return module ? module->getDatabaseType() : cdtOracle;
}

} // namespace

// Captions, the key of the saved file name and the cancel question come from the caller, so one
// layout serves different dialogs. The drive controls and the file controls share the same place;
// until setUp has run, neither set is hidden.
TDatabaseArchiveForm::TDatabaseArchiveForm(QWidget* owner, TGConfigurationContainer* _ccf, const QString& caption,
    const QString& mediumCaption, const QString& executeCaption, const QString& fileCaption, const QString& fileKey,
    const QString& cancelQuestion)
    : TAbstractForm(owner)
    , ccf(_ccf)
    , dataModule(MainDataModule())
    , compressionManager(std::make_unique<TCompressionManager>())
    , m_fileKey(fileKey)
    , m_cancelQuestion(cancelQuestion)
    , m_fileCaption(fileCaption)
{
    setWindowTitle(caption);

    RadioGroupMedium = new QGroupBox(mediumCaption, this);
    RadioGroupMedium->setObjectName(QStringLiteral("RadioGroupMedium"));
    RadioGroupMedium->setGeometry(8, 8, 130, 76);
    RB_Removable = new QRadioButton(QStringLiteral("Disketa"), RadioGroupMedium);
    RB_Removable->setObjectName(QStringLiteral("RB_Removable"));
    RB_Removable->setGeometry(10, 22, 112, 20);
    RB_HardDisk = new QRadioButton(QStringLiteral("Pevný disk"), RadioGroupMedium);
    RB_HardDisk->setObjectName(QStringLiteral("RB_HardDisk"));
    RB_HardDisk->setGeometry(10, 46, 112, 20);
    auto* group = new QButtonGroup(RadioGroupMedium);
    // The button ids are the medium constants. idClicked comes only from the user's clicks, not
    // from setChecked, which is why setMediumIndex updates the controls itself.
    group->addButton(RB_Removable, mdRemovable);
    group->addButton(RB_HardDisk, mdHardDisk);
    connect(group, &QButtonGroup::idClicked, this, [this] { RadioGroupMediumClick(); });

    LabelDrive = new QLabel(QStringLiteral("Mechanika"), this);
    LabelDrive->setGeometry(150, 14, 260, 18);
    ComboBoxDrive = new QComboBox(this);
    ComboBoxDrive->setObjectName(QStringLiteral("ComboBoxDrive"));
    ComboBoxDrive->setGeometry(150, 34, 260, 24);
    LabelDrive->setBuddy(ComboBoxDrive);

    LabelFile = new QLabel(fileCaption, this);
    LabelFile->setGeometry(150, 14, 260, 18);
    EditFile = new QLineEdit(this);
    EditFile->setGeometry(150, 34, 230, 24);
    LabelFile->setBuddy(EditFile);
    B_SelectPath = new QPushButton(QStringLiteral("..."), this);
    B_SelectPath->setObjectName(QStringLiteral("B_SelectPath"));
    B_SelectPath->setGeometry(384, 34, 26, 24);

    A_Execute = new QAction(executeCaption, this);
    A_Execute->setObjectName(QStringLiteral("A_Execute"));
    A_Execute->setShortcut(Qt::Key_F12);
    A_Cancel = new QAction(QStringLiteral("&Storno"), this);
    A_Cancel->setObjectName(QStringLiteral("A_Cancel"));
    A_Cancel->setShortcut(Qt::Key_Escape);
    A_SelectPath = new QAction(QStringLiteral("..."), this);
    A_SelectPath->setObjectName(QStringLiteral("A_SelectPath"));
    // The actions are added to the form itself so that F12 and Escape work without a menu or
    // toolbar.
    addAction(A_Execute);
    addAction(A_Cancel);
    // Exceptions are stopped here because they must not leave a slot and run through Qt's event
    // loop. EAbort ends the run without a message; other standard exceptions are shown.
    connect(A_Execute, &QAction::triggered, this, [this] {
        try {
            runExecute();
        } catch (const EAbort&) {
        } catch (const std::exception& e) {
            ShowExceptionMessage(e);
        }
    });
    connect(A_Cancel, &QAction::triggered, this, &TDatabaseArchiveForm::A_CancelExecute);
    connect(A_SelectPath, &QAction::triggered, this, &TDatabaseArchiveForm::A_SelectPathExecute);

    B_Execute = new QPushButton(executeCaption, this);
    B_Execute->setObjectName(QStringLiteral("B_Execute"));
    B_Execute->setGeometry(FormWidth - 184, 96, 84, 25);
    B_Execute->setDefault(true);
    B_Cancel = new QPushButton(QStringLiteral("&Storno"), this);
    B_Cancel->setObjectName(QStringLiteral("B_Cancel"));
    B_Cancel->setGeometry(FormWidth - 92, 96, 84, 25);
    // The buttons only trigger the actions, so a click and a shortcut take the same path.
    connect(B_Execute, &QPushButton::clicked, A_Execute, &QAction::trigger);
    connect(B_Cancel, &QPushButton::clicked, A_Cancel, &QAction::trigger);
    connect(B_SelectPath, &QPushButton::clicked, A_SelectPath, &QAction::trigger);
    setFixedSize(FormWidth, 130);

    // The manager puts its questions and wait notices to this form, through the last three methods
    // below.
    compressionManager->setDialogs(this);
    compressionManager->OnNextVolume
        = [this](TCompressionManager*, const QString& name, int64_t size) { nextVolume(name, size); };
    compressionManager->OnNextFile
        = [this](TCompressionManager*, const QString& name, int64_t size) { nextFile(name, size); };
    compressionManager->OnReadFile
        = [this](TCompressionManager*, int64_t volume, int64_t file) { readFile(volume, file); };
}

TDatabaseArchiveForm::~TDatabaseArchiveForm() = default;

void TDatabaseArchiveForm::setUp()
{
    // The list has to be filled before the saved drive index can be checked against it.
    fillDriveList();
    const TConnectedDatabaseType type = engineOf(dataModule);
    int medium = mdHardDisk;
    if (ccf) {
        medium = ccf->currentGetIntegerDefault(MediumKey, mdHardDisk);
        const int drive = ccf->currentGetIntegerDefault(DriveKey, 0);
        // The saved value is a position in the list, so it is ignored when fewer media are mounted
        // now.
        if (drive >= 0 && drive < ComboBoxDrive->count())
            ComboBoxDrive->setCurrentIndex(drive);
        EditFile->setText(ccf->currentGetStringDefault(m_fileKey, QString()));
    }
    // Without a medium mounted there is nothing to choose on the list.
    RB_Removable->setEnabled(ComboBoxDrive->count() > 0);
    // Only file databases can go to a removable medium; for the others the hard disk is forced and
    // the choice is locked.
    if (!isFileDatabase()) {
        medium = mdHardDisk;
        RadioGroupMedium->setEnabled(false);
        // A server's backup file is named as the server sees it.
        if (type != cdtFirebird) {
            // Hiding alone would not last: RadioGroupMediumClick, run at the end of this method,
            // shows the button again whenever it is enabled.
            B_SelectPath->setEnabled(false);
            B_SelectPath->setVisible(false);
        }
    }
    // A saved choice of removable medium falls back to the hard disk when nothing is mounted.
    if (medium == mdRemovable && !RB_Removable->isEnabled())
        medium = mdHardDisk;
    // Comes last, because it sets the visibility of the controls from everything decided above.
    setMediumIndex(medium);
}

void TDatabaseArchiveForm::fillDriveList()
{
    ComboBoxDrive->clear();
    // The mount point is stored both as the shown text and as the item's data; selectedMountPoint
    // reads the data.
    for (const TRemovableMedium& m : OsRemovableMedia())
        ComboBoxDrive->addItem(m.mountPoint, m.mountPoint);
}

bool TDatabaseArchiveForm::isFileDatabase() const
{
    const TConnectedDatabaseType type = engineOf(dataModule);
    return type == cdtAccess || type == cdtSQLite;
}

void TDatabaseArchiveForm::saveSettings()
{
    if (!ccf)
        return;
    ccf->currentSetInteger(MediumKey, mediumIndex(), true);
    // An empty list has the index -1, which is saved as 0.
    ccf->currentSetInteger(DriveKey, ComboBoxDrive->currentIndex() < 0 ? 0 : ComboBoxDrive->currentIndex(), true);
    ccf->currentSetString(m_fileKey, EditFile->text(), true);
}

int TDatabaseArchiveForm::mediumIndex() const
{
    return RB_Removable->isChecked() ? mdRemovable : mdHardDisk;
}

void TDatabaseArchiveForm::setMediumIndex(int index)
{
    (index == mdRemovable ? RB_Removable : RB_HardDisk)->setChecked(true);
    // setChecked does not emit idClicked, so the visible controls are switched by hand.
    RadioGroupMediumClick();
}

QString TDatabaseArchiveForm::selectedMountPoint() const
{
    return ComboBoxDrive->currentData().toString();
}

QString TDatabaseArchiveForm::removableArchiveName() const
{
    // With the mount point "/mnt/a" and the application ID "APP" the name is "/mnt/a/APP_MDB.CAR".
    return selectedMountPoint() + QLatin1Char('/') + TAbstractDataModule::getApplicationID()
        + QStringLiteral("_MDB") + QStringLiteral(".CAR");
}

void TDatabaseArchiveForm::RadioGroupMediumClick()
{
    const bool removable = mediumIndex() == mdRemovable;
    LabelDrive->setVisible(removable);
    ComboBoxDrive->setVisible(removable);
    LabelFile->setVisible(!removable);
    EditFile->setVisible(!removable);
    // The enabled state doubles as the mark that choosing a path is allowed at all; see setUp.
    B_SelectPath->setVisible(!removable && B_SelectPath->isEnabled());
}

void TDatabaseArchiveForm::A_CancelExecute()
{
    done(mrCancel);
}

void TDatabaseArchiveForm::A_SelectPathExecute()
{
    const TConnectedDatabaseType type = engineOf(dataModule);
    TFileRequest request;
    // The derived form decides through saveFileDialog whether a new file is named or an existing
    // one is picked.
    request.kind = saveFileDialog() ? TFileDialogKind::Save : TFileDialogKind::Open;
    request.caption = m_fileCaption;
    request.fileName = EditFile->text();
    request.filter = QtFileDialogFilter(fileFilter(type));
    request.defaultExtension = type == cdtFirebird ? QStringLiteral("fbk") : QStringLiteral("car");
    request.owner = this;
    const QString chosen = DialogService().chooseFile(request);
    // An empty answer means that nothing was chosen, and the name already entered stays.
    if (!chosen.isEmpty())
        EditFile->setText(chosen);
}

void TDatabaseArchiveForm::showProgress(const QString& caption)
{
    // Bar 0 follows the volume and bar 1 the file, both on a scale of 0 to 1000. Until this has
    // run, the manager's reports only record sizes.
    progressObject.reset(TProgressObject::CreateProgressBars(caption, 2, true, true, false));
    for (int bar = 0; bar < 2; ++bar) {
        progressObject->SetOneMaxValue(bar, 1000);
        progressObject->SetOneBarPosition(bar, 0);
    }
    progressObject->Show();
}

// ---- progress

bool TDatabaseArchiveForm::checkCancel(bool clicked)
{
    // The question appears only after a click on cancel. True means that the user confirmed and
    // the manager was told to terminate.
    if (clicked && QuestMsg(m_cancelQuestion, false)) {
        compressionManager->Terminate();
        return true;
    }
    return false;
}

void TDatabaseArchiveForm::nextVolume(const QString& volumeName, int64_t volumeSize)
{
    // Recorded even without a progress window, as readFile needs it later. Negative sizes become
    // 0, and sizes beyond 32 bits become UINT32_MAX.
    sizeOfVolume = uint32_t(std::clamp<int64_t>(volumeSize, 0, UINT32_MAX));
    if (!progressObject)
        return;
    progressObject->SetOneDetailLabelCaption(0, QStringLiteral("Svazek") + QStringLiteral(": ") + volumeName);
    progressObject->SetOneMaxValue(0, 1000);
    // Setting a position also tells whether cancel was clicked, so each report is a chance to
    // stop.
    checkCancel(progressObject->SetOneBarPosition(0, 0));
}

void TDatabaseArchiveForm::nextFile(const QString& fileName, int64_t fileSize)
{
    sizeOfFile = uint32_t(std::clamp<int64_t>(fileSize, 0, UINT32_MAX));
    if (!progressObject)
        return;
    QString shown = fileName;
    // Backslashes are turned into slashes first, so that names written either way split alike:
    // "C:\data\a.mdb" is shown as "a.mdb".
    if (fileNameWithoutFolder)
        shown = QString(fileName).replace(QLatin1Char('\\'), QLatin1Char('/')).section(QLatin1Char('/'), -1);
    progressObject->SetOneDetailLabelCaption(1, QStringLiteral("Soubor") + QStringLiteral(": ") + shown);
    progressObject->SetOneMaxValue(1, 1000);
    checkCancel(progressObject->SetOneBarPosition(1, 0));
}

void TDatabaseArchiveForm::readFile(int64_t readBytesFromVolume, int64_t readBytesFromFile)
{
    if (!progressObject)
        return;
    // 250 of 2000 bytes give 125. A total of 0 gives 0 instead of a division by zero, and the
    // upper limit holds the bar at 1000 when the real size was larger than the clamped total.
    auto permille = [](int64_t done, uint32_t total) {
        return total == 0 ? 0 : int(std::clamp<int64_t>(done * 1000 / int64_t(total), 0, 1000));
    };
    // After a confirmed cancel the second bar is left alone, so the user is not asked twice for
    // one report.
    if (checkCancel(progressObject->SetOneBarPosition(0, permille(readBytesFromVolume, sizeOfVolume))))
        return;
    checkCancel(progressObject->SetOneBarPosition(1, permille(readBytesFromFile, sizeOfFile)));
}

// ---- media

bool TDatabaseArchiveForm::packingVolumeQuery(const QString& volumeName)
{
    if (mediumIndex() != mdRemovable)
        return true;
    // Raised once per volume, outside the loop, so that retries ask for the same disk number
    // again.
    ++numberOfDiskette;
    const QString mountPoint = selectedMountPoint();
    // Each continue below starts over with the request to insert the disk; the loop ends with a
    // usable medium or a refusal.
    for (;;) {
        InfoMsg(Format(QStringLiteral("Vložte disketu č.%d do mechaniky %s !"),
            { numberOfDiskette, ComboBoxDrive->currentText() }));
        std::optional<TMediumSpace> space = OsRemovableMediumSpace(mountPoint);
        if (!space) {
            if (QuestMsg(QStringLiteral("Chyba při testu diskety. Disketa je vadná, nebo není v mechanice!\r\n"
                                        "Pokusit se otestovat disketu znova?"),
                    true))
                continue;
            return false;
        }
        // Deleting files changes the free space, so it has to be measured again. If that fails,
        // the medium is asked for once more.
        auto readAgain = [&] {
            space = OsRemovableMediumSpace(mountPoint);
            return space.has_value();
        };
        // Less free space than the total size counts as not empty.
        if (space->free < space->size) {
            if (QuestMsg(QStringLiteral("Disketa není prázdná!\r\nSmazat existující soubory na disketě?"), true)) {
                // Only a folder that is a listed mount point is ever emptied.
                const bool cleared = OsIsRemovableMediumMountPoint(mountPoint) && ClearDirectory(mountPoint, false);
                // When clearing failed, the user may still go on with the disk as it is; declining
                // leads back to the request for a disk.
                if (!cleared
                    && !QuestMsg(QStringLiteral("Disketu se nepodařilo smazat!\r\nPokračovat s touto disketou?"), false))
                    continue;
                if (!readAgain())
                    continue;
            } else if (QFileInfo::exists(volumeName)) {
                // The user chose to keep the disk's files, but one of them has the name of the new
                // volume. Refusing to overwrite it, or failing to delete it, ends the packing
                // query with false.
                if (!QuestMsg(Format(QStringLiteral("Soubor: \"%s\" již existuje.\r\nMá být tento soubor přepsán?"),
                                  { volumeName }),
                        true))
                    return false;
                QFile file(volumeName);
                if (!file.remove()) {
                    ErrorMsg(Format(QStringLiteral("Chyba při rušení souboru: \"%s\" !"), { volumeName })
                        + QLatin1Char('\r') + file.errorString());
                    return false;
                }
                // The deleted file's space is now free and should count towards the volume.
                if (!readAgain())
                    continue;
            }
        }
        // The volume may fill what is free: with 600 of 1000 bytes free its limit is 600. The
        // value is clamped because the manager takes 32 bits.
        compressionManager->setMaxSizeOfVolume(uint32_t(std::clamp<int64_t>(space->free, 0, UINT32_MAX)));
        return true;
    }
}

bool TDatabaseArchiveForm::unpackingVolumeQuery(const QString& volumeName)
{
    // Counted for the hard disk too, although only the removable medium shows the number.
    ++numberOfDiskette;
    if (mediumIndex() != mdRemovable)
        return true;
    const QString request
        = Format(QStringLiteral("Vložte disketu č.%d se souborem: \"%s\" !"), { numberOfDiskette, volumeName });
    InfoMsg(request);
    // The test is for the expected file and not just for any disk, so a wrong disk brings the
    // question again. Only the user's refusal ends the loop without the file.
    while (!QFileInfo::exists(volumeName)) {
        if (!WarnQuestMsg(
                QStringLiteral("Disketa je vadná, nebo není v mechanice, nebo je v mechanice jiná disketa.")
                    + QLatin1Char('\r') + request,
                true))
            return false;
    }
    return true;
}

// ---- the manager's questions

bool TDatabaseArchiveForm::Question(
    TCompressionManager*, TCompressionManagerQuestion, const QString& text, bool defaultAnswer)
{
    // The kind of question is not used; every one is shown as a yes/no question with the manager's
    // default.
    return QuestMsg(text, defaultAnswer);
}

// The "::" inside this method and the next selects the global function; without it each would call
// itself without end.
void TDatabaseArchiveForm::BeginWait()
{
    ::BeginWait();
}

void TDatabaseArchiveForm::EndWait()
{
    ::EndWait();
}
