#pragma once
// Cuts a part out of the video source and out of the audio source by start
// and stop times in seconds. The audio times follow the video times as they
// are typed, so a file's own sound stays in step with its picture.

#include <QDialog>

class CFennick;
class QLineEdit;
class QPushButton;
class QToolButton;

class CVideoClipDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 216;
    static constexpr int IDC_VIDEO_TOTAL = 1244;
    static constexpr int IDC_AUDIO_TOTAL = 1251;
    static constexpr int IDC_PREVIEW = 1245;
    static constexpr int IDC_VIDEO_START = 1246;
    static constexpr int IDC_VIDEO_STOP = 1247;
    static constexpr int IDC_AUDIO_START = 1248;
    static constexpr int IDC_AUDIO_STOP = 1249;
    static constexpr int IDC_TIPS = 1243;
    static constexpr int IDOK = 1;

    explicit CVideoClipDlg(CFennick& media, QWidget* parent = nullptr);

    // Set before the dialog runs.
    QString videoPath;
    QString audioPath;
    // Results, as typed. The video times are stored as soon as they pass
    // their checks, the audio times when OK succeeds; otherwise empty.
    QString videoStartText;
    QString videoStopText;
    QString audioStartText;
    QString audioStopText;

    int DoModal();
    void OnInitDialog();
    void OnOK();
    void OnPreview();
    void OnTips();

    QLineEdit* Edit(int id) const;
    QToolButton* TipsButton() const { return tips_; }
    QToolButton* PreviewButton() const { return preview_; }
    QPushButton* OkButton() const { return ok_; }

private:
    CFennick& media_;
    QLineEdit* videoTotal_;
    QLineEdit* audioTotal_;
    QLineEdit* videoStart_;
    QLineEdit* videoStop_;
    QLineEdit* audioStart_;
    QLineEdit* audioStop_;
    QToolButton* preview_;
    QToolButton* tips_;
    QPushButton* ok_;
};
