#pragma once
// Every audio task is born here: the user picks a file (or the page has
// picked a folder, or a file was dropped or opened), chooses the output
// format and its parameters, and OK makes one task per file; the page adds
// them to its table.

#include "formats/AudioFormats.h"
#include "formats/AudioTask.h"

#include <QDialog>
#include <QStringList>

#include <vector>

class CFennick;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class CAudioSettingsDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 188;
    static constexpr int IDC_SOURCE = 1150;
    static constexpr int IDC_BROWSE = 1121;
    static constexpr int IDC_FORMAT = 1110;
    static constexpr int IDC_WAV_CHANNELS = 1176;
    static constexpr int IDC_WAV_RATE = 1177;
    static constexpr int IDC_WAV_SIZE = 1178;
    static constexpr int IDC_MP3_BITRATE = 1180;
    static constexpr int IDC_MP3_RATE = 1179;
    static constexpr int IDC_MP3_MODE = 1184;
    static constexpr int IDC_MP3_VBR = 1185;
    static constexpr int IDC_WMA_PROFILE = 1157;
    static constexpr int IDC_OGG_QUALITY = 1186;
    static constexpr int IDC_OGG_RATE = 1187;
    static constexpr int IDC_OGG_CHANNELS = 1188;
    static constexpr int IDC_APE_LEVEL = 1211;
    static constexpr int IDC_AAC = 1256;
    static constexpr int IDC_GROUP_WAV = 1183;
    static constexpr int IDC_GROUP_MP3 = 1182;
    static constexpr int IDC_GROUP_WMA = 1181;
    static constexpr int IDC_GROUP_OGG = 1189;
    static constexpr int IDC_GROUP_APE = 1212;
    static constexpr int IDC_GROUP_AAC = 1257;
    static constexpr int IDC_HINT = 1208;
    static constexpr int IDOK = 1;
    static constexpr int IDCANCEL = 2;

    static const QString kFileFilter;
    // What the source chooser offers: kFileFilter and the newer formats.
    static QString SourceFilter();

    explicit CAudioSettingsDlg(CFennick& media, QWidget* parent = nullptr);

    // Starting values, given before the dialog opens. Folder mode: the names
    // (bare, in order) under folderPath become the tasks.
    void SetFolderMode(const QString& folderPath);
    void SetFolderFiles(const QStringList& names) { folderFiles_ = names; }
    // A file already chosen (dropped, opened): the source chooser is not shown.
    void SetPresetSource(const QString& file) { preset_ = file; }
    // How many tasks the page's table can still take; an add beyond it is
    // refused with a message.
    void SetFreeSlots(int free) { freeSlots_ = free; }
    bool IsFolderMode() const { return folderMode_; }

    int DoModal();
    void OnInitDialog();
    void OnBrowse();
    void OnFormatChanged();
    void OnMp3BitrateChanged();
    void OnMp3VbrChanged();
    void OnAacChanged();
    // A format's list changed: its rules run.
    void OnSettingChanged(int controlId);
    void OnOK();

    // The tasks the last OK made, in order.
    const std::vector<AudioTask>& Tasks() const { return tasks_; }
    int Appended() const { return static_cast<int>(tasks_.size()); }
    QString AacSettingText() const { return aacText_; }

    QComboBox* Combo(int id) const;
    QLineEdit* SourceEdit() const { return source_; }
    QToolButton* BrowseButton() const { return browse_; }

private:
    QComboBox* AddCombo(int id, const QString& label, const QStringList& entries, int selected,
                        class QGridLayout* grid, int row);
    AudioTask TaskFromSettings() const;
    // The source chooser; at opening it takes several files at once.
    void ChooseSources(bool several);

    CFennick& media_;
    QStringList folderFiles_;
    QString preset_;
    int freeSlots_ = batch::kTaskSlots;
    bool folderMode_ = false;
    QString folderPath_;
    QString aacText_;
    std::vector<AudioTask> tasks_;

    QLineEdit* source_;
    QToolButton* browse_;
    QComboBox* format_;
    // Each format's lists, as its descriptor made them.
    struct Bound {
        const formats::AudioFormat* format;
        const formats::AudioSetting* setting;
        QComboBox* combo;
    };
    std::vector<Bound> settings_;
    const Bound* Find(const formats::AudioFormat* format, const char* key) const;
    const Bound* FindId(int id) const;
    QLabel* hint_;
    QPushButton* ok_;
    QPushButton* cancel_;
};
