/*
 * Builds the message for an add the task list refused and shows it as an error: kTaskSlots fills
 * in the table's size and free the slots still open.
 */
#include "batch/TaskTable.h"

#include "platform/Services.h"

#include <QCoreApplication>

namespace batch {

void ShowTableFull(int free) {
    // A free of 0 means the list is already full; otherwise the add wanted more than the free
    // slots, and none of its files went in.
    const QString text =
        free == 0
            ? QCoreApplication::translate("batch", "The task list is full: it takes at most %1 files in one session.")
                  .arg(kTaskSlots)
            : QCoreApplication::translate("batch", "The task list takes at most %1 files in one session; only %2 more "
                             "can be added. No file was added.")
                  .arg(kTaskSlots)
                  .arg(free);
    platform::messages().Show(text, QCoreApplication::translate("batch", "Task list is full"), platform::Icon::Error);
}

} // namespace batch
