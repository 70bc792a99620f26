#pragma once

#include "admin/core/Compress.h"
#include "foundation/ui/AbstractForm.h"

#include <cstdint>
#include <memory>

class QAction;
class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TAbstractDataModule;
class TGConfigurationContainer;
class TProgressObject;

// What the database backup and restore dialogs (and the replica dialogs)
// share: the medium choice between the mounted removable media and a file on
// the disk, the settings in the caller's context, the archive manager with
// its media and progress handlers, and the questions it asks.
class TDatabaseArchiveForm : public TAbstractForm, public ICompressionManagerDialogs {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TDatabaseArchiveForm")
public:
    enum TMedium { mdRemovable = 0, mdHardDisk = 1 };

    ~TDatabaseArchiveForm() override;

    TGConfigurationContainer* ccf = nullptr; // the caller's, not owned
    TAbstractDataModule* dataModule = nullptr;
    std::unique_ptr<TCompressionManager> compressionManager;
    // The progress window while an archive is packed or unpacked.
    std::unique_ptr<TProgressObject> progressObject;
    uint32_t sizeOfVolume = 0;
    uint32_t sizeOfFile = 0;
    int numberOfDiskette = 0;

    QGroupBox* RadioGroupMedium = nullptr;
    QRadioButton* RB_Removable = nullptr; // "Disketa"
    QRadioButton* RB_HardDisk = nullptr;  // "Pevný disk"
    QLabel* LabelDrive = nullptr;
    QComboBox* ComboBoxDrive = nullptr; // the mounted removable media
    QLabel* LabelFile = nullptr;
    QLineEdit* EditFile = nullptr;
    QPushButton* B_SelectPath = nullptr;
    QPushButton* B_Execute = nullptr;
    QPushButton* B_Cancel = nullptr;
    QAction* A_Execute = nullptr;
    QAction* A_Cancel = nullptr;
    QAction* A_SelectPath = nullptr;

    int mediumIndex() const;
    void setMediumIndex(int index);
    // The mount point of the medium chosen in the list; empty without one.
    QString selectedMountPoint() const;
    // The archive on the chosen medium: its mount folder, the application
    // ID and "_MDB.CAR".
    QString removableArchiveName() const;

    void RadioGroupMediumClick();
    void A_CancelExecute();
    void A_SelectPathExecute();

    // The progress handlers bound to the manager.
    void nextVolume(const QString& volumeName, int64_t volumeSize);
    void nextFile(const QString& fileName, int64_t fileSize);
    void readFile(int64_t readBytesFromVolume, int64_t readBytesFromFile);
    // The media handlers: whether the volume may be written or read.
    bool packingVolumeQuery(const QString& volumeName);
    bool unpackingVolumeQuery(const QString& volumeName);

    bool Question(
        TCompressionManager* Sender, TCompressionManagerQuestion kind, const QString& text, bool defaultAnswer) override;
    void BeginWait() override;
    void EndWait() override;

protected:
    TDatabaseArchiveForm(QWidget* owner, TGConfigurationContainer* _ccf, const QString& caption,
        const QString& mediumCaption, const QString& executeCaption, const QString& fileCaption,
        const QString& fileKey, const QString& cancelQuestion);

    // Reads the settings and sets the controls up for the engine.
    void setUp();
    void saveSettings();
    bool isFileDatabase() const;
    // The action of the dialog: exceptions reach the exception display, a
    // refused medium ends it silently.
    virtual void runExecute() = 0;
    virtual bool saveFileDialog() const = 0;
    // A progress window with the two bars: the volume and the file.
    void showProgress(const QString& caption);
    // The file shown under the second bar (the restore shows no folder).
    bool fileNameWithoutFolder = false;

private:
    void fillDriveList();
    bool checkCancel(bool clicked);
    QString m_fileKey;
    QString m_cancelQuestion;
    QString m_fileCaption;
};
