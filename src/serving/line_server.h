#pragma once
// The sockets of a served line: a local socket named after the port,
// owner-only, in the user's runtime folder; TCP on 127.0.0.1 on request; TCP
// on any other address only with a token. Bytes in go to ServedClients,
// what waits for a client goes out as fast as the client reads, and no
// more than a little is handed to the socket at a time, so one that does
// not read is cut off rather than held.
#include <QObject>
#include <QTimer>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "serving/served_clients.h"

class QIODevice;
class QLocalServer;
class QTcpServer;

namespace kvt::cli {

// The local socket serving `port`: the same name for the server and for a
// stagectl that would attach.
std::string localSocketPath(const std::string& port);
// The socket's folder belongs to this user and no one else may write to it.
bool ownFolder(const std::string& socketPath);
// What is wrong with the socket's folder for serving there; empty when nothing is.
std::string folderProblem(const std::string& socketPath);

class LineServer : public QObject {
public:
    explicit LineServer(ServedClients::Hooks hooks = {});
    ~LineServer() override;

    // The clients' commands are carried out by `clients`, made with hooks()
    // so that it reaches these sockets.
    ServedClients::Hooks hooks();
    void serve(ServedClients& clients);

    // False, and why, when the name or address is taken or cannot be used.
    // Only a socket that no one answers is taken over at the local path.
    bool listenLocal(const std::string& path, std::string& why);
    bool listenTcp(const std::string& address, int port, const std::string& token, std::string& why);
    // Where it listens, for the operator: "/run/user/1000/stagectrl-sim.sock, 127.0.0.1:5025".
    std::string where() const;
    int tcpPort() const;  // the first TCP listener's port (0: none)
    // Stops listening, writes what waits for each client and closes it; what a
    // client has not read after `graceMs` is dropped. Runs the event loop meanwhile.
    void closeGracefully(int graceMs);
    // Closes every connection at once, what waits dropped.
    void closeAll();

private:
    struct Conn;
    void accept(QIODevice* socket, const std::string& name, const std::string& token);
    void readSome(int id);
    void resumeReading(int id);
    void writeSome(int id);
    void closeWhenWritten(int id);
    void dropped(int id);

    ServedClients::Hooks outer_;
    ServedClients* clients_ = nullptr;
    std::unique_ptr<QLocalServer> local_;
    std::vector<std::pair<std::unique_ptr<QTcpServer>, std::string>> tcp_;  // with its token
    std::map<int, Conn> conns_;
    QTimer tick_;
    bool pumpQueued_ = false;
    int localCount_ = 0;
    int closeOnAccept_ = 0;
};

}  // namespace kvt::cli
