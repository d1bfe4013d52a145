// A tiny HTTP/1.1 server on 127.0.0.1 for the update check: fixed answers per path, every
// request recorded, and the misbehaving servers the check must survive (silent, stalling,
// dripping, flooding). Serves from the event loop of the thread that owns it.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>
#include <vector>

namespace testsupport {

class HttpTestServer : public QObject {
public:
    enum class Mode {
        Answer, // status, headers and body, then the connection is closed
        Silent, // the request is read and never answered
        StallAfterHeaders, // headers and the first half of the body, then nothing, connection kept
        Drip, // headers, then one byte of the body every 50 ms, never ending
        Flood, // headers, then body bytes as fast as the client takes them, never ending
    };
    struct Response {
        int status = 200;
        QByteArray body;
        QByteArray extraHeaders{}; // "Name: value\r\n" lines
        Mode mode = Mode::Answer;
        // Content-Length sent for the stalling and endless modes; -1: none (the body ends with the
        // connection).
        qint64 declaredLength = -1;
    };
    struct Request {
        QByteArray path;
        QByteArray head; // request line and headers
        QByteArray header(const QByteArray& name) const
        {
            for (const QByteArray& line : head.split('\n')) {
                const int colon = line.indexOf(':');
                if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
                    return line.mid(colon + 1).trimmed();
            }
            return {};
        }
    };

    HttpTestServer()
    {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection())
                serve(s);
        });
    }

    quint16 port() const { return server_.serverPort(); }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(port()); }
    void set(const QByteArray& path, Response r) { routes_[path] = std::move(r); }
    const std::vector<Request>& requests() const { return requests_; }
    bool requested(const QByteArray& path) const
    {
        for (const Request& r : requests_)
            if (r.path == path)
                return true;
        return false;
    }

    // Body bytes written by the endless modes, over all connections so far.
    qint64 bodyBytesSent() const { return sent_; }
    // Connections that were closed (by either side) so far.
    int closedConnections() const { return closed_; }

    // A port on which nothing listens (taken, then released).
    static quint16 closedPort()
    {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost, 0);
        const quint16 p = s.serverPort();
        s.close();
        return p;
    }

private:
    void serve(QTcpSocket* socket)
    {
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::disconnected, this, [this] { ++closed_; });
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const int end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            Request req;
            req.head = buffer->left(end);
            const QList<QByteArray> requestLine = req.head.left(req.head.indexOf("\r\n")).split(' ');
            req.path = requestLine.value(1);
            requests_.push_back(req);
            buffer->clear();

            const auto it = routes_.constFind(req.path);
            const Response r = it != routes_.cend() ? *it : Response{404, "not found", {}};
            answer(socket, r);
        });
    }

    void answer(QTcpSocket* socket, const Response& r)
    {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + " " + reason(r.status) + "\r\n";
        head += "Content-Type: text/plain\r\n";
        switch (r.mode) {
        case Mode::Answer:
            socket->write(head + "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n" + r.extraHeaders
                          + "Connection: close\r\n\r\n" + r.body);
            socket->disconnectFromHost();
            return;
        case Mode::Silent: return;
        default: break;
        }
        if (r.declaredLength >= 0)
            head += "Content-Length: " + QByteArray::number(r.declaredLength) + "\r\n";
        socket->write(head + r.extraHeaders + "Connection: close\r\n\r\n");
        if (r.mode == Mode::StallAfterHeaders) {
            socket->write(r.body.left(r.body.size() / 2));
            return;
        }
        if (r.mode == Mode::Drip) {
            auto* timer = new QTimer(socket);
            connect(timer, &QTimer::timeout, socket, [this, socket] {
                socket->write("x");
                ++sent_;
            });
            timer->start(50);
            return;
        }
        // Flood: a new chunk whenever the last one has gone out, so the server's memory stays small.
        const QByteArray chunk(64 * 1024, 'x');
        auto more = [this, socket, chunk] {
            if (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 2 * chunk.size()) {
                socket->write(chunk);
                sent_ += chunk.size();
            }
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, more);
        more();
    }

    static QByteArray reason(int status)
    {
        switch (status) {
        case 200: return "OK";
        case 302: return "Found";
        case 404: return "Not Found";
        default: return "Status";
        }
    }

    QTcpServer server_;
    QHash<QByteArray, Response> routes_;
    std::vector<Request> requests_;
    qint64 sent_ = 0;
    int closed_ = 0;
};

} // namespace testsupport
