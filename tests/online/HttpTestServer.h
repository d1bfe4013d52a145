// A tiny HTTP/1.1 server on 127.0.0.1 for the update check: fixed answers per path, every
// request recorded. Serves from the event loop of the thread that owns it.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <vector>

namespace testsupport {

class HttpTestServer : public QObject {
public:
    struct Response {
        int status = 200;
        QByteArray body;
        QByteArray extraHeaders;    // "Name: value\r\n" lines
    };
    struct Request {
        QByteArray path;
        QByteArray head;            // request line and headers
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
            QByteArray out = "HTTP/1.1 " + QByteArray::number(r.status) + " " + reason(r.status) + "\r\n";
            out += "Content-Type: text/plain\r\nContent-Length: " + QByteArray::number(r.body.size()) + "\r\n";
            out += r.extraHeaders;
            out += "Connection: close\r\n\r\n";
            out += r.body;
            socket->write(out);
            socket->disconnectFromHost();
        });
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
};

} // namespace testsupport
