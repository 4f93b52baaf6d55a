// The task page over the accessibility interface, as a screen reader uses
// it: the Add menu's items are listed and chosen, and pressing Browse
// returns before the folder chooser runs (a reader is never held by a modal
// dialog inside its call).

#include "audio/CAudioPage.h"
#include "platform/widgets/CFolderChooser.h"
#include "tests/support/Recorders.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

TEST(AccessiblePage, TheAddMenuIsListedUnderItsButtonAndItsItemsChosen) {
    CAudioPage page;
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    auto* add = page.findChild<QToolButton*>(QString::number(CTaskPage::IDC_ADD));
    ASSERT_TRUE(add);
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(add);
    EXPECT_EQ(button->role(), QAccessible::PushButton);
    EXPECT_EQ(button->text(QAccessible::Name), QStringLiteral("Add"));
    EXPECT_TRUE(button->state().hasPopup);
    EXPECT_TRUE(button->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::showMenuAction()));

    QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(page.AddMenu());
    ASSERT_EQ(menu->childCount(), 2);
    EXPECT_EQ(menu->child(0)->role(), QAccessible::MenuItem);
    EXPECT_EQ(menu->child(0)->text(QAccessible::Name), QStringLiteral("Add an audio file..."));
    EXPECT_EQ(menu->child(1)->text(QAccessible::Name),
              QStringLiteral("Add all audio files in a folder..."));
    // The menu is a pop-up of the application, as every open menu is, not
    // an item of a hidden menu a reader can never reach.
    ASSERT_TRUE(menu->parent());
    QObject* parent = menu->parent()->object();
    auto* parentWidget = qobject_cast<QWidget*>(parent);
    EXPECT_TRUE(parent == qApp || (parentWidget && parentWidget->isVisible()))
        << (parent ? parent->metaObject()->className() : "none");

    // Choosing the folder item over the interface runs the folder import.
    testing_support::ChooserRecorder chooser;
    int folderChoosers = 0;
    chooser.onFolder = [&](CFolderChooser&) {
        ++folderChoosers;
        return 2;
    };
    menu->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTRY_COMPARE(folderChoosers, 1);
}

TEST(AccessiblePage, PressingBrowseReturnsBeforeTheChooserRuns) {
    CAudioPage page;
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    auto* browse = page.findChild<QToolButton*>(QString::number(CTaskPage::IDC_BROWSE));
    ASSERT_TRUE(browse);
    testing_support::ChooserRecorder chooser;
    bool pressReturned = false, ranAfterReturn = false;
    int runs = 0;
    chooser.onFolder = [&](CFolderChooser&) {
        ++runs;
        ranAfterReturn = pressReturned;
        return 2;
    };
    QAccessibleInterface* acc = QAccessible::queryAccessibleInterface(browse);
    EXPECT_EQ(acc->text(QAccessible::Name), QStringLiteral("Browse"));
    acc->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    pressReturned = true;
    EXPECT_EQ(runs, 0) << "the chooser ran inside the accessible press";
    QTRY_COMPARE(runs, 1);
    EXPECT_TRUE(ranAfterReturn);
}
