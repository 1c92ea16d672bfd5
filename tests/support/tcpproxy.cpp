/*
 * Relays bytes between each accepted client and a connection of its own to the target, holding
 * them in memory while forwarding is off. accept() ties the signals of both sockets to pass(),
 * which moves the bytes, and drop(), which ends the pair. All of it runs from Qt's event loop, so
 * nothing moves while the test blocks that loop.
 */
#include "tests/support/tcpproxy.h"

#include <QHostAddress>
#include <QTcpSocket>

TcpProxy::TcpProxy(const QString &targetHost, int targetPort)
    : targetHost_(targetHost), targetPort_(targetPort)
{
    connect(&listener_, &QTcpServer::newConnection, this, &TcpProxy::accept);
}

TcpProxy::~TcpProxy()
{
    listener_.close();
    for (Pair *pair : qAsConst(pairs_)) {
        // Deleting an open socket can emit disconnected(), which would call drop() and change
        // pairs_ during this loop.
        pair->client->disconnect(this);
        pair->server->disconnect(this);
        delete pair->client;
        delete pair->server;
        delete pair;
    }
}

bool TcpProxy::start()
{
    return listener_.listen(QHostAddress::LocalHost, 0);
}

int TcpProxy::port() const
{
    return listener_.serverPort();
}

void TcpProxy::setForwarding(bool forwarding)
{
    forwarding_ = forwarding;
    if (!forwarding_)
        return;
    const QList<Pair *> pairs = pairs_;
    for (Pair *pair : pairs)
        pass(pair);
}

void TcpProxy::accept()
{
    while (QTcpSocket *client = listener_.nextPendingConnection()) {
        auto *pair = new Pair;
        pair->client = client;
        pair->server = new QTcpSocket;
        pairs_ << pair;
        connect(client, &QTcpSocket::readyRead, this, [this, pair] { pass(pair); });
        connect(pair->server, &QTcpSocket::readyRead, this, [this, pair] { pass(pair); });
        connect(pair->server, &QTcpSocket::connected, this, [this, pair] { pass(pair); });
        connect(client, &QTcpSocket::disconnected, this, [this, pair] { drop(pair); });
        connect(pair->server, &QTcpSocket::disconnected, this, [this, pair] { drop(pair); });
        pair->server->connectToHost(targetHost_, quint16(targetPort_));
    }
}

void TcpProxy::pass(Pair *pair)
{
    // Reading goes on while forwarding is off, so the bytes wait in the pair's buffers.
    pair->toServer += pair->client->readAll();
    pair->toClient += pair->server->readAll();
    if (!forwarding_)
        return;
    // A client may send before the target connection is up; connected() then calls pass() again.
    if (pair->server->state() == QAbstractSocket::ConnectedState && !pair->toServer.isEmpty()) {
        pair->server->write(pair->toServer);
        pair->toServer.clear();
    }
    if (!pair->toClient.isEmpty()) {
        pair->client->write(pair->toClient);
        pair->toClient.clear();
    }
}

void TcpProxy::drop(Pair *pair)
{
    // Closing one socket can make the other report too; only the first call finds the pair.
    if (!pairs_.removeOne(pair))
        return;
    pair->client->disconnect(this);
    pair->server->disconnect(this);
    // One of these sockets is still emitting the signal that led here, so deletion must wait.
    pair->client->deleteLater();
    pair->server->deleteLater();
    delete pair;
}
