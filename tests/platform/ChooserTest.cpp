/*
 * Drives the folder chooser and the file dialog with no user. MessageRecorder records every
 * message box and can be given an answer. ChooserRecorder's onFolder and onFile callbacks run when
 * DoModal is called, and their return value becomes DoModal's result. The folder tests check that
 * a typed path is created, after a yes, before the chooser accepts it; that declining or bad text
 * keeps the chooser open; and that the tree selection fills the field. The file test checks how
 * filters are split and that the owner window is disabled only while the dialog runs.
 */
#include "platform/widgets/CFolderChooser.h"
#include "platform/widgets/CKSFileDialog.h"
#include "tests/support/Recorders.h"

#include <QApplication>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace testing_support;

TEST(CFolderChooser, TypedNewFolderIsCreatedBeforeAccepting) {
    MessageRecorder messages;
    ChooserRecorder choosers;
    QTemporaryDir tmp;
    const QString typed = tmp.path() + QStringLiteral("/Converted/Music");
    // Checks that the start folder is offered, types a two-level path that does not exist, presses
    // OK and returns the chooser's result.
    choosers.onFolder = [&](CFolderChooser& c) {
        EXPECT_EQ(c.Edit()->text(), tmp.path()); // the start folder is offered
        c.Edit()->setText(typed);
        EXPECT_TRUE(c.OkButton()->isEnabled());
        c.OnOK();
        return c.result();
    };
    CFolderChooser chooser(QStringLiteral("Please select a folder to save output files"),
                           QStringLiteral("Please select a folder or create a new folder to save "
                                          "output files"),
                           tmp.path());
    // 1 means accepted; by then the typed folder exists, and the single message was the create
    // question, answered yes.
    EXPECT_EQ(chooser.DoModal(), 1);
    EXPECT_EQ(chooser.GetFolder(), typed);
    EXPECT_TRUE(QFileInfo(typed).isDir());
    EXPECT_EQ(messages.shown.size(), 1u); // the question to create it
    // The first constructor string becomes the window title.
    EXPECT_EQ(chooser.windowTitle(), QStringLiteral("Please select a folder to save output files"));
}

TEST(CFolderChooser, DecliningToCreateKeepsTheChooserOpen) {
    MessageRecorder messages;
    // Answering no to the create question keeps the folder from being made, and OK leaves the
    // chooser shown with focus back on the field.
    messages.Answer(platform::IDNO);
    QTemporaryDir tmp;
    CFolderChooser chooser(QString(), QString(), tmp.path());
    chooser.show();
    chooser.Edit()->setText(tmp.path() + QStringLiteral("/New"));
    chooser.OnOK();
    EXPECT_FALSE(chooser.Accepted());
    EXPECT_TRUE(chooser.isVisible());
    EXPECT_EQ(chooser.focusWidget(), chooser.Edit());
    EXPECT_FALSE(QFileInfo::exists(tmp.path() + QStringLiteral("/New")));
    // Malformed text: reported, still open.
    chooser.Edit()->setText(QStringLiteral("relative/path"));
    chooser.OnOK();
    EXPECT_FALSE(chooser.Accepted());
    // The relative path adds a second message, and the chooser still does not accept.
    EXPECT_EQ(messages.shown.size(), 2u);
    chooser.OnCancel();
    EXPECT_FALSE(chooser.Accepted());
}

TEST(CFolderChooser, SelectionDrivesTheFieldAndOk) {
    QTemporaryDir tmp;
    CFolderChooser chooser(QString(), QString(), tmp.path());
    // Selecting an existing folder copies its path into the field and enables OK.
    chooser.OnSelChanged(chooser.Model()->index(tmp.path()));
    EXPECT_EQ(chooser.Edit()->text(), tmp.path());
    EXPECT_TRUE(chooser.OkButton()->isEnabled());
    // The tree's virtual root has no folder path.
    chooser.OnSelChanged(QModelIndex());
    EXPECT_EQ(chooser.Edit()->text(), QString());
    EXPECT_FALSE(chooser.OkButton()->isEnabled());
    // Typed text enables OK again even though nothing is selected, and GetFolder returns the text
    // as typed.
    chooser.Edit()->setText(QStringLiteral("/x"));
    EXPECT_TRUE(chooser.OkButton()->isEnabled());
    EXPECT_EQ(chooser.GetFolder(), QStringLiteral("/x"));
}

TEST(CKSFileDialog, DisablesTheWindowWhileOpenAndReturnsThePath) {
    ChooserRecorder choosers;
    QWidget main;
    main.show();
    bool disabledDuring = false;
    choosers.onFile = [&](CKSFileDialog& d) {
        disabledDuring = !main.isEnabled();
        EXPECT_TRUE(d.IsOpenDialog());
        EXPECT_EQ(d.Title(), QStringLiteral("Select a logo picture"));
        EXPECT_EQ(d.NameFilters(), QStringList({QStringLiteral("Pictures (*.bmp *.png)"),
                                                QStringLiteral("All (*.*)")}));
        EXPECT_EQ(d.SelectedNameFilter(), QStringLiteral("All (*.*)"));
        d.SetPathName(QStringLiteral("/pictures/logo.png"));
        return 1;
    };
    // Each name|patterns pair becomes "Name (patterns)", with ';' turned into a space.
    // SetFilterIndex(2) selects the second filter, so the index counts from one.
    CKSFileDialog dialog(true, QString(), QString(),
                         QStringLiteral("Pictures|*.bmp;*.png|All|*.*||"));
    dialog.SetWindowToDisable(&main);
    dialog.SetFilterIndex(2);
    dialog.SetTitle(QStringLiteral("Select a logo picture"));
    // A result of 1 keeps the path the callback set, and the owner window is enabled again
    // afterwards.
    EXPECT_EQ(dialog.DoModal(), 1);
    EXPECT_TRUE(disabledDuring);
    EXPECT_TRUE(main.isEnabled());
    EXPECT_EQ(dialog.GetPathName(), QStringLiteral("/pictures/logo.png"));

    // Any other result, here 2, is passed through, the path is cleared and the owner is enabled
    // again.
    choosers.onFile = [](CKSFileDialog&) { return 2; };
    EXPECT_EQ(dialog.DoModal(), 2);
    EXPECT_EQ(dialog.GetPathName(), QString());
    EXPECT_TRUE(main.isEnabled());
}
