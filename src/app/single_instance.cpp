#include "app/single_instance.h"

#include <QApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>

#include "session/instance_socket.h"

#include <sys/stat.h>

namespace app {

namespace {
// A request is one short line; a peer that sends more is not a copy of ours.
constexpr qint64 longest_request = 1024;
}

t_instance_listener::t_instance_listener() = default;
t_instance_listener::~t_instance_listener() = default;

bool t_instance_listener::listen(const std::string& socket_path, t_request on_request, t_sync_request on_sync)
{
    const QString path = QString::fromStdString(socket_path);
    struct stat st {};
    if (::lstat(socket_path.c_str(), &st) == 0) {
        if (!session::is_own_socket(socket_path))
            return false;
        QLocalServer::removeServer(path);
    }
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(path)) {
        server_.reset();
        return false;
    }
    on_request_ = std::move(on_request);
    on_sync_ = std::move(on_sync);
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] {
        while (QLocalSocket* peer = server_->nextPendingConnection()) {
            QObject::connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            QObject::connect(peer, &QLocalSocket::readyRead, peer, [this, peer] {
                if (!peer->canReadLine()) {
                    if (peer->bytesAvailable() > longest_request)
                        peer->abort();
                    return;
                }
                const auto request = session::parse_request(peer->readLine(longest_request).toStdString());
                if (!request || (request->kind == session::t_request::t_kind::sync_now && !on_sync_)) {
                    peer->abort();
                    return;
                }
                // Answered first: the second copy ends at once, whatever the
                // window does next.
                peer->write(session::forward_reply);
                peer->flush();
                peer->disconnectFromServer();
                if (request->kind == session::t_request::t_kind::sync_now)
                    on_sync_();
                else
                    on_request_(request->token);
            });
        }
    });
    return true;
}

void bring_forward(QWidget& window, const std::string& token)
{
    if (window.isMinimized())
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    // Qt's Wayland connection hands this token to the desktop with the
    // activation request it makes at once; nothing started later inherits it.
    if (!token.empty())
        qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(token));
    // A dialog open over the window is where the user goes on.
    QWidget* front = QApplication::activeModalWidget();
    if (front)
        front->raise();
    else
        front = &window;
    front->activateWindow();
    qunsetenv("XDG_ACTIVATION_TOKEN");
}

}  // namespace app
