#include "serving/line_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>

namespace kvt::cli {

namespace {

// Handed to a socket at a time: the rest waits in ClientOutput, where its
// bound holds.
constexpr qint64 kSocketChunk = 64 * 1024;
// What Qt reads ahead of a client's lines.
constexpr qint64 kReadBuffer = 64 * 1024;

QString runtimeFolder()
{
    const QByteArray env = qgetenv("XDG_RUNTIME_DIR");
    if (!env.isEmpty() && QFileInfo(QString::fromLocal8Bit(env)).isDir()) return QString::fromLocal8Bit(env);
    // As the runtime folder would be: the user's own, closed to others.
    const std::string dir = "/tmp/stagectrl-" + std::to_string(::getuid());
    ::mkdir(dir.c_str(), 0700);
    return QString::fromStdString(dir);
}

}  // namespace

std::string folderProblem(const std::string& socketPath)
{
    // A socket in a folder another user can write to may be theirs, not a panel's.
    const std::string dir = socketPath.substr(0, socketPath.rfind('/'));
    const std::string of = "the folder of " + socketPath;
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) return of + " cannot be used: " + std::strerror(errno);
    if (S_ISLNK(st.st_mode)) {
        // Refused even when it leads to a private folder: the link itself may
        // sit where others can change it.
        char target[PATH_MAX] = {};
        const ssize_t n = ::readlink(dir.c_str(), target, sizeof target - 1);
        const std::string to = n > 0 ? std::string(target, static_cast<std::size_t>(n)) : "?";
        return of + " is a symbolic link (to " + to +
               "); name the folder itself: XDG_RUNTIME_DIR=\"$(readlink -f " + dir + ")\"";
    }
    if (!S_ISDIR(st.st_mode)) return of + " is not a folder";
    if (st.st_uid != ::getuid()) return of + " belongs to another user";
    if ((st.st_mode & 022) != 0) return of + " is not this user's own (others may write to it)";
    return "";
}

bool ownFolder(const std::string& socketPath)
{
    return folderProblem(socketPath).empty();
}

std::string localSocketPath(const std::string& port)
{
    // Two names of one device (a by-id link and its tty) serve as one.
    QString name = QString::fromStdString(port);
    const QFileInfo info(name);
    if (name.startsWith(QLatin1Char('/')) && info.exists()) name = info.canonicalFilePath();
    std::string safe;
    for (const QChar ch : name) {
        const char c = ch.toLatin1();
        safe += (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-') ? c : '_';
    }
    while (!safe.empty() && safe.front() == '_') safe.erase(0, 1);
    return (runtimeFolder() + QStringLiteral("/stagectrl-") + QString::fromStdString(safe) +
            QStringLiteral(".sock"))
        .toStdString();
}

struct LineServer::Conn {
    QIODevice* socket = nullptr;
    bool closing = false;
    bool paused = false;  // not read until what it has waiting is answered
};

LineServer::LineServer(ServedClients::Hooks hooks) : outer_(std::move(hooks))
{
    tick_.setInterval(100);
    QObject::connect(&tick_, &QTimer::timeout, this, [this] {
        if (clients_) clients_->tick();
    });
}

LineServer::~LineServer()
{
    closeAll();
}

ServedClients::Hooks LineServer::hooks()
{
    ServedClients::Hooks h = outer_;
    h.wantsWrite = [this](int id) { writeSome(id); };
    h.wantsClose = [this](int id) { closeWhenWritten(id); };
    h.wantsRead = [this](int id) { resumeReading(id); };
    h.wantsPump = [this] {
        if (pumpQueued_) return;
        pumpQueued_ = true;
        // Outside the socket's handler, so that its next lines (a stop) are read.
        QTimer::singleShot(0, this, [this] {
            pumpQueued_ = false;
            if (clients_) clients_->pump();
        });
    };
    return h;
}

void LineServer::serve(ServedClients& clients)
{
    clients_ = &clients;
    tick_.start();
}

bool LineServer::listenLocal(const std::string& path, std::string& why)
{
    const QString p = QString::fromStdString(path);
    why = folderProblem(path);
    if (!why.empty()) return false;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            const char* what = S_ISREG(st.st_mode)   ? "a plain file"
                               : S_ISLNK(st.st_mode) ? "a symbolic link"
                               : S_ISDIR(st.st_mode) ? "a folder"
                                                     : "not a file the panel made";
            why = path + " is not a socket but " + what + "; it is left as it is: move it away to serve this port";
            return false;
        }
        QLocalSocket probe;
        probe.connectToServer(p);
        if (probe.waitForConnected(500)) {
            why = "another panel serves this port already (" + path + ")";
            return false;
        }
        QLocalServer::removeServer(p);  // left by one that ended without cleaning up
    }
    local_ = std::make_unique<QLocalServer>();
    local_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!local_->listen(p)) {
        why = "cannot listen on " + path + ": " + local_->errorString().toStdString();
        local_.reset();
        return false;
    }
    QObject::connect(local_.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = local_->nextPendingConnection())
            accept(s, "local-" + std::to_string(++localCount_), "");
    });
    return true;
}

bool LineServer::listenTcp(const std::string& address, int port, const std::string& token, std::string& why)
{
    QHostAddress a;
    if (!a.setAddress(QString::fromStdString(address))) {
        why = "not an address: " + address;
        return false;
    }
    auto server = std::make_unique<QTcpServer>();
    if (!server->listen(a, static_cast<quint16>(port))) {
        why = "cannot listen on " + address + ":" + std::to_string(port) + ": " +
              server->errorString().toStdString();
        return false;
    }
    QTcpServer* s = server.get();
    QObject::connect(s, &QTcpServer::newConnection, this, [this, s, token] {
        while (QTcpSocket* c = s->nextPendingConnection())
            accept(c, c->peerAddress().toString().toStdString() + ":" + std::to_string(c->peerPort()),
                   token);
    });
    tcp_.emplace_back(std::move(server), token);
    return true;
}

int LineServer::tcpPort() const
{
    return tcp_.empty() ? 0 : tcp_.front().first->serverPort();
}

std::string LineServer::where() const
{
    std::string w;
    if (local_) w = local_->fullServerName().toStdString();
    for (const auto& [s, token] : tcp_)
        w += (w.empty() ? "" : ", ") + s->serverAddress().toString().toStdString() + ":" +
             std::to_string(s->serverPort()) + (token.empty() ? "" : " (token)");
    return w;
}

void LineServer::accept(QIODevice* socket, const std::string& name, const std::string& token)
{
    if (!clients_) {
        socket->deleteLater();
        return;
    }
    // Ours, not the listening server's: it may close before the socket goes.
    socket->setParent(this);
    const bool tcp = qobject_cast<QTcpSocket*>(socket) != nullptr;
    const int id = clients_->connect(name, token, tcp ? serve::Reach::Tcp : serve::Reach::Local);
    conns_[id].socket = socket;
    if (!token.empty())
        QTimer::singleShot(serve::kAuthDeadlineSeconds * 1000, this, [this, id] {
            if (clients_ && conns_.count(id)) clients_->authDeadline(id);
        });
    QObject::connect(socket, &QIODevice::readyRead, this, [this, id] { readSome(id); });
    QObject::connect(socket, &QIODevice::bytesWritten, this, [this, id] { writeSome(id); });
    // Queued: a close asked inside a handler must not pull the socket away under it.
    if (auto* l = qobject_cast<QLocalSocket*>(socket))
        QObject::connect(l, &QLocalSocket::disconnected, this, [this, id] { dropped(id); }, Qt::QueuedConnection);
    if (auto* t = qobject_cast<QTcpSocket*>(socket))
        QObject::connect(t, &QTcpSocket::disconnected, this, [this, id] { dropped(id); }, Qt::QueuedConnection);
    if (closeOnAccept_ == id) closeWhenWritten(id);
    writeSome(id);  // a refusal
}

void LineServer::readSome(int id)
{
    auto it = conns_.find(id);
    if (it == conns_.end() || !clients_) return;
    QIODevice* s = it->second.socket;
    // What Qt holds unread is bounded too, so that the kernel holds the rest
    // and the client's writes block.
    if (auto* l = qobject_cast<QLocalSocket*>(s)) l->setReadBufferSize(kReadBuffer);
    if (auto* t = qobject_cast<QTcpSocket*>(s)) t->setReadBufferSize(kReadBuffer);
    char buf[16 * 1024];
    while (!it->second.closing) {
        if (!clients_->accepting(id)) {
            it->second.paused = true;
            return;
        }
        const qint64 n = s->read(buf, sizeof buf);
        if (n <= 0) return;
        clients_->feed(id, std::string_view(buf, static_cast<std::size_t>(n)));
        it = conns_.find(id);
        if (it == conns_.end()) return;
    }
}

void LineServer::resumeReading(int id)
{
    auto it = conns_.find(id);
    if (it == conns_.end() || !it->second.paused || !clients_ || !clients_->accepting(id)) return;
    it->second.paused = false;
    // Not inside the answering that freed it: bytes already read raise no readyRead again.
    QTimer::singleShot(0, this, [this, id] { readSome(id); });
}

void LineServer::writeSome(int id)
{
    auto it = conns_.find(id);
    serve::ClientOutput* out = clients_ ? clients_->output(id) : nullptr;
    if (it == conns_.end() || !out) return;
    QIODevice* s = it->second.socket;
    if (out->cutOff()) {
        // It does not read: closed at once, what waits thrown away.
        if (auto* l = qobject_cast<QLocalSocket*>(s)) l->abort();
        if (auto* t = qobject_cast<QTcpSocket*>(s)) t->abort();
        dropped(id);
        return;
    }
    while (!out->pending().empty() && s->bytesToWrite() < kSocketChunk) {
        const auto p = out->pending();
        const qint64 n = s->write(p.data(), std::min<qint64>(static_cast<qint64>(p.size()), kSocketChunk));
        if (n <= 0) break;
        out->take(static_cast<std::size_t>(n));
    }
    if (it->second.closing && out->pending().empty()) {
        if (auto* l = qobject_cast<QLocalSocket*>(s)) l->disconnectFromServer();
        if (auto* t = qobject_cast<QTcpSocket*>(s)) t->disconnectFromHost();
    }
}

void LineServer::closeWhenWritten(int id)
{
    auto it = conns_.find(id);
    if (it == conns_.end()) {
        closeOnAccept_ = id;  // refused as it came, before its socket is known
        return;
    }
    it->second.closing = true;
    writeSome(id);
}

void LineServer::dropped(int id)
{
    auto it = conns_.find(id);
    if (it == conns_.end()) return;
    QIODevice* s = it->second.socket;
    conns_.erase(it);
    s->disconnect(this);
    s->deleteLater();
    if (clients_) clients_->disconnected(id);
}

void LineServer::closeGracefully(int graceMs)
{
    tick_.stop();
    if (local_) local_->close();
    for (auto& [s, token] : tcp_) s->close();
    // Each connection closes once what waits for it is written; one that
    // does not read is cut at the end of the grace time.
    std::vector<int> ids;
    for (const auto& [id, conn] : conns_) ids.push_back(id);
    for (int id : ids) closeWhenWritten(id);
    bool over = false;
    QTimer grace;
    grace.setSingleShot(true);
    QObject::connect(&grace, &QTimer::timeout, [&] { over = true; });
    grace.start(graceMs);
    while (!conns_.empty() && !over) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    closeAll();
}

void LineServer::closeAll()
{
    tick_.stop();
    // The sockets first: a local server deletes the ones it accepted with it.
    while (!conns_.empty()) {
        const int id = conns_.begin()->first;
        QIODevice* s = conns_.begin()->second.socket;
        if (auto* l = qobject_cast<QLocalSocket*>(s)) l->abort();
        if (auto* t = qobject_cast<QTcpSocket*>(s)) t->abort();
        dropped(id);
    }
    if (local_) local_->close();
    local_.reset();
    for (auto& [s, token] : tcp_) s->close();
    tcp_.clear();
    clients_ = nullptr;  // it may go before the server does
}

}  // namespace kvt::cli
