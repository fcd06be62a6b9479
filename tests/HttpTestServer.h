#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <utility>

struct THttpTestRequest {
    QByteArray Method;
    QByteArray Target;                    // path and query, the bytes as sent
    QMap<QByteArray, QByteArray> Headers; // names in lower case
    QByteArray Body;
};

struct THttpTestReply {
    int Status = 200;
    QByteArray Body;
    QList<std::pair<QByteArray, QByteArray>> Headers;
    // Sends the headers and the body but announces more, then holds the connection open.
    bool Stall = false;
    // Sends no length: the end of the connection ends the body.
    bool Unannounced = false;
    // Milliseconds between the body's bytes, sent one at a time; 0 sends the body at once.
    int DripInterval = 0;
    // Kept unanswered until the server's Release(): the test decides when the reply comes.
    bool Held = false;
};

// A small HTTP/1.1 server on the loopback interface, served by the test's event loop: every request
// gets the handler's reply and is kept in Requests. A held reply waits for Release, so that a test decides
// what happens before it arrives.
class THttpTestServer : public QObject {
public:
    using THandler = std::function<THttpTestReply(const THttpTestRequest&)>;

    explicit THttpTestServer(THandler AHandler) : FHandler(std::move(AHandler))
    {
        FServer.listen(QHostAddress::LocalHost);
        connect(&FServer, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* Socket = FServer.nextPendingConnection()) {
                Socket->setParent(this);
                connect(Socket, &QTcpSocket::readyRead, this, [this, Socket] { Serve(Socket); });
            }
        });
    }

    quint16 Port() const { return FServer.serverPort(); }
    QString Url() const { return QStringLiteral("http://127.0.0.1:%1").arg(Port()); }

    QList<THttpTestRequest> Requests;

    // Sends the held replies to the connections still open.
    void Release()
    {
        for (const auto& [Socket, Reply] : std::exchange(FHeld, {}))
            if (Socket && Socket->state() == QAbstractSocket::ConnectedState)
                Send(Socket, Reply);
    }
    // The held requests whose client still waits; a client's closing shows once the event loop has run.
    int HeldOpen() const
    {
        int Result = 0;
        for (const auto& Held : FHeld)
            Result += Held.first && Held.first->state() == QAbstractSocket::ConnectedState;
        return Result;
    }

private:
    static QByteArray Reason(int AStatus)
    {
        switch (AStatus) {
        case 200:
            return "OK";
        case 302:
            return "Found";
        case 404:
            return "Not Found";
        default:
            return "Status";
        }
    }

    void Serve(QTcpSocket* ASocket)
    {
        QByteArray& Buffer = FBuffers[ASocket];
        Buffer += ASocket->readAll();
        const qsizetype HeadEnd = Buffer.indexOf("\r\n\r\n");
        if (HeadEnd < 0)
            return;
        THttpTestRequest Request;
        const QList<QByteArray> Lines = Buffer.left(HeadEnd).split('\n');
        const QList<QByteArray> First = Lines.value(0).trimmed().split(' ');
        Request.Method = First.value(0);
        Request.Target = First.value(1);
        for (qsizetype I = 1; I < Lines.size(); ++I) {
            const qsizetype Colon = Lines[I].indexOf(':');
            if (Colon > 0)
                Request.Headers.insert(Lines[I].left(Colon).trimmed().toLower(),
                                       Lines[I].mid(Colon + 1).trimmed());
        }
        const qsizetype Length = Request.Headers.value("content-length", "0").toLongLong();
        if (Buffer.size() < HeadEnd + 4 + Length)
            return;
        Request.Body = Buffer.mid(HeadEnd + 4, Length);
        FBuffers.remove(ASocket);
        Requests.append(Request);

        const THttpTestReply Reply = FHandler(Request);
        if (Reply.Held)
            FHeld.append({ASocket, Reply});
        else
            Send(ASocket, Reply);
    }

    void Send(QTcpSocket* ASocket, const THttpTestReply& AReply)
    {
        QByteArray Head =
            "HTTP/1.1 " + QByteArray::number(AReply.Status) + ' ' + Reason(AReply.Status) + "\r\n";
        for (const auto& [Name, Value] : AReply.Headers)
            Head += Name + ": " + Value + "\r\n";
        if (!AReply.Unannounced)
            Head += "Content-Length: " + QByteArray::number(AReply.Body.size() + (AReply.Stall ? 1000 : 0)) +
                    "\r\n";
        Head += "Connection: close\r\n\r\n";
        if (AReply.DripInterval > 0) {
            ASocket->write(Head);
            Drip(ASocket, AReply.Body, AReply.DripInterval);
            return;
        }
        ASocket->write(Head + AReply.Body);
        ASocket->flush();
        if (!AReply.Stall)
            ASocket->disconnectFromHost();
    }

    void Drip(QTcpSocket* ASocket, const QByteArray& ABody, int AInterval)
    {
        auto* Timer = new QTimer(ASocket);
        connect(Timer, &QTimer::timeout, ASocket, [ASocket, Timer, ABody, Sent = qsizetype(0)]() mutable {
            if (Sent < ABody.size())
                ASocket->write(ABody.mid(Sent++, 1));
            if (Sent == ABody.size()) {
                Timer->stop();
                ASocket->disconnectFromHost();
            }
        });
        Timer->start(AInterval);
    }

    THandler FHandler;
    QTcpServer FServer;
    QMap<QTcpSocket*, QByteArray> FBuffers;
    QList<std::pair<QPointer<QTcpSocket>, THttpTestReply>> FHeld;
};
