/*
 * Saves and restores the choices in a dialog's numbered lists under a settings group. Lists takes
 * each combo box whose object name reads as a number, sorted by that id, and StoreChoices writes
 * each one's index and count. RestoreChoices reapplies an index only when the list still has the
 * stored count, and then emits activated so the dialog reacts as it would to a user's choice.
 */
#include "taskpage/RememberedChoices.h"

#include "platform/Settings.h"

#include <QComboBox>
#include <QDialog>

#include <algorithm>

namespace taskpage {

namespace {

// The dialog's lists by control id (their object names), lowest first.
QList<QPair<int, QComboBox*>> Lists(const QDialog& dialog) {
    QList<QPair<int, QComboBox*>> lists;
    for (QComboBox* c : dialog.findChildren<QComboBox*>()) {
        bool ok = false;
        const int id = c->objectName().toInt(&ok);
        if (ok)
            lists.append({id, c});
    }
    std::sort(lists.begin(), lists.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    return lists;
}

} // namespace

void RestoreChoices(QDialog& dialog, const QString& group, int firstId) {
    const auto settings = platform::OpenSettings();
    if (!settings)
        return;
    QList<QPair<int, QComboBox*>> lists = Lists(dialog);
    // The list at firstId moves to the front while the others keep ascending order, so whatever
    // its activated handlers change in the other lists happens before those are checked.
    std::stable_partition(lists.begin(), lists.end(),
                          [firstId](const auto& l) { return l.first == firstId; });
    settings->beginGroup(group);
    for (const auto& [id, combo] : lists) {
        const QString key = QString::number(id);
        bool okIndex = false, okCount = false;
        const int index = settings->value(key + QStringLiteral("/Index")).toInt(&okIndex);
        const int count = settings->value(key + QStringLiteral("/Count")).toInt(&okCount);
        // A list is skipped when its values do not parse, its count differs (stored 4, now 5), the
        // index is out of range, the list is disabled, or the index is already chosen, which
        // avoids emitting activated again.
        if (!okIndex || !okCount || count != combo->count() || index < 0 ||
            index >= combo->count() || !combo->isEnabled() || index == combo->currentIndex())
            continue;
        combo->setCurrentIndex(index);
        // As a choice by the user: the dialog's rules for this list run.
        emit combo->activated(index);
    }
    settings->endGroup();
}

void StoreChoices(const QDialog& dialog, const QString& group) {
    const auto settings = platform::OpenSettings();
    if (!settings)
        return;
    settings->beginGroup(group);
    for (const auto& [id, combo] : Lists(dialog)) {
        const QString key = QString::number(id);
        // For example, id 1003 is stored under "1003/Index" and "1003/Count".
        settings->setValue(key + QStringLiteral("/Index"), combo->currentIndex());
        settings->setValue(key + QStringLiteral("/Count"), combo->count());
    }
    settings->endGroup();
}

} // namespace taskpage
