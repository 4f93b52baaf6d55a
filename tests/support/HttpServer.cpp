/*
 * Runs the test HTTP server as a python3 child joined to this process by two pipes: its first
 * stdout line lists its ports, and it lives until its stdin closes. Answers are kept in plan_,
 * keyed by port then path, and rewritten whole to plan.json in the object's temporary folder. The
 * child logs each request as one line of log.jsonl there, which Requests() parses.
 */
#include "tests/support/HttpServer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QTcpServer>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

QStringList ReceivedRequest::Values(const QString& name) const {
    QStringList values;
    for (const auto& [n, v] : headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            values << v;
    return values;
}

// The server is started with fork() and exec() of our own rather than
// QProcess, whose vfork() child runs on the test's sanitizer state and leaves
// the thread sanitizer blind to the main thread's locks afterwards.
TestServer::TestServer(int ports) {
    WritePlan();
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0)
        return;
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return;
    }
    const std::string script = QUINTREL_TEST_SERVER, count = std::to_string(ports),
                      plan = dir_.filePath("plan.json").toStdString(),
                      log = dir_.filePath("log.jsonl").toStdString();
    pid_ = ::fork();
    // In the child, 127 is the exit code when python3 cannot be executed.
    if (pid_ == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::execlp("python3", "python3", script.c_str(), "--ports", count.c_str(), "--plan",
                 plan.c_str(), "--log", log.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    stdin_ = in[1];
    if (pid_ < 0) {
        ::close(out[0]);
        return;
    }
    // The first line names the ports; it comes within seconds or never.
    std::string line;
    // Each poll waits up to 10 s; end of file or an error stops early, leaving ports_ empty or
    // partial.
    pollfd p{out[0], POLLIN, 0};
    while (line.find('\n') == std::string::npos && ::poll(&p, 1, 10000) > 0) {
        char buf[256];
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n <= 0)
            break;
        line.append(buf, static_cast<size_t>(n));
    }
    ::close(out[0]);
    // Only non-zero numbers count: "34567 34568\n" gives two ports, and no line at all gives none,
    // so Started() is false.
    for (const QByteArray& w : QByteArray::fromStdString(line).trimmed().split(' '))
        if (const uint port = w.toUInt())
            ports_.push_back(quint16(port));
}

TestServer::~TestServer() {
    if (stdin_ >= 0)
        ::close(stdin_); // the server ends when its input does
    if (pid_ <= 0)
        return;
    // Up to 300 looks 10 ms apart, about 3 s, before the child is killed and reaped.
    for (int i = 0; i < 300; ++i) {
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_)
            return;
        ::usleep(10000);
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
}

QString TestServer::Address(int i) const {
    return QStringLiteral("http://127.0.0.1:%1").arg(Port(i));
}

void TestServer::Answer(const QString& path, const QJsonObject& answer, int i) {
    // Port 8080 and "/a" make the key "8080/a"; a repeat of the same key replaces the earlier
    // answer.
    plan_.insert(QString::number(Port(i)) + path, answer);
    WritePlan();
}

void TestServer::WritePlan() {
    // QSaveFile writes aside and renames on commit(), so plan.json is only ever replaced whole.
    QSaveFile f(dir_.filePath("plan.json"));
    f.open(QIODevice::WriteOnly);
    f.write(QJsonDocument(plan_).toJson());
    f.commit();
}

std::vector<ReceivedRequest> TestServer::Requests() const {
    std::vector<ReceivedRequest> out;
    QFile f(dir_.filePath("log.jsonl"));
    if (!f.open(QIODevice::ReadOnly))
        return out;
    while (!f.atEnd()) {
        // A line that does not parse gives an empty object, hence a request with port 0 and empty
        // fields.
        const QJsonObject o = QJsonDocument::fromJson(f.readLine()).object();
        ReceivedRequest r;
        r.port = quint16(o.value("port").toInt());
        r.method = o.value("method").toString();
        r.path = o.value("path").toString();
        for (const QJsonValue& h : o.value("headers").toArray())
            r.headers.append({h.toArray().at(0).toString(), h.toArray().at(1).toString()});
        out.push_back(r);
    }
    return out;
}

quint16 ClosedPort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost);
    return s.serverPort(); // closed again when s goes
}
