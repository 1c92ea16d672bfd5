#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

// A loopback TCP proxy in front of a server, for tests of a peer that goes
// silent: while it forwards, every connection made to port() is passed on
// to the target; once it stops, connections stay open on both sides (new
// ones are accepted too) but not a byte goes through, as with a cable pulled
// or a firewall dropping packets. Forwarding again passes on what waited.
class TcpProxy : public QObject
{
public:
    TcpProxy(const QString &targetHost, int targetPort);
    ~TcpProxy() override;

    // Listens on a free loopback port; false when it cannot.
    bool start();
    int port() const;

    void setForwarding(bool forwarding);
    bool forwarding() const { return forwarding_; }

private:
    struct Pair
    {
        QTcpSocket *client = nullptr;
        QTcpSocket *server = nullptr;
        QByteArray toServer;
        QByteArray toClient;
    };

    void accept();
    void pass(Pair *pair);
    void drop(Pair *pair);

    QString targetHost_;
    int targetPort_;
    QTcpServer listener_;
    QList<Pair *> pairs_;
    bool forwarding_ = true;
};
