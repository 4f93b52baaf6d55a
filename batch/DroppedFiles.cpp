/*
 * Turns dropped paths into one plan: each path is made absolute and cleaned, folders are listed
 * one level deep, unsupported names are counted, and repeated files are dropped. A single file
 * dropped alone becomes singleFile. Any other drop is placed under the deepest folder that holds
 * all its files, with names relative to that folder and cut at limit. AddDropped then reports the
 * left-out files and sends the plan to a callback or to a message.
 */
#include "batch/DroppedFiles.h"

#include "batch/Placement.h"
#include "batch/TaskTable.h"
#include "platform/Services.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

namespace batch {

namespace {

// The folder both a and b lie in: their longest shared run of whole names.
QString SharedFolder(const QString& a, const QString& b) {
    // Compares whole names, so "/m/a" and "/m/ab" share only "/m", not "/m/a".
    const QStringList x = a.split(QLatin1Char('/'));
    const QStringList y = b.split(QLatin1Char('/'));
    QStringList shared;
    for (int i = 0; i < x.size() && i < y.size() && x[i] == y[i]; ++i)
        shared << x[i];
    const QString folder = shared.join(QLatin1Char('/'));
    // Absolute paths always share the leading empty part, which joins to an empty string; that
    // case is the root "/".
    return folder.isEmpty() ? QStringLiteral("/") : folder;
}

} // namespace

DropPlan PlanDrop(const QStringList& paths, const std::function<bool(const QString&)>& supported,
                  int limit) {
    DropPlan plan;
    QStringList files;
    QSet<QString> seen;
    bool droppedFolder = false;
    const auto take = [&](const QString& file) {
        // supported sees only the file name, never its folder.
        if (!supported(QFileInfo(file).fileName())) {
            ++plan.unsupported;
            return;
        }
        // A file dropped on its own and also through its folder is listed once, at its first
        // place.
        if (!seen.contains(file)) {
            seen.insert(file);
            files << file;
        }
    };
    for (const QString& dropped : paths) {
        const QString path = QDir::cleanPath(QFileInfo(dropped).absoluteFilePath());
        const QFileInfo info(path);
        if (info.isDir()) {
            droppedFolder = true;
            const qsizetype before = files.size();
            // Without QDirIterator::Subdirectories only the folder's own files are read; hidden
            // and system files are included.
            QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::System);
            while (it.hasNext())
                take(QDir::cleanPath(it.next()));
            if (files.size() == before && plan.emptyFolder.isEmpty())
                plan.emptyFolder = path;
        } else if (info.isFile()) {
            take(path);
        }
    }
    if (files.isEmpty())
        return plan;
    // A single file taken from a dropped folder still goes to folder mode.
    if (files.size() == 1 && !droppedFolder) {
        plan.singleFile = files.first();
        return plan;
    }
    QString folder = QFileInfo(files.first()).absolutePath();
    // "/m/a/x.mp3" and "/m/b/y.mp3" narrow to "/m", so the names become "a/x.mp3" and "b/y.mp3".
    for (const QString& f : files)
        folder = SharedFolder(folder, QFileInfo(f).absolutePath());
    plan.folder = folder;
    const QDir base(folder);
    for (const QString& f : files) {
        // overflow is set only when a file lies past limit; exactly limit files leave it false.
        if (plan.names.size() == limit) {
            plan.overflow = true;
            break;
        }
        plan.names << base.relativeFilePath(f);
    }
    return plan;
}

QString LeftOutText(int unsupported) {
    if (unsupported <= 0)
        return {};
    return unsupported == 1
               ? QCoreApplication::translate("batch", "1 file was left out because its type is not supported.")
               : QCoreApplication::translate("batch", "%1 files were left out because their type is not supported.")
                     .arg(unsupported);
}

void AddDropped(const QStringList& paths, const std::function<bool(const QString&)>& supported,
                int limit, int freeSlots, const std::function<void(const QString& file)>& addFile,
                const std::function<void(const QString& folder, const QStringList& names,
                                         bool cut)>& addFolder) {
    const DropPlan plan = PlanDrop(paths, supported, limit);
    if (const QString leftOut = LeftOutText(plan.unsupported); !leftOut.isEmpty())
        platform::messages().Show(leftOut, QString(), platform::Icon::Information);
    if (plan.IsEmpty()) {
        // The empty-folder message is shown only when nothing was left out, since the left-out
        // message already explains an empty plan.
        if (!plan.emptyFolder.isEmpty() && plan.unsupported == 0)
            ShowNothingToImport(plan.emptyFolder);
        return;
    }
    if (!plan.singleFile.isEmpty())
        return addFile(plan.singleFile);
    // Only folder mode checks freeSlots; a single file goes to addFile whatever freeSlots is.
    if (freeSlots == 0)
        return ShowTableFull(0);
    addFolder(plan.folder, plan.names, plan.overflow);
}

} // namespace batch
