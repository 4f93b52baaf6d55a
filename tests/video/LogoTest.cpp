// The logo: the settings dialog's chooser turning a picture into the BMP a
// task carries, where that BMP is written and when it is not, and a logo
// from each common format on the frames of a real run.

#include "platform/Paths.h"
#include "tests/support/AddingDialog.h"
#include "tests/support/RunProgram.h"
#include "tests/video/VideoTestSupport.h"
#include "video/CVideoPage.h"
#include "video/CVideoSettingsDlg.h"
#include "wrappers/CFennick.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>

using namespace videotest;
using testing_support::MessageRecorder;
using testing_support::ShellRecorder;
using D = CVideoSettingsDlg;

namespace {

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(data), data.size());
}

void Convert(const QStringList& args) {
    QString err;
    ASSERT_EQ(RunProgram("convert", args, nullptr, &err), 0)
        << args.join(' ').toStdString() << ": " << err.toStdString();
}

// 8-bit RGB rows of a picture as convert reads it, laid onto white.
QByteArray RgbOnWhite(const QString& file) {
    QByteArray out, err;
    EXPECT_EQ(testsupport::RunProgram("convert",
                                      {file + "[0]", "-background", "white", "-alpha", "remove",
                                       "-alpha", "off", "-depth", "8", "rgb:-"},
                                      &out, &err),
              0)
        << err.toStdString();
    return out;
}

// Everything in a folder, hidden files included.
QStringList Listing(const QString& folder) {
    QStringList l = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                           QDir::NoDotAndDotDot);
    l.sort();
    return l;
}

// Makes a folder refuse new files while alive: by its mode, or, where the
// user's rights pass over modes, by the immutable attribute.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& path) : path_(QFile::encodeName(path)) {
        ::chmod(path_.constData(), 0555);
        if (::access(path_.constData(), W_OK) != 0)
            return;
        immutable_ = RunProgram("chattr", {"+i", path}) == 0;
    }
    ~ReadOnlyFolder() {
        if (immutable_)
            RunProgram("chattr", {"-i", QFile::decodeName(path_)});
        ::chmod(path_.constData(), 0755);
    }
    bool Works() const { return ::access(path_.constData(), W_OK) != 0; }

private:
    QByteArray path_;
    bool immutable_ = false;
};

class LogoChooser : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new QTemporaryDir;
        // A red block, and to its right a part that is clear (or white, in
        // formats without transparency).
        clear = dir->path() + "/clear.png";
        Convert({"-size", "24x16", "xc:none", "-fill", "red", "-draw", "rectangle 0,0 11,15",
                 "PNG32:" + clear});
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    void SetUp() override {
        hadDataHome = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        oldDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
        data = home.path() + "/data/Quintrel";
        pics = work.path() + "/pics";
        QDir().mkpath(pics);
    }
    void TearDown() override {
        if (hadDataHome)
            qputenv("XDG_DATA_HOME", oldDataHome);
        else
            qunsetenv("XDG_DATA_HOME");
    }

    // Picks path with the logo's Browse button (empty: cancelled); the box
    // shows something else beforehand, so that emptying it shows.
    QString Pick(const QString& path) {
        CFennick media;
        VideoTaskTable table;
        QStringList folderFiles;
        AddingDialog<D> dlg(media, table, folderFiles);
        FileAnswers answers{path};
        dlg.Edit(D::IDC_LOGO)->setText("earlier");
        auto* browse = qobject_cast<QToolButton*>(dlg.Control(D::IDC_BROWSE_LOGO));
        EXPECT_TRUE(browse && browse->isEnabled());
        if (browse)
            browse->click();
        EXPECT_EQ(answers.asked.size(), 1u);
        if (!answers.asked.empty())
            asked = answers.asked[0];
        return dlg.Edit(D::IDC_LOGO)->text();
    }
    QString Picture(const QString& name, const QStringList& options = {}) {
        const QString path = pics + "/" + name;
        const QString coder = name.endsWith(".pnm") ? "PPM:" : "";
        Convert(QStringList{clear} + options + QStringList{coder + path});
        return path;
    }

    static QTemporaryDir* dir;
    static QString clear;
    QTemporaryDir home, work;
    QString data, pics;
    bool hadDataHome = false;
    QByteArray oldDataHome;
    FileAnswers::Asked asked;
};
QTemporaryDir* LogoChooser::dir = nullptr;
QString LogoChooser::clear;

TEST_F(LogoChooser, AsksForABitmapFromTheLogoFolder) {
    EXPECT_EQ(Pick(QString()), "");
    EXPECT_EQ(asked.title, "Please select a bitmap as your personality logo:");
    EXPECT_EQ(asked.defaultExtension, "fn2");
    EXPECT_EQ(asked.initialName, platform::InstallDir() + "/BMPFlag/");
    const QStringList filters = {
        "All Support Formats (*.jpg *.JPG *.bmp *.BMP *.gif *.GIF *.tif *.TIF *.png *.PNG)",
        "*.jpg;*.JPG (*.jpg *.JPG)",
        "*.bmp;*.BMP (*.bmp *.BMP)",
        "*.gif;*.GIF (*.gif *.GIF)",
        "*.tif;*.TIF (*.tif *.TIF)",
        "*.png;*.PNG (*.png *.PNG)"};
    EXPECT_EQ(asked.filters, filters);
    EXPECT_EQ(asked.selectedFilter, filters[0]);
}

// The BMP goes beside the picture under its name up to the last dot plus
// "TMP.bmp", and holds the picture as it looks on white.
TEST_F(LogoChooser, APictureBecomesABmpBesideIt) {
    const std::pair<const char*, QStringList> cases[] = {
        {"mark.png", {}},
        {"mark.JPEG", {"-background", "white", "-flatten"}},
        {"mark.bmp", {}},
        {"hand.typed.pcx", {"-background", "white", "-flatten", "-alpha", "off"}},
        {"mark.pnm", {"-background", "white", "-flatten"}},
        {"Odd name é.TIF", {}},
    };
    for (const auto& [name, options] : cases) {
        SCOPED_TRACE(name);
        const QString picture = Picture(name, options);
        const QByteArray before = ReadFile(picture);
        const QString stem = QString(name).left(QString(name).lastIndexOf('.'));
        const QString bmp = pics + "/" + stem + "TMP.bmp";
        EXPECT_EQ(Pick(picture), bmp);
        EXPECT_EQ(ReadFile(picture), before);
        const QByteArray expected = RgbOnWhite(picture);
        const QByteArray got = RgbOnWhite(bmp);
        ASSERT_EQ(got.size(), expected.size());
        int worst = 0;
        for (qsizetype i = 0; i < got.size(); ++i)
            worst = std::max(worst, std::abs(static_cast<unsigned char>(got[i]) -
                                             static_cast<unsigned char>(expected[i])));
        EXPECT_LE(worst, QString(name).endsWith("JPEG") ? 40 : 0);
        // Picking it again writes the program's own file afresh.
        QFile::remove(picture);
        Convert(QStringList{clear, "-flop"} + options + QStringList{picture});
        EXPECT_EQ(Pick(picture), bmp);
        // Its top-left corner is now white, where it was red.
        EXPECT_GT(static_cast<unsigned char>(RgbOnWhite(bmp).at(1)), 200);
    }
    EXPECT_EQ(Listing(data), QStringList{});
}

// Every failure empties the box, with no message, and writes nothing.
TEST_F(LogoChooser, AnythingUnreadableEmptiesTheBox) {
    MessageRecorder messages;
    const QString png = Picture("good.png");
    const QByteArray pngBytes = ReadFile(png);
    QByteArray huge = pngBytes;
    huge.replace(16, 8, QByteArray("\x00\x01\x86\xa0\x00\x01\x86\xa0", 8)); // 100000 x 100000
    const std::pair<const char*, QByteArray> files[] = {
        {"nodot", pngBytes},
        {"mark.xyz", pngBytes},
        {"mark.wmf", pngBytes},
        {"trailing.", pngBytes},
        {"text.png", "no picture here\n"},
        {"cut.png", pngBytes.left(pngBytes.size() / 2)},
        {"huge.png", huge},
        {"nothing.gif", QByteArray("GIF89a\x01\x00\x01\x00\x00\x00\x00\x3b", 14)},
        {"empty.jpg", QByteArray()},
    };
    for (const auto& [name, bytes] : files)
        WriteFile(pics + "/" + name, bytes);
    QDir(pics).mkdir("logo.jpg");
    Convert({clear, "-define", "tiff:tile-geometry=16x16", pics + "/tiled.tif"});
    const QStringList before = Listing(pics);
    QStringList names{"logo.jpg", "tiled.tif", "missing.png"};
    for (const auto& [name, bytes] : files)
        names << name;
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QElapsedTimer t;
        t.start();
        EXPECT_EQ(Pick(pics + "/" + name), "");
        EXPECT_LT(t.elapsed(), 5000);
    }
    EXPECT_EQ(Listing(pics), before);
    EXPECT_EQ(Listing(data), QStringList{});
    EXPECT_TRUE(messages.shown.empty());
}

// A person's own file of the BMP's name, or a folder that takes no files,
// sends the BMP to the per-user data folder; when that cannot take it
// either, the box stays empty rather than naming a file that is not there.
TEST_F(LogoChooser, TheBmpGoesToTheDataFolderWhenItCannotGoBeside) {
    const QString picture = Picture("mark.gif");
    const QString mine = pics + "/markTMP.bmp";
    Convert({clear, "-type", "TrueColor", "BMP3:" + mine});
    const QByteArray minesBytes = ReadFile(mine);
    EXPECT_EQ(Pick(picture), data + "/markTMP.bmp");
    EXPECT_EQ(ReadFile(mine), minesBytes);
    EXPECT_FALSE(RgbOnWhite(data + "/markTMP.bmp").isEmpty());
    // The program's own file there is replaced the next time.
    EXPECT_EQ(Pick(picture), data + "/markTMP.bmp");
    EXPECT_EQ(Listing(data), QStringList{"markTMP.bmp"});

    QFile::remove(mine);
    QFile::remove(data + "/markTMP.bmp");
    {
        ReadOnlyFolder readOnly(pics);
        if (!readOnly.Works())
            GTEST_SKIP() << "no way here to make a folder refuse files";
        EXPECT_EQ(Pick(picture), data + "/markTMP.bmp");
        // Neither folder takes it: the data folder's place is a file.
        QFile::remove(data + "/markTMP.bmp");
        QDir(home.path()).removeRecursively();
        QDir().mkpath(home.path());
        WriteFile(home.path() + "/data", "a file, not a folder");
        EXPECT_EQ(Pick(picture), "");
    }
    EXPECT_EQ(Listing(pics), QStringList{"mark.gif"});
}

// Mid-grey grainy 160x120 pictures at 25 fps for two seconds, with sound.
void MakeGrey(const QString& path) {
    ASSERT_EQ(RunProgram("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                    "color=c=0x808080:s=160x120:r=25:d=2,noise=alls=20:allf=t",
                                    "-f", "lavfi", "-i", "sine=frequency=440:d=2", "-c:v", "mpeg4",
                                    "-q:v", "2", "-c:a", "pcm_s16le", path}),
              0);
}

bool WaitForRunEnd(CVideoPage& page, int timeoutMs = 120000) {
    QElapsedTimer t;
    t.start();
    while (page.IsRunning() && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return !page.IsRunning();
}

// A logo from each common format, picked with the chooser, is drawn on the
// first and the last frame of a real run: its red part at 80 % over the
// video, its clear or white part not at all.
TEST_F(LogoChooser, ALogoFromEachFormatIsOnTheFirstAndLastFrame) {
    UseRealControl();
    const QString source = work.path() + "/grey.avi";
    MakeGrey(source);
    const std::pair<const char*, QStringList> cases[] = {
        {"logo.png", {}},
        {"logo.jpg", {"-background", "white", "-flatten", "-quality", "95"}},
        {"logo.gif", {}},
        {"logo.tif", {}},
        {"logo.bmp", {"-background", "white", "-flatten", "-type", "TrueColor"}},
    };
    for (const auto& [name, options] : cases) {
        SCOPED_TRACE(name);
        const QString picture = Picture(name, options);
        const QString out = work.path() + "/out_" + QFileInfo(name).suffix();
        QDir().mkpath(out);
        CVideoPage page;
        {
            FileAnswers answers{source, picture};
            DialogScript script;
            script.settings = [](D& d) {
                d.Combo(D::IDC_FORMAT)->setCurrentIndex(kVideoAvi);
                d.OnFormatChanged();
                qobject_cast<QToolButton*>(d.Control(D::IDC_BROWSE_LOGO))->click();
                d.OnOK();
            };
            page.OnAddFile();
        }
        ASSERT_EQ(page.Tasks().SlotCount(), 1);
        const QString bmp = pics + "/logoTMP.bmp";
        EXPECT_EQ(page.Tasks()[0].logoPicture, bmp);
        MessageRecorder messages;
        ShellRecorder shell;
        page.OutputEdit()->setText(out);
        page.OnStart();
        ASSERT_TRUE(WaitForRunEnd(page));
        ASSERT_EQ(messages.shown.size(), 1u);

        QByteArray rgb, err;
        ASSERT_EQ(testsupport::RunProgram("ffmpeg",
                                          {"-v", "error", "-i", out + "/grey(NEW).AVI", "-f",
                                           "rawvideo", "-pix_fmt", "rgb24", "-"},
                                          &rgb, &err),
                  0)
            << err.toStdString();
        const int w = 160, h = 120, frame = w * h * 3;
        ASSERT_EQ(rgb.size() % frame, 0);
        const int frames = static_cast<int>(rgb.size() / frame);
        ASSERT_GE(frames, 45);
        // The mean colour of a block of a frame.
        const auto mean = [&](int n, int x0, int y0, int x1, int y1) {
            std::array<double, 3> sum{};
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    for (int c = 0; c < 3; ++c)
                        sum[c] += static_cast<unsigned char>(rgb[n * frame + (y * w + x) * 3 + c]);
            for (double& s : sum)
                s /= (x1 - x0) * (y1 - y0);
            return sum;
        };
        for (int n : {0, frames - 1}) {
            SCOPED_TRACE(n);
            // The logo's red part covers 5..16 x 5..20: 80 % of 255 over
            // grey.
            const auto red = mean(n, 7, 7, 15, 19);
            EXPECT_GT(red[0], 200);
            EXPECT_LT(red[1], 60);
            EXPECT_LT(red[2], 60);
            // Its clear (white) part, 17..28, and beside the logo: the grey
            // video, neither darkened nor lightened by the logo.
            for (const auto& block : {mean(n, 21, 7, 28, 19), mean(n, 40, 40, 60, 60)})
                for (double c : block) {
                    EXPECT_GT(c, 100);
                    EXPECT_LT(c, 160);
                }
        }
        QFile::remove(bmp);
    }
}

} // namespace
