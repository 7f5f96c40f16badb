/*
 * Answers one-line requests from other processes on a local socket. listen() claims the path and
 * stores the handlers; a connection then passes through take_pending to serve, which reads a line,
 * has parse_request sort it, and calls the matching handler. peers_ counts the sockets not yet
 * destroyed, and a socket's destruction is what draws the next waiting connection, so each way out
 * of serve has to lead to deleteLater.
 */
#include "session/instance_listener.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <sys/stat.h>

#include "session/add_request.h"
#include "session/instance_socket.h"

namespace session {

namespace {
// A request is one line, an add's text the longest; a peer that sends more
// is not a copy of ours.
constexpr qint64 longest_request = qint64(longest_add_request);
static_assert(longest_add_request > longest_import_request, "an import's line fits the longest request");
}  // namespace

t_instance_listener::t_instance_listener(t_limits limits) : limits_(limits) {}

// Defined here because the unique_ptr needs the full QLocalServer type to delete it, and the
// header only declares the class.
t_instance_listener::~t_instance_listener() = default;

bool t_instance_listener::listening() const { return server_ && server_->isListening(); }

// A sync, add or import handler left empty makes serve drop requests of that kind. on_request is
// called without such a test, so it has to be set.
bool t_instance_listener::listen(const std::string& socket_path, t_request on_request, t_sync_request on_sync,
                                 t_add_request on_add, t_import_request on_import)
{
    const QString path = QString::fromStdString(socket_path);
    struct stat st {};
    if (::lstat(socket_path.c_str(), &st) == 0) {
        if (!is_own_socket(socket_path))
            return false;
        // The name has to go first: a socket cannot be bound to a path that exists, even when
        // nobody listens there.
        QLocalServer::removeServer(path);
    }
    server_ = std::make_unique<QLocalServer>();
    // The options have to be set before listen(), which creates the socket with them.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    server_->setMaxPendingConnections(limits_.pending);
    server_->setListenBacklogSize(limits_.backlog);
    if (!server_->listen(path)) {
        // Dropped so that listening() stays false and a later call starts with a fresh server.
        server_.reset();
        return false;
    }
    // newConnection arrives through the event loop, so no request can be served before the
    // handlers are in place.
    on_request_ = std::move(on_request);
    on_sync_ = std::move(on_sync);
    on_import_ = std::move(on_import);
    on_add_ = std::move(on_add);
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] { take_pending(); });
    return true;
}

// Qt stops accepting while its pending queue is full, so the peers beyond
// the limit wait in the kernel's queue until a served one ends.
void t_instance_listener::take_pending()
{
    // serve raises peers_, which moves this loop on: with a limit of 16 and 14 being served, at
    // most two more are taken.
    while (peers_ < limits_.peers && server_->hasPendingConnections())
        if (QLocalSocket* peer = server_->nextPendingConnection())
            serve(peer);
}

void t_instance_listener::serve(QLocalSocket* peer)
{
    ++peers_;
    QObject::connect(peer, &QObject::destroyed, server_.get(), [this] {
        --peers_;
        take_pending();
    });
    QObject::connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
    // Started once and not renewed by arriving bytes, so a peer that sends its line in pieces
    // still has read_ms in all. As the peer's child, the timer goes with it.
    auto* deadline = new QTimer(peer);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, peer, [peer] {
        peer->abort();
        peer->deleteLater();
    });
    deadline->start(limits_.read_ms);
    QObject::connect(peer, &QLocalSocket::readyRead, peer, [this, peer] {
        // Without a line end yet, the bytes stay buffered for the next readyRead, unless there are
        // already more than the longest request.
        if (!peer->canReadLine()) {
            if (peer->bytesAvailable() > longest_request) {
                peer->abort();
                peer->deleteLater();
            }
            return;
        }
        // A line cut at this limit comes without its line end, and parse_request then refuses it.
        const auto request = parse_request(peer->readLine(longest_request + 1).toStdString());
        // A valid request that has no handler is treated like a malformed one: closed without a
        // reply, which the sender's exchange() reports as none.
        if (!request || (request->kind == t_instance_request::t_kind::sync_now && !on_sync_) ||
            (request->kind == t_instance_request::t_kind::add && !on_add_) ||
            (request->kind == t_instance_request::t_kind::import_file && !on_import_)) {
            peer->abort();
            peer->deleteLater();
            return;
        }
        if (request->kind == t_instance_request::t_kind::add) {
            // Answered once done: the command tells what the window did.
            peer->write(QByteArray::fromStdString(on_add_(request->token)));
            peer->flush();
            peer->disconnectFromServer();
            peer->deleteLater();
            return;
        }
        // Answered first: the second copy ends at once, whatever the
        // window does next.
        peer->write(forward_reply);
        peer->flush();
        peer->disconnectFromServer();
        peer->deleteLater();
        if (request->kind == t_instance_request::t_kind::sync_now)
            on_sync_();
        else if (request->kind == t_instance_request::t_kind::import_file)
            on_import_(request->path);
        else
            on_request_(request->token);
    });
}

}  // namespace session
