#pragma once
// Every video task is born here: the user picks a video file (or the page has
// picked a folder), an audio source, the output format and its parameters,
// and OK appends one task per file to the page's task table. Nothing is kept
// between openings: each starts from the defaults.

#include "formats/VideoKinds.h"
#include "formats/VideoTask.h"

#include <QDialog>
#include <QStringList>

#include <vector>

class CFennick;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QToolButton;

class CVideoSettingsDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 178;
    static constexpr int IDC_VIDEO_SOURCE = 1149;
    static constexpr int IDC_AUDIO_SOURCE = 1150;
    static constexpr int IDC_LOGO = 1151;
    static constexpr int IDC_BROWSE_VIDEO = 1158;
    static constexpr int IDC_BROWSE_AUDIO = 1159;
    static constexpr int IDC_BROWSE_LOGO = 1160;
    static constexpr int IDC_RESIZE = 1152;
    static constexpr int IDC_FORMAT = 1110;
    static constexpr int IDC_GROUP_AVI = 1183;
    static constexpr int IDC_GROUP_MPG = 1182;
    static constexpr int IDC_GROUP_WMV = 1181;
    static constexpr int IDC_COMPRESSOR = 1169;
    static constexpr int IDC_VIDEO_COMPRESSOR = 1154;
    static constexpr int IDC_AUDIO_COMPRESSOR = 1155;
    static constexpr int IDC_COMPRESSOR_SETTINGS = 1163;
    static constexpr int IDC_WIDTH = 1164;
    static constexpr int IDC_HEIGHT = 1165;
    static constexpr int IDC_FRAME_RATE = 1166;
    static constexpr int IDC_MPEG_QUALITY = 1156;
    static constexpr int IDC_ENCODING_MODE = 1162;
    static constexpr int IDC_MPEG_WIDTH = 1253;
    static constexpr int IDC_MPEG_HEIGHT = 1254;
    static constexpr int IDC_MPEG_BITRATE = 1255;
    static constexpr int IDC_WMV_QUALITY = 1157;
    static constexpr int IDC_PROFILE_FILE = 1167;
    static constexpr int IDC_BROWSE_PROFILE = 1168;
    static constexpr int IDC_CREATE_PROFILE = 1215;
    // The MP4 and WebM kinds' groups have their formats' group ids; a list
    // in them is found by SettingCombo (its id is the setting's id times ten
    // plus the format, unique among the groups).
    static constexpr int IDOK = 1;
    static constexpr int IDCANCEL = 2;

    // Entries of the MPEG quality and encoding-mode lists that the rules test.
    static constexpr int kMpegCustom1 = formats::kMpegCustom1Mode;
    static constexpr int kMpegCustom2 = formats::kMpegCustom2Mode;
    static constexpr int kVbrMode = formats::kMpegVbr;
    static constexpr int kCbrMode = formats::kMpegCbr;

    static const QString kVideoFilter;
    static const QString kAudioFilter;
    static const QString kProfileFilter;
    static const QString kLogoFilter;

    explicit CVideoSettingsDlg(CFennick& media, QWidget* parent = nullptr);

    // Starting values, given before the dialog opens: the names collected
    // from a folder (read in folder mode, when OK is pressed), a file already
    // chosen (dropped, opened: the source chooser is not shown), and how many
    // tasks the page's table can still take.
    void SetFolderFiles(const QStringList& names) { folderFiles_ = names; }
    void SetPresetSource(const QString& file) { preset_ = file; }
    void SetFreeSlots(int free) { freeSlots_ = free; }

    // Folder mode: every collected name becomes a task under folderPath, all
    // sharing the frame size and rate read from firstFile.
    void SetFolderMode(const QString& folderPath, const QString& firstFile);
    bool IsFolderMode() const { return folderMode_; }

    // Fills the lists, then (single-file mode) runs the video source chooser,
    // then runs the dialog. Accepted: Tasks() were made, for the page to add.
    int DoModal();
    const std::vector<VideoTask>& Tasks() const { return tasks_; }
    int Appended() const { return static_cast<int>(tasks_.size()); }

    void OnInitDialog();
    void OnBrowseVideo();
    void OnBrowseAudio();
    void OnBrowseLogo();
    void OnBrowseProfile();
    void OnCreateProfile();
    void OnFormatChanged();
    void OnCompressorChanged();
    void OnMpegQualityChanged();
    void OnEncodingModeChanged();
    void OnCompressorSettings();
    void OnOK();

    // The list of a web kind's setting (key as on the command line) in its
    // format's group; null when the format has no such setting.
    QComboBox* SettingCombo(int format, const char* key) const;
    QComboBox* Combo(int id) const;
    QLineEdit* Edit(int id) const;
    QWidget* Control(int id) const;

private:
    // The video source chooser; at opening it takes several files at once.
    void ChooseVideoSources(bool several);
    QComboBox* AddCombo(int id, const QString& label, const QString& accessible,
                        const QStringList& entries, int selected, QGridLayout* grid, int row,
                        int column = 0, int span = 1);
    QLineEdit* AddEdit(int id, const QString& label, const QString& accessible, QGridLayout* grid,
                       int row, int column, int span = 1);
    QToolButton* AddBrowse(int id, const QString& what);
    void ApplyBitrateRule();
    bool IsCustomMpeg() const;
    // Width, height and frame rate of file, as the boxes show them.
    void FillFrameBoxes(const QString& file, bool replaceZeros);
    VideoTask TaskFromSettings() const;

    // The video source and what follows from it: the sound source and the
    // frame boxes.
    void UseVideoSource(const QString& path);

    CFennick& media_;
    QStringList folderFiles_;
    QString preset_;
    int freeSlots_ = batch::kTaskSlots;
    std::vector<VideoTask> tasks_;
    bool folderMode_ = false;
    QString folderPath_;
    QString firstFile_;

    QLineEdit *videoSource_, *audioSource_, *logo_;
    QToolButton *browseVideo_, *browseAudio_, *browseLogo_;
    QComboBox *resize_, *format_;
    QComboBox *compressor_, *videoCompressor_, *audioCompressor_;
    QPushButton* compressorSettings_;
    QLineEdit *width_, *height_, *frameRate_;
    QComboBox *mpegQuality_, *encodingMode_;
    QLineEdit *mpegWidth_, *mpegHeight_, *mpegBitrate_;
    QComboBox* wmvQuality_;
    QLineEdit* profileFile_;
    QToolButton* browseProfile_;
    QPushButton* createProfile_;
    // The groups built from the descriptors of the kinds that have
    // settings, with their lists in the descriptor's order.
    struct KindGroup {
        const formats::VideoKind* kind;
        QGroupBox* box;
        std::vector<QComboBox*> lists;
    };
    std::vector<KindGroup> kindGroups_;
    QPushButton* ok_;
    QPushButton* cancel_;
};
