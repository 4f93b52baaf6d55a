/*
 * Turns several paths picked at once into a drop plan, with left-out types and a cut listing each
 * reported in a message.
 */
#include "taskpage/ChosenFiles.h"

#include "batch/TaskTable.h"
#include "platform/Services.h"
#include "toolkit/TaskPage.h"

namespace taskpage {

batch::DropPlan PlanChosenFiles(const QStringList& paths, bool (*supported)(const QString& name)) {
    // One path sets only singleFile, skipping the type filter and every message.
    if (paths.size() == 1) {
        batch::DropPlan plan;
        plan.singleFile = paths.constFirst();
        return plan;
    }
    const batch::DropPlan plan = batch::PlanDrop(paths, supported, batch::kMaxFolderNames);
    if (const QString leftOut = batch::LeftOutText(plan.unsupported); !leftOut.isEmpty())
        platform::messages().Show(leftOut, QString(), platform::Icon::Information);
    if (plan.overflow)
        toolkit::ShowFolderListingCut(batch::kMaxFolderNames);
    return plan;
}

} // namespace taskpage
