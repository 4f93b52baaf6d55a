/*
 * Builds a page with update, support and about controls, and checks a web server for a newer
 * program version. A click on the check button resolves the server, deletes any older local copy
 * of the server's version file, marks the page busy and starts a worker thread that calls
 * FetchWebFile. The worker posts the status, or a local-file error text, back to the UI thread.
 * There OnFetchDone joins the thread, clears the busy state and either shows the file error or
 * compares the first lines of the fetched and installed version files. worker_, cancel_ and busy_
 * are shared by the check, the posted callback and the destructor, which cancels and joins a
 * running fetch.
 */
#include "update/CUpdatePage.h"

#include "platform/UiPost.h"
#include "platform/files/RegularFile.h"

#include "platform/Paths.h"
#include "platform/Services.h"
#include "platform/widgets/CAboutDlg.h"
#include "platform/widgets/DialogRunner.h"
#include "toolkit/Controls.h"
#include "toolkit/Look.h"
#include "update/FetchWebFile.h"
#include "update/WebSite.h"

#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>
#include <climits>
#include <exception>

using platform::Icon;

namespace {

// These texts are only marked for translation in the CUpdatePage context; tr() in CompareVersions
// translates them when shown, so the context string must stay equal to the class name.
const char* const kNetworkErrorText =
    QT_TRANSLATE_NOOP("CUpdatePage", "Sorry, please make sure your computer is connected to the internet.");
const char* const kServerErrorText =
    QT_TRANSLATE_NOOP("CUpdatePage", "Upgrade-detect file on server is missing! You cannot upgrade your software automatically "
    "now. Please contact us in time at this email address: ");
const char* const kSystemFileText =
    QT_TRANSLATE_NOOP("CUpdatePage", "Warning: Your system file is missing, Quintrel can not get the version information. We "
    "suggest that you reinstall this software to fix it.");
const char* const kNewerText = QT_TRANSLATE_NOOP("CUpdatePage", "Good news! Software has detected a newer version of Quintrel. We "
                               "suggest that you upgrade your Quintrel right now!");
const char* const kUpToDateText = QT_TRANSLATE_NOOP("CUpdatePage", "Thank you for using Quintrel. Quintrel is currently up-to-date.");
const char* const kUnreadableAnswerText =
    QT_TRANSLATE_NOOP("CUpdatePage", "The update server answered, but its answer could not be read as a version number. Quintrel "
    "cannot tell whether a newer version exists; please try again later.");

// Converts a rectangle given in dialog units into pixels through the look helpers, so the whole
// layout follows the dialog font instead of fixed pixel positions.
QRect DluRect(int x, int y, int w, int h) {
    return QRect(QPoint(look::DluX(x), look::DluY(y)), look::DluSize(w, h));
}

// The object name is the dialog id in decimal, e.g. "1191" for the check button, and the
// accessible name is the visible text.
void Name(QWidget* w, int id, const QString& accessible) {
    w->setObjectName(QString::number(id));
    w->setAccessibleName(accessible);
}

// The text is translated here, so callers pass the untranslated literal marked with
// QT_TRANSLATE_NOOP; the accessible name is the translated text.
QPushButton* MakeButton(QWidget* page, int id, const char* text, const QRect& where) {
    auto* b = toolkit::SkinnedButton(QCoreApplication::translate("CUpdatePage", text), page);
    Name(b, id, b->text());
    b->setGeometry(where);
    return b;
}

// lower() sends the box to the bottom of the page's stacking order, so it never covers the
// buttons, picture and labels placed over its area.
QGroupBox* MakeGroup(QWidget* page, int id, const char* caption, const QRect& where) {
    auto* g = toolkit::GroupBox(QCoreApplication::translate("CUpdatePage", caption), page);
    Name(g, id, g->title());
    g->setGeometry(where);
    g->lower();
    return g;
}

// Whether the label acts as a link is left to toolkit::LinkLabel through linkOn; the visible text
// doubles as the accessible name.
QLabel* MakeLinkLabel(QWidget* page, int id, const QString& text, const QString& address,
                      bool linkOn) {
    auto* l = toolkit::LinkLabel(text, address, linkOn, page);
    Name(l, id, text);
    return l;
}

// Bitmap 225: the product picture of the about area, drawn in code.
QPixmap ProductPicture(QSize size) {
    // Painted into a premultiplied ARGB image and converted once at the end; the horizontal
    // gradient ends in the page colour, so the picture's right edge blends into the page.
    QImage pm(size, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, size.width(), 0);
    g.setColorAt(0, QColor(0, 0, 128));
    g.setColorAt(0.65, QColor(60, 90, 200));
    g.setColorAt(1, look::PageColour());
    p.fillRect(pm.rect(), g);

    // A disc on the right, for the CD ripping, and a few sound waves.
    const qreal h = size.height();
    // The disc scales with the height: for h = 50 it is 40 px wide, 5 px from the top, and its
    // left edge lies 52.5 px from the right edge.
    const QRectF disc(size.width() - h * 1.05, h * 0.1, h * 0.8, h * 0.8);
    QRadialGradient shine(disc.center(), disc.width() / 2);
    shine.setColorAt(0, QColor(250, 250, 255));
    shine.setColorAt(0.7, QColor(180, 195, 240));
    shine.setColorAt(1, QColor(110, 120, 200));
    p.setPen(QPen(QColor(40, 40, 120), 1.5));
    p.setBrush(shine);
    p.drawEllipse(disc);
    p.setBrush(Qt::white);
    p.drawEllipse(disc.center(), disc.width() / 8, disc.width() / 8);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 140), 2));
    // Three arcs of radius 0.12h, 0.24h and 0.36h, centred 0.25h left of the disc; Qt angles are
    // in sixteenths of a degree, so each arc spans 120 to 240 degrees, the left side of its
    // circle.
    for (int i = 1; i <= 3; ++i) {
        const qreal r = h * 0.12 * i;
        p.drawArc(QRectF(disc.left() - h * 0.25 - r, disc.center().y() - r, 2 * r, 2 * r), 120 * 16,
                  120 * 16);
    }

    QFont title = look::DialogFont();
    // The title's pixel size is 0.42 of the height but at least 12 px; for h = 50 it is 21 px.
    title.setPixelSize(qMax(12, int(h * 0.42)));
    title.setBold(true);
    title.setItalic(true);
    p.setFont(title);
    p.setPen(Qt::white);
    // The title box ends at 0.62h and its text is bottom-aligned, so it sits just above the
    // subtitle, which starts at 0.64h.
    p.drawText(QRectF(h * 0.25, 0, size.width(), h * 0.62), Qt::AlignLeft | Qt::AlignBottom,
               QStringLiteral("Quintrel"));
    QFont line = look::DialogFont();
    p.setFont(line);
    p.setPen(QColor(220, 230, 255));
    p.drawText(QRectF(h * 0.28, h * 0.64, size.width(), h * 0.3), Qt::AlignLeft | Qt::AlignTop,
               QCoreApplication::translate("CUpdatePage", "Audio, video and CD conversion"));
    // The painter is ended before the image is converted, so every stroke has been applied to it.
    p.end();
    return QPixmap::fromImage(pm);
}

// Gives "path: reason", with the path decoded from the file-system encoding; OnFetchDone shows
// this instead of any version result.
QString FileErrorText(const update::LocalFileError& e) {
    return QStringLiteral("%1: %2").arg(QFile::decodeName(e.path().c_str()),
                                        QString::fromLocal8Bit(e.reason()));
}

// The first line of a file in a folder (at most 4096 bytes of it); false
// when it is no regular file of a version file's size or cannot be read.
bool ReadFirstLine(const QString& dir, const QString& name, QByteArray* line) {
    const QString path = dir + QLatin1Char('/') + name;
    std::string text, error;
    if (files::ReadRegularFile(QFile::encodeName(path).toStdString(), 1 << 20, text, error) !=
        files::OpenStatus::Ok)
        return false;
    // The newline is kept in the line: "205\r\nmore" gives "205\r\n", a file with no newline gives
    // its whole text, and either result is cut to 4096 bytes.
    const std::size_t end = text.find('\n');
    *line = QByteArray::fromStdString(text.substr(
        0, std::min<std::size_t>(end == std::string::npos ? text.size() : end + 1, 4096)));
    return true;
}

} // namespace

// Examples: "srv:8080" gives host srv, port 8080; "[::1]:81" gives host ::1, port 81; "[::1]x"
// gives port 0; "::1" has two colons, so the whole value stays the host with the built-in port.
CUpdatePage::Server CUpdatePage::UpdateServer() {
    const QString value = qEnvironmentVariable("QUINTREL_UPDATE_SERVER").trimmed();
    if (value.isEmpty())
        return {QString::fromLatin1(site::kUpdateServer), site::kUpdatePort};
    Server s{value, site::kUpdatePort};
    QString portText;
    if (value.startsWith(QLatin1Char('['))) {
        const qsizetype end = value.indexOf(QLatin1Char(']'));
        if (end > 0) {
            s.host = value.mid(1, end - 1);
            const QString rest = value.mid(end + 1);
            if (rest.startsWith(QLatin1Char(':')))
                portText = rest.mid(1);
            else if (!rest.isEmpty())
                s.port = 0;
        }
    } else if (value.count(QLatin1Char(':')) == 1) {
        s.host = value.section(QLatin1Char(':'), 0, 0);
        portText = value.section(QLatin1Char(':'), 1);
    }
    // portText stays null unless a port part was split off, so a bare host or a bracketed host
    // with nothing after it keeps the built-in port.
    if (!portText.isNull()) {
        bool ok = false;
        const uint port = portText.toUInt(&ok);
        // A failed conversion or a value outside 1 to 65535, e.g. "99999", leaves port 0.
        s.port = ok && port >= 1 && port <= 65535 ? quint16(port) : 0;
    }
    return s;
}

int CUpdatePage::VersionNumber(const QByteArray& line) {
    qsizetype i = 0;
    // Skips spaces and the control characters tab through carriage return, which covers newline,
    // vertical tab and form feed.
    while (i < line.size() && (line[i] == ' ' || (line[i] >= '\t' && line[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < line.size() && (line[i] == '+' || line[i] == '-'))
        negative = line[i++] == '-';
    long long n = 0;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
        n = qMin<long long>(n * 10 + (line[i] - '0'), 1LL + INT_MAX);
    n = negative ? -n : n;
    return int(std::clamp<long long>(n, INT_MIN, INT_MAX));
}

bool CUpdatePage::HasVersionNumber(const QByteArray& line) {
    qsizetype i = 0;
    // Uses the same blank and sign rules as VersionNumber, so the two agree on where the digits
    // start: " +7" is true, while "-x" and an empty line are false.
    while (i < line.size() && (line[i] == ' ' || (line[i] >= '\t' && line[i] <= '\r')))
        ++i;
    if (i < line.size() && (line[i] == '+' || line[i] == '-'))
        ++i;
    return i < line.size() && line[i] >= '0' && line[i] <= '9';
}

CUpdatePage::CUpdatePage(QWidget* parent) : QWidget(parent) {
    // The font and page colour are set before OnInitDialog creates the children, so the children
    // inherit them.
    setObjectName(QString::number(IDD));
    setFont(look::DialogFont());
    look::ApplyPageColour(this);
    OnInitDialog();
}

CUpdatePage::~CUpdatePage() {
    // Closing the window during a check gives up the fetch; its result is
    // not shown.
    cancel_ = true;
    // Joining waits until FetchWebFile notices cancel_, which its progress callback and back-off
    // pause poll. If busy_ is still set, OnFetchDone never ran, so the override cursor pushed by
    // SetBusy is popped here.
    if (worker_.joinable())
        worker_.join();
    if (busy_)
        QGuiApplication::restoreOverrideCursor();
}

void CUpdatePage::OnInitDialog() {
    MakeGroup(this, IDC_ACTIONS_GROUP, QT_TRANSLATE_NOOP("CUpdatePage", "Update and Support"), DluRect(3, 57, 316, 57));
    MakeGroup(this, IDC_ABOUT_GROUP, QT_TRANSLATE_NOOP("CUpdatePage", "About Quintrel"), DluRect(3, 119, 316, 98));

    checkButton_ =
        MakeButton(this, IDC_CHECK_VERSION, QT_TRANSLATE_NOOP("CUpdatePage", "Check for a New Version"), DluRect(167, 70, 142, 18));
    supportButton_ = MakeButton(this, IDC_SUPPORT, QT_TRANSLATE_NOOP("CUpdatePage", "Contact Support"), DluRect(13, 92, 142, 18));
    siteButton_ = MakeButton(this, IDC_WEB_SITE, QT_TRANSLATE_NOOP("CUpdatePage", "Visit Our Web Site"), DluRect(167, 92, 142, 18));
    connect(checkButton_, &QPushButton::clicked, this, &CUpdatePage::CheckForNewVersion);
    connect(supportButton_, &QPushButton::clicked, this, &CUpdatePage::OnSupport);
    connect(siteButton_, &QPushButton::clicked, this, &CUpdatePage::OnWebSite);

    // The product picture in a black frame one unit larger on each side.
    auto* frame = new QLabel(this);
    frame->setGeometry(DluRect(25, 129, 270, 52));
    frame->setStyleSheet(QStringLiteral("background: black;"));
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("IDB_%1").arg(IDB_PRODUCT));
    picture->setGeometry(DluRect(26, 130, 268, 50));
    // The pixmap is painted only after setGeometry, so it matches the label's final pixel size.
    picture->setPixmap(ProductPicture(picture->size()));

    icon_ = new QLabel(this);
    icon_->setObjectName(QStringLiteral("IDR_%1").arg(IDR_MAINFRAME));
    // The icon spot is a fixed 32 by 32 pixels, not dialog units, to match the pixmap size
    // requested in ShowProgramIcon.
    icon_->setGeometry(QRect(QPoint(look::DluX(26), look::DluY(188)), QSize(32, 32)));
    // During construction the page may not yet sit in the window that carries the icon, so
    // showEvent repeats this.
    ShowProgramIcon();

    const QString web = QString::fromLatin1(site::kWebSite);
    auto* name = MakeLinkLabel(this, IDC_PRODUCT_NAME, QStringLiteral("Quintrel Standard Edition"),
                               QString(), false);
    name->setGeometry(DluRect(106, 184, 200, 10));
    auto* link = MakeLinkLabel(this, IDC_SITE_LINK, web, web, true);
    link->setGeometry(DluRect(74, 204, 200, 10));
    MakeLinkLabel(this, IDC_SITE_LINK_HIDDEN, web, web, true)->hide();
    MakeLinkLabel(this, IDC_HIDDEN_LABEL, QStringLiteral("Quintrel"), QString(), false)->hide();

    // The version, licence and credits, beside the product's name.
    aboutButton_ = toolkit::FlatButton(QIcon(), tr("&About..."), 0, this);
    aboutButton_->setObjectName(QStringLiteral("about"));
    aboutButton_->setAccessibleName(tr("About Quintrel"));
    aboutButton_->setGeometry(DluRect(240, 200, 70, 14));
    // The about dialog lives on the stack only for the RunDialog call and has the page as its
    // parent.
    connect(aboutButton_, &QPushButton::clicked, this, [this] {
        CAboutDlg dlg(this);
        platform::RunDialog(dlg);
    });
}

void CUpdatePage::ShowProgramIcon() {
    // Icon 128 is the main window's icon; the page shows whatever its
    // window carries.
    const QIcon icon = window()->windowIcon();
    // A window without an icon leaves the label's current pixmap in place.
    if (!icon.isNull())
        icon_->setPixmap(icon.pixmap(32, 32));
}

void CUpdatePage::showEvent(QShowEvent* event) {
    ShowProgramIcon();
    QWidget::showEvent(event);
}

void CUpdatePage::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        OnOK();
        // Accepting the key keeps Qt from passing it on to the parent widget.
        event->accept();
        return;
    case Qt::Key_Escape:
        OnCancel();
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void CUpdatePage::OnSupport() {
    platform::shell().Open(QString::fromLatin1(site::kContactPage));
}

void CUpdatePage::OnWebSite() {
    platform::shell().Open(QString::fromLatin1(site::kWebSite));
}

void CUpdatePage::SetBusy(bool busy) {
    // The early return keeps the override cursor balanced: each setOverrideCursor is matched by
    // exactly one restoreOverrideCursor. The about button is not among the disabled buttons.
    if (busy == busy_)
        return;
    busy_ = busy;
    for (QPushButton* b : {checkButton_, supportButton_, siteButton_})
        b->setEnabled(!busy);
    if (busy)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else
        QGuiApplication::restoreOverrideCursor();
}

void CUpdatePage::CheckForNewVersion() {
    // Also keeps a second worker from being assigned while worker_ is still joinable, since
    // assigning to a joinable std::thread calls std::terminate.
    if (busy_)
        return;
    // The server is resolved on each click, so a changed environment variable takes effect at the
    // next check.
    const Server server = UpdateServer();
    update::FetchSettings settings;
    const QString localDir = platform::DownloadDir();
    settings.localDir = QFile::encodeName(localDir).toStdString();
    // The fetch polls this flag through the settings; it is cleared for each run, and only the
    // destructor sets it.
    settings.cancel = &cancel_;
    cancel_ = false;
    // An earlier check's copy must never pass for this one's answer.
    QFile::remove(localDir + QLatin1Char('/') + QString::fromLatin1(kServerVersionFile));
    SetBusy(true);
    // The fetch blocks for up to a minute on an unreachable server; the
    // window keeps painting while a worker waits for it.
    worker_ = std::thread([this, host = server.host.toStdString(), port = server.port, settings] {
        int result = 0;
        QString fileError;
        try {
            // 0 when nothing usable came back or the name or URL was refused; otherwise the HTTP
            // status of the last response.
            result = update::FetchWebFile(kAgent, host, port, kServerVersionFile, settings);
        } catch (const update::LocalFileError& e) {
            // A local file that could not be created, written or renamed becomes a message for the
            // user rather than a network error.
            fileError = FileErrorText(e);
        } catch (const std::exception&) {
            // Any other exception counts as no answer.
            result = 0;
        }
        // The widgets and message boxes must only be touched on the UI thread, so the result is
        // handed over there.
        platform::PostToUiThread(this,
                                 [this, result, fileError] { OnFetchDone(result, fileError); });
    });
}

void CUpdatePage::OnFetchDone(int result, const QString& fileError) {
    // The worker has posted and is about to return, so this join is short; it also leaves worker_
    // non-joinable for the next check.
    if (worker_.joinable())
        worker_.join();
    SetBusy(false);
    // A local file that cannot be written ends the check with the system's
    // report and no result of its own.
    if (!fileError.isEmpty())
        platform::messages().Show(fileError, QString(), Icon::Error);
    else
        CompareVersions(result);
    // Emitted after every outcome, file error and message boxes included.
    emit VersionCheckFinished();
}

void CUpdatePage::CompareVersions(int result) {
    auto& messages = platform::messages();
    // Status 0 covers no connection, cancel, timeout, a refused name and unexpected exceptions.
    if (result == 0) {
        messages.Show(tr(kNetworkErrorText), tr("Network Error"),
                      Icon::Error);
        return;
    }
    // A 404 means the server answered but has no version file, so the support address is added to
    // the text.
    if (result == 404) {
        messages.Show(tr(kServerErrorText) +
                          QString::fromLatin1(site::kSupportEmail) + tr(", Thank you!"),
                      tr("Server Error"), Icon::Error);
        return;
    }
    // Only the copy this check fetched is compared: any status but 200 left
    // no copy, and an earlier check's copy was removed before this one.
    QByteArray serverLine;
    if (result != 200 || !ReadFirstLine(platform::DownloadDir(),
                                        QString::fromLatin1(kServerVersionFile), &serverLine)) {
        messages.Show(tr(kNetworkErrorText), tr("Network Error"),
                      Icon::Error);
        return;
    }
    // A 200 with something else than a version file (an error page, a
    // captive portal, garbage) says nothing about versions: it is never
    // read as "up to date".
    if (!HasVersionNumber(serverLine)) {
        messages.Show(tr(kUnreadableAnswerText), tr("Server Error"),
                      Icon::Error);
        return;
    }
    QByteArray installedLine;
    if (!ReadFirstLine(platform::InstallDir(), QString::fromLatin1(kInstalledVersionFile),
                       &installedLine) ||
        !HasVersionNumber(installedLine)) {
        messages.Show(tr(kSystemFileText),
                      tr("System file is missing"), Icon::Error);
        return;
    }
    // Compared as whole integers: a server line "210" against an installed "205" counts as newer
    // and opens the web site after the box; an equal or lower number counts as up to date.
    if (VersionNumber(serverLine) > VersionNumber(installedLine)) {
        messages.Show(tr(kNewerText), tr("Result"), Icon::Information);
        platform::shell().Open(QString::fromLatin1(site::kWebSite));
    } else {
        messages.Show(tr(kUpToDateText), tr("Result"),
                      Icon::Information);
    }
}
