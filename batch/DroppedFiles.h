#pragma once
// What files and folders dropped onto a task list add: one supported file is
// added on its own, like a file picked in the chooser; anything more (a
// folder, several files) is added together like a folder import, as names
// under the folder that holds them all. Files whose type is not supported
// are left out and counted.

#include <QString>
#include <QStringList>

#include <functional>

namespace batch {

struct DropPlan {
    // Set when exactly one supported file was dropped on its own.
    QString singleFile;
    // Otherwise: the folder holding every file to add, and their paths
    // relative to it, in the order dropped (a folder's files in listing
    // order, its subfolders not entered).
    QString folder;
    QStringList names;
    // Dropped files, and files of dropped folders, that are not supported.
    int unsupported = 0;
    // A dropped folder that held nothing supported (the first one).
    QString emptyFolder;
    // More than limit names: the rest were cut.
    bool overflow = false;

    bool IsEmpty() const { return singleFile.isEmpty() && names.isEmpty(); }
};

// paths: local files and folders; names accepted by supported are added;
// at most limit names in folder mode.
DropPlan PlanDrop(const QStringList& paths, const std::function<bool(const QString&)>& supported,
                  int limit);

// The one line telling how many files were left out; empty when none.
QString LeftOutText(int unsupported);

// What a task page does with a drop: plans it, says what was left out, and
// then either tells of an empty folder, hands one file to addFile, tells of
// a full table, or hands the folder and its names to addFolder (cut: the
// names stop at limit).
void AddDropped(const QStringList& paths, const std::function<bool(const QString&)>& supported,
                int limit, int freeSlots, const std::function<void(const QString& file)>& addFile,
                const std::function<void(const QString& folder, const QStringList& names,
                                         bool cut)>& addFolder);

} // namespace batch
