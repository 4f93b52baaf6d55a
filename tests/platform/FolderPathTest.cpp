/*
 * Pins down the folder path helpers. IsValidFolderName checks single names, and CheckFolderPath
 * checks whole paths in the drive form (letter, colon, backslashes) or the POSIX form. A second
 * argument of true only checks, and false also creates the missing levels. CheckOutputFolder adds
 * message boxes and a create question on top. As tested, 0 means usable or created, 1 malformed or
 * an existing non-folder, 2 a level that cannot be created, and -1 declined.
 */
#include "platform/FolderPath.h"
#include "tests/support/Recorders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <climits>

#include <gtest/gtest.h>

using namespace platform;
using testing_support::MessageRecorder;

TEST(FolderPath, FolderNames) {
    struct Case {
        const char* name;
        bool valid;
    };
    const Case cases[] = {
        {"Music", true}, {"a b", true},  {"a.b", true},   {"", false},    {" a", false},
        {"a ", false},   {"\ta", false}, {".b", false},   {"b.", false},  {"..", false},
        {"a\"b", false}, {"a*b", false}, {"a/b", false},  {"a:b", false}, {"a<b", false},
        {"a>b", false},  {"a?b", false}, {"a\\b", false}, {"a|b", false}, {"Ünïcode", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidFolderName(QString::fromUtf8(c.name)), c.valid) << c.name;
}

TEST(FolderPath, FolderNamesOfEachForm) {
    // Only a leading dot differs: hidden folders are ordinary in the POSIX form.
    struct Case {
        const char* name;
        bool drive;
        bool posix;
    };
    // The POSIX form allows a leading dot when the rest is a valid name (.local, ..a, . a) but
    // refuses "." and ".." and any trailing dot. The drive form refuses every one of these.
    const Case cases[] = {
        {".local", false, true}, {"..a", false, true},   {".", false, false},
        {"..", false, false},    {".b.", false, false},  {". a", false, true},
        {"b.", false, false},    {" .a", false, false},  {".a ", false, false},
        {".a:b", false, false},  {".a|b", false, false}, {"Music", true, true},
    };
    for (const auto& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(IsValidFolderName(name, PathForm::Drive), c.drive) << c.name;
        EXPECT_EQ(IsValidFolderName(name, PathForm::Posix), c.posix) << c.name;
    }
}

TEST(FolderPath, DriveFormCheckOnly) {
    struct Case {
        const char* path;
        int result;
    };
    const Case cases[] = {
        {"D:\\", 0},      {"d:\\Music", 0}, {"D:\\a b\\c", 0}, {"D:\\Music\\", 1}, {"D:\\a\\.b", 1},
        {"D:\\a\\b.", 1}, {"Music", 1},     {"\\Music", 1},    {"D:", 1},          {"", 1},
        {"1:\\Music", 1}, {"D:/Music", 1},  {"D:\\a\\\\b", 1}, {"D:\\a|b", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckFolderPath(QString::fromUtf8(c.path), true, PathForm::Drive), c.result)
            << c.path;
    EXPECT_EQ(CheckFolderPath(QStringLiteral("D:\\") + QString(256, QLatin1Char('a')), true,
                              PathForm::Drive),
              0);
    EXPECT_EQ(CheckFolderPath(QStringLiteral("D:\\") + QString(257, QLatin1Char('a')), true,
                              PathForm::Drive),
              1);
}

TEST(FolderPath, PosixFormCheckOnly) {
    struct Case {
        const char* path;
        int result;
    };
    // A POSIX path must be absolute, use single slashes and have no trailing slash except "/"
    // itself. Names follow the POSIX rule, so hidden levels such as /.config pass, while ".",
    // "..", trailing dots, trailing spaces and colons fail.
    const Case cases[] = {
        {"/", 0},         {"/home", 0},   {"/a b/c", 0},
        {"/Music/", 1},   {"/a/.b", 0},   {"/a/b.", 1},
        {"Music", 1},     {"./Music", 1}, {"", 1},
        {"//Music", 1},   {"/a//b", 1},   {"/a/b ", 1},
        {"C:\\Music", 1}, {"/a:b", 1},    {"/home/u/.local/share", 0},
        {"/.config", 0},  {"/a/.", 1},    {"/a/..", 1},
        {"/a/../b", 1},   {"/a/.b.", 1},  {"/a/.b|c", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckFolderPath(QString::fromUtf8(c.path), true, PathForm::Posix), c.result)
            << c.path;
    // Without a form argument, a path of 4097 characters is refused.
    EXPECT_EQ(CheckFolderPath(QStringLiteral("/") + QString(4096, QLatin1Char('a')), true), 1);
    // The limit is the system's, not the drive form's 259 characters.
    QString longest; // names of up to 200 characters, PATH_MAX - 1 in all
    // Each pass adds '/' and up to 200 'a's, and room keeps one place for the slash, so the last
    // name takes exactly what is left. For example, with 150 characters still missing, room is 149
    // and the pass adds 1 + 149.
    while (longest.size() < PATH_MAX - 1) {
        const qsizetype room = PATH_MAX - 1 - longest.size() - 1;
        longest += QLatin1Char('/') + QString(std::min<qsizetype>(room, 200), QLatin1Char('a'));
    }
    ASSERT_EQ(longest.size(), PATH_MAX - 1);
    EXPECT_EQ(CheckFolderPath(longest, true, PathForm::Posix), 0);
    EXPECT_EQ(CheckFolderPath(longest + QLatin1Char('c'), true, PathForm::Posix), 1);
    // A single 300-character name passes, so the 200-character names above are only the test's
    // choice.
    EXPECT_EQ(CheckFolderPath(QStringLiteral("/") + QString(300, QLatin1Char('a')), true,
                              PathForm::Posix),
              0);
}

TEST(FolderPath, CreateModeMakesEveryLevel) {
    QTemporaryDir tmp;
    const QString deep = tmp.path() + QStringLiteral("/new/deeper");
    // Create mode makes both missing levels and returns 0.
    EXPECT_EQ(CheckFolderPath(deep, false), 0);
    EXPECT_TRUE(QFileInfo(deep).isDir());
    // A file standing where a level should be cannot be turned into a folder.
    QFile f(tmp.path() + QStringLiteral("/file"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // A plain file where a level must go makes create mode return 2; the root returns 0 because it
    // already exists.
    EXPECT_EQ(CheckFolderPath(tmp.path() + QStringLiteral("/file/sub"), false), 2);
    EXPECT_EQ(CheckFolderPath(QStringLiteral("/"), false), 0);
}

TEST(CheckOutputFolder, ExistingFolderPassesWithoutQuestion) {
    MessageRecorder messages;
    QTemporaryDir tmp;
    // An existing folder, the root included, returns 0 and shows no message.
    EXPECT_EQ(CheckOutputFolder(tmp.path()), 0);
    EXPECT_EQ(CheckOutputFolder(QStringLiteral("/")), 0);
    EXPECT_TRUE(messages.shown.empty());
}

TEST(CheckOutputFolder, MalformedPathIsReported) {
    MessageRecorder messages;
    EXPECT_EQ(CheckOutputFolder(QStringLiteral("Music")), 1);
    ASSERT_EQ(messages.shown.size(), 1u);
    // A malformed path returns 1 with one warning that quotes the path between blank lines.
    EXPECT_EQ(messages.shown[0].text,
              QStringLiteral("The output folder:\n\nMusic\n\nis invalid or not specified!"));
    EXPECT_EQ(messages.shown[0].caption, QString()); // the application title
    EXPECT_EQ(messages.shown[0].icon, Icon::Warning);
}

TEST(CheckOutputFolder, AFileOfThatNameIsNoFolder) {
    MessageRecorder messages;
    QTemporaryDir tmp;
    const QString file = tmp.path() + QStringLiteral("/notes");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(CheckOutputFolder(file), 1);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              QStringLiteral("The output folder:\n\n%1\n\nis invalid or not specified!").arg(file));
    // /dev/null exists but is not a folder, so it is refused the same way.
    EXPECT_EQ(CheckOutputFolder(QStringLiteral("/dev/null")), 1);
}

TEST(CheckOutputFolder, MissingFolderAsksOnceThenCreatesEveryLevel) {
    MessageRecorder messages;
    QTemporaryDir tmp;
    const QString deep = tmp.path() + QStringLiteral("/new/deeper");
    // A missing path asks one Yes/No question and, when the recorder answers yes, creates both
    // levels and returns 0.
    EXPECT_EQ(CheckOutputFolder(deep), 0);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              QStringLiteral("The output folder you selected:\n\n%1\n\ndoesn't exist, do you "
                             "want to create it?")
                  .arg(deep));
    EXPECT_EQ(messages.shown[0].icon, Icon::Question);
    EXPECT_EQ(messages.shown[0].buttons, Buttons::YesNo);
    EXPECT_TRUE(QFileInfo(deep).isDir());
}

TEST(CheckOutputFolder, HiddenFoldersAreCreatedLikeAnyOther) {
    MessageRecorder messages;
    QTemporaryDir tmp;
    const QString path = tmp.path() + QStringLiteral("/.cache/out");
    // A level whose name starts with a dot passes the path check and is created after the one
    // question.
    EXPECT_EQ(CheckOutputFolder(path), 0);
    EXPECT_EQ(messages.shown.size(), 1u); // the question only
    EXPECT_TRUE(QFileInfo(path).isDir());
}

TEST(CheckOutputFolder, DecliningCreatesNothing) {
    MessageRecorder messages;
    messages.Answer(IDNO);
    QTemporaryDir tmp;
    const QString path = tmp.path() + QStringLiteral("/new");
    // Answering no returns -1 and creates nothing.
    EXPECT_EQ(CheckOutputFolder(path), -1);
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(CheckOutputFolder, LevelThatCannotBeCreatedIsReported) {
    MessageRecorder messages;
    QTemporaryDir tmp;
    QFile f(tmp.path() + QStringLiteral("/file"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QString path = tmp.path() + QStringLiteral("/file/sub");
    // The create question comes first; when creation then fails at the file, a second message, a
    // warning asking for another folder, follows and the result is 2.
    EXPECT_EQ(CheckOutputFolder(path), 2);
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[1].text,
              QStringLiteral("The output folder you selected:\n\n%1\n\ncan't be created! Please "
                             "select a new one.")
                  .arg(path));
    EXPECT_EQ(messages.shown[1].icon, Icon::Warning);
}
