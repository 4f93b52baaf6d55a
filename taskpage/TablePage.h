#pragma once
// The task page over a table of tasks of one kind, made by one settings
// dialog: what the audio and video pages keep alike. Dialog takes its
// starting values (SetFreeSlots, SetPresetSource, SetFolderFiles) and
// returns the tasks it made (Tasks()).

#include "batch/TaskTable.h"
#include "platform/Settings.h"
#include "platform/widgets/DialogRunner.h"
#include "taskpage/CTaskPage.h"
#include "taskpage/RememberedChoices.h"

#include <QDialog>

template <class Task, class Dialog> class TablePage : public CTaskPage {
public:
    batch::TaskTable<Task>& Tasks() { return table_; }

protected:
    TablePage(const TaskPageConfig& config, QWidget* parent) : CTaskPage(config, parent) {
        table_.Clear();
    }

    int FreeSlots() const override { return table_.FreeSlots(); }
    int SlotCount() const override { return table_.SlotCount(); }
    void RemoveSlot(int slot) override { table_.Remove(slot); }
    QString SourceOfSlot(int slot) const override { return table_[slot].sourcePath; }

    // Runs dlg (set up by the page) and appends the tasks it made; their
    // number.
    int AddThrough(Dialog& dlg) {
        dlg.SetFreeSlots(table_.FreeSlots());
        // The last choices come back once the dialog has set its defaults,
        // just before it runs; the dialogs it opens itself pass through.
        const bool remember = platform::RememberedSettingsEnabled();
        const QString group = QStringLiteral("Dialog%1").arg(Dialog::IDD);
        platform::DialogRunner previous;
        if (remember)
            previous = platform::InstallDialogRunner([&dlg, &previous, &group](QDialog& d) {
                if (&d == &dlg)
                    taskpage::RestoreChoices(d, group, Dialog::IDC_FORMAT);
                return previous ? previous(d) : d.exec();
            });
        const int result = dlg.DoModal();
        if (remember)
            platform::InstallDialogRunner(previous);
        if (result != QDialog::Accepted)
            return 0;
        if (remember)
            taskpage::StoreChoices(dlg, group);
        int added = 0;
        for (const Task& t : dlg.Tasks())
            added += table_.Append(t) ? 1 : 0;
        return added;
    }
    int AddWithDialog(const QString& preset) override {
        Dialog dlg(media_, this);
        dlg.SetPresetSource(preset);
        return AddThrough(dlg);
    }

    batch::TaskTable<Task> table_;
};
