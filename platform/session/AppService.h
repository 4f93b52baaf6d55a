#pragma once
// The running program on the session bus, under its desktop file's id: the
// desktop's application interface (Activate, Open), so a second start, a
// file manager or the desktop itself can hand files to the open window and
// raise it. Also what a second start uses to reach the first.

#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace platform {

inline constexpr const char* kAppId = "org.quintrel.Quintrel";
inline constexpr const char* kAppObjectPath = "/org/quintrel/Quintrel";

class AppService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    explicit AppService(QObject* parent = nullptr);
    ~AppService() override;
    // Takes the bus name; false (and why) when there is no session bus or
    // another process holds the name. The program works on without it.
    bool Register(QString* why = nullptr);
    bool Registered() const { return registered_; }

    // A second start: hands paths (absolute) to the program holding the
    // name and asks it to raise its window. False (and why) when nobody
    // answered.
    static bool HandOver(const QStringList& paths, QString* why = nullptr);

public Q_SLOTS:
    Q_SCRIPTABLE void Activate(const QVariantMap& platformData);
    Q_SCRIPTABLE void Open(const QStringList& uris, const QVariantMap& platformData);
    Q_SCRIPTABLE void ActivateAction(const QString& name, const QVariantList& parameter,
                                     const QVariantMap& platformData);

Q_SIGNALS:
    // Both come in on the UI thread (the bus connection's thread).
    void ActivateRequested();
    void OpenRequested(const QStringList& paths);

private:
    bool registered_ = false;
};

} // namespace platform
