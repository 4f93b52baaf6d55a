#pragma once
// A settings dialog as a page uses it: given the page's folder names and the
// room left in its table, and whatever tasks it makes on OK appended to that
// table, the way the page appends them.

#include <QDialog>
#include <QObject>
#include <QStringList>

template <class Dialog> class AddingDialog : public Dialog {
public:
    template <class Media, class Table>
    AddingDialog(Media& media, Table& table, const QStringList& folderFiles) : Dialog(media) {
        this->SetFolderFiles(folderFiles);
        this->SetFreeSlots(table.FreeSlots());
        QObject::connect(this, &QDialog::accepted, this, [this, &table] {
            for (const auto& task : this->Tasks())
                table.Append(task);
        });
    }
};
