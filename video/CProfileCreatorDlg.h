#pragma once
// Describes a WMV profile (a video and an audio stream with their codecs and
// rates), checks the numbers and has the profile-creator control write it as
// a .prx file; the file's path is the result, used as a custom profile.

#include "platform/ControlHost.h"
#include "wrappers/CWMVProfileEditor.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class CProfileCreatorDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 218;
    static constexpr int IDC_CONTROL = 1214; // the hidden control's host
    static constexpr int IDC_USE_VIDEO = 1216;
    static constexpr int IDC_USE_AUDIO = 1217;
    static constexpr int IDC_NAME = 1219;
    static constexpr int IDC_DESCRIPTION = 1220;
    static constexpr int IDC_LANGUAGE = 1221;
    static constexpr int IDC_VIDEO_CODEC = 1222;
    static constexpr int IDC_QUALITY = 1224;
    static constexpr int IDC_WIDTH = 1225;
    static constexpr int IDC_HEIGHT = 1226;
    static constexpr int IDC_BITRATE = 1227;
    static constexpr int IDC_BUFFER = 1228;
    static constexpr int IDC_MAX_BITRATE = 1229;
    static constexpr int IDC_VBR_QUALITY = 1230;
    static constexpr int IDC_MODE = 1231;
    static constexpr int IDC_FRAME_RATE = 1232;
    static constexpr int IDC_KEY_FRAME = 1233;
    static constexpr int IDC_VIDEO_SMPTE = 1234;
    static constexpr int IDC_MAX_BUFFER = 1235;
    static constexpr int IDC_AUDIO_BUFFER = 1236;
    static constexpr int IDC_AUDIO_CODEC = 1237;
    static constexpr int IDC_AUDIO_FORMAT = 1238;
    static constexpr int IDC_AUDIO_SMPTE = 1239;
    static constexpr int IDOK = 1;
    static constexpr int IDC_EXIT = 2;

    // Mode list entries; the index is the control's mode.
    enum Mode { kCbr = 0, kVbrQuality = 1, kVbrConstrained = 2, kVbrUnconstrained = 3 };
    static constexpr int kDefaultAudioFormat = 29;

    explicit CProfileCreatorDlg(QWidget* parent = nullptr);

    // The folder the profile is written to; by default where this user's
    // profiles go (platform::UserProfileDir).
    void SetProfileFolder(const QString& folder) { folder_ = folder; }
    QString ProfileFolder() const { return folder_; }

    // Creates the control, fills the dialog and runs it. Accepted: Result()
    // is the created file. Refused (Cancel) with a message when the control
    // cannot be created.
    int DoModal();
    // Full path of the created profile; empty unless OK succeeded.
    QString Result() const { return result_; }

    // Creates the control in the dialog's host; its HRESULT.
    automation::HRESULT CreateControl();
    void OnInitDialog();
    void OnVideoStream();
    void OnAudioStream();
    void OnVideoCodecChanged();
    void OnModeChanged();
    void OnOK();
    void OnExit();

    QComboBox* Combo(int id) const;
    QLineEdit* Edit(int id) const;
    QCheckBox* Check(int id) const;
    QWidget* Control(int id) const;
    CWMVProfileEditor& Editor() { return editor_; }

private:
    // The box at the focus and its message when the OK checks refuse.
    bool Refuse(QWidget* box, const QString& message);

    platform::ControlHost host_;
    CWMVProfileEditor editor_;
    QString folder_;
    QString result_;

    QLineEdit *name_, *description_;
    QComboBox* language_;
    QCheckBox* useVideo_;
    QComboBox *videoCodec_, *mode_;
    QLineEdit *bitrate_, *quality_, *width_, *height_, *frameRate_, *buffer_, *keyFrame_;
    QLineEdit *vbrQuality_, *maxBuffer_, *maxBitrate_;
    QCheckBox* videoSmpte_;
    QCheckBox* useAudio_;
    QComboBox *audioCodec_, *audioFormat_;
    QLineEdit* audioBuffer_;
    QCheckBox* audioSmpte_;
    QPushButton *ok_, *exit_;
};
