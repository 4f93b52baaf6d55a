// What a drop of files and folders onto a task list adds, on real files.

#include "batch/DroppedFiles.h"
#include "batch/Placement.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Creates an empty file by opening it for writing; the result goes into ASSERT_TRUE, so a file
// that cannot be made stops SetUp.
bool Touch(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly);
}

// The predicate handed to PlanDrop. The cases expect "a/TWO.WAV" to pass, so the match on "mp3"
// and "wav" must ignore case.
bool Mp3OrWav(const QString& name) {
    return batch::HasExtension(name, {"mp3", "wav"});
}

// Each test gets a fresh tree: "a" holds two supported files, one unsupported file and a
// subfolder; "b" holds one file; "empty" holds nothing; "pictures" holds only unsupported files.
class Drop : public ::testing::Test {
protected:
    void SetUp() override {
        // The expected paths are built as root + "/" + relative, so root is taken in cleaned form
        // to compare with what PlanDrop returns.
        root = QDir::cleanPath(dir.path());
        for (const char* folder : {"a", "a/sub", "b", "empty", "pictures"})
            ASSERT_TRUE(QDir(root).mkpath(folder));
        for (const char* file : {"a/one.mp3", "a/TWO.WAV", "a/notes.txt", "a/sub/deep.mp3",
                                 "b/three.mp3", "pictures/x.png", "pictures/y.jpg"})
            ASSERT_TRUE(Touch(root + "/" + file));
    }
    QStringList Paths(const QStringList& relative) const {
        QStringList l;
        for (const QString& r : relative)
            l << root + "/" + r;
        return l;
    }
    QTemporaryDir dir;
    QString root;
};

TEST_F(Drop, OneFileAloneIsAddedOnItsOwnAndTheRestTogether) {
    // An empty single means no file is added on its own. When names is non-empty, an empty folder
    // means the root itself: "files of two folders" expects folder root and names
    // "a/sub/deep.mp3", "b/three.mp3".
    struct Case {
        const char* what;
        QStringList dropped;
        QString single;
        QString folder;
        QStringList names; // sorted: a folder's listing order is the system's
        int unsupported;
        QString emptyFolder;
    } cases[] = {
        {"one supported file", {"a/one.mp3"}, "a/one.mp3", "", {}, 0, ""},
        {"one unsupported file", {"a/notes.txt"}, "", "", {}, 1, ""},
        {"a supported and an unsupported file",
         {"a/notes.txt", "a/TWO.WAV"},
         "a/TWO.WAV",
         "",
         {},
         1,
         ""},
        // A folder is a folder import even when it holds one file; its
        // subfolders are not entered.
        {"a folder", {"a"}, "", "a", {"TWO.WAV", "one.mp3"}, 1, ""},
        {"a folder with one file", {"b"}, "", "b", {"three.mp3"}, 0, ""},
        {"files of one folder", {"a/one.mp3", "a/TWO.WAV"}, "", "a", {"TWO.WAV", "one.mp3"}, 0, ""},
        {"files of two folders",
         {"b/three.mp3", "a/sub/deep.mp3"},
         "",
         "",
         {"a/sub/deep.mp3", "b/three.mp3"},
         0,
         ""},
        {"a folder and a file in it", {"a", "a/one.mp3"}, "", "a", {"TWO.WAV", "one.mp3"}, 1, ""},
        {"folders with nothing supported", {"empty", "pictures"}, "", "", {}, 2, "empty"},
        {"something that is not there", {"gone.mp3"}, "", "", {}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A limit of 100 is far above the seven files in the tree, so overflow must stay false in
        // every case.
        const batch::DropPlan plan = batch::PlanDrop(Paths(c.dropped), Mp3OrWav, 100);
        EXPECT_EQ(plan.singleFile, c.single.isEmpty() ? QString() : root + "/" + c.single);
        const bool folderMode = !c.names.isEmpty();
        EXPECT_EQ(plan.folder, !folderMode          ? QString()
                               : c.folder.isEmpty() ? root
                                                    : root + "/" + c.folder);
        // A copy is sorted because a folder's listing order is the system's, not the drop's.
        QStringList names = plan.names;
        names.sort();
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(plan.unsupported, c.unsupported);
        // In "folders with nothing supported", "empty" is reported as the empty folder, while
        // x.png and y.jpg in "pictures" give the count of 2 unsupported.
        EXPECT_EQ(plan.emptyFolder,
                  c.emptyFolder.isEmpty() ? QString() : root + "/" + c.emptyFolder);
        // A plan is empty exactly when nothing is added: "one unsupported file" gives an empty
        // plan that still counts 1 unsupported.
        EXPECT_EQ(plan.IsEmpty(), c.single.isEmpty() && !folderMode);
        EXPECT_FALSE(plan.overflow);
    }
}

TEST_F(Drop, KeepsTheDroppedOrderAndStopsAtTheLimit) {
    const QStringList dropped = Paths({"b/three.mp3", "a/sub/deep.mp3", "a/one.mp3"});
    batch::DropPlan plan = batch::PlanDrop(dropped, Mp3OrWav, 100);
    EXPECT_EQ(plan.names, (QStringList{"b/three.mp3", "a/sub/deep.mp3", "a/one.mp3"}));
    // With a limit of 2, the first two in dropped order are kept, "a/one.mp3" is left out, and
    // overflow is set.
    plan = batch::PlanDrop(dropped, Mp3OrWav, 2);
    EXPECT_EQ(plan.names, (QStringList{"b/three.mp3", "a/sub/deep.mp3"}));
    EXPECT_TRUE(plan.overflow);
}

TEST(DropMessage, CountsTheFilesLeftOut) {
    // Zero gives an empty text, one gives the singular wording, and more gives the plural wording
    // with the count.
    EXPECT_EQ(batch::LeftOutText(0), "");
    EXPECT_EQ(batch::LeftOutText(1), "1 file was left out because its type is not supported.");
    EXPECT_EQ(batch::LeftOutText(3), "3 files were left out because their type is not supported.");
}

} // namespace
