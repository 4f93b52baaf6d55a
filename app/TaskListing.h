#pragma once
// The task lists on the session bus, read-only: which sources the audio and
// video pages hold, for scripts and for checking that opened files arrived.

#include <QObject>
#include <QStringList>

class CQuintrelDlg;

class TaskListing : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.quintrel.Quintrel.Tasks")
public:
    static constexpr const char* kPath = "/org/quintrel/Quintrel/Tasks";
    explicit TaskListing(CQuintrelDlg& window) : window_(window) {}
    // Registered on the session bus's connection; false without one.
    bool Register();

public Q_SLOTS:
    // The source paths listed on the audio page, then the video page.
    Q_SCRIPTABLE QStringList Sources() const;

private:
    CQuintrelDlg& window_;
};
