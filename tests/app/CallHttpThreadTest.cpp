/*
 * Tests TCallHttpThread against a local THttpTestServer. Each test creates the thread object with
 * a receiver, URL, method, optional body, content type, callbacks and optional limits. It then
 * runs the event loop until the object has deleted itself, which the tests take as the end of the
 * request. The checks cover the order of the callbacks and that they run on the main thread. They
 * also cover what the server received, how failures are classed, the size and time limits, and
 * that a destroyed receiver gets no callback at all.
 */
#include "CallHttpThread.h"

#include "HttpTestServer.h"
#include "TestSupport.h"

#include <QIODevice>
#include <QPointer>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>

namespace {

class CallHttpThreadTest : public ::testing::Test {
protected:
    // One offscreen QApplication for the whole process; the callbacks run in its event loop.
    void SetUp() override { TestApplication("offscreen"); }
};

// What the events of one request did, in order.
struct TOutcome {
    // One entry per callback in the order they ran, e.g. "begin:5=5", "work:5=5", "end",
    // "complete:hello".
    QStringList Events;
    // Stays true only if every callback ran on the application's thread.
    bool OnMainThread = true;
    // Whether the thread object was deleted within WaitFor's default 15 seconds.
    bool Freed = false;
};

// Starts a request and waits until the thread object has freed itself.
TOutcome RunRequest(QObject* AReceiver, const QString& AURL, const QString& AMethod = QStringLiteral("GET"),
                    const QByteArray* ABody = nullptr, const QString& AContentType = QString(),
                    const THttpLimits& ALimits = THttpLimits())
{
    // Shared, so that this function and every callback's copy of Note write to one outcome,
    // however long the callbacks are kept.
    auto Outcome = std::make_shared<TOutcome>();
    auto Note = [Outcome](const QString& AEvent) {
        Outcome->Events.append(AEvent);
        Outcome->OnMainThread &= QThread::currentThread() == QCoreApplication::instance()->thread();
    };
    // The object is not owned here. The QPointer turns null when the object deletes itself, and
    // that is the only sign of the end this function waits for.
    QPointer<TCallHttpThread> Thread = new TCallHttpThread(
        AReceiver, AURL, AMethod, ABody, AContentType,
        [Note](TCallHttpThread*, QIODevice* AResponse) {
            Note(QStringLiteral("complete:") + QString::fromUtf8(AResponse->readAll()));
        },
        [Note](TCallHttpThread*, const QString& AText) { Note(QStringLiteral("error:") + AText); },
        [Note](TCallHttpThread* ASender, qint32 ACountMax) {
            // Records both the argument and the object's field, so "begin:5=5" shows they agree;
            // the same holds for work.
            Note(QStringLiteral("begin:%1=%2").arg(ACountMax).arg(ASender->WorkCountMax));
        },
        [Note](TCallHttpThread* ASender, qint32 ACount) {
            Note(QStringLiteral("work:%1=%2").arg(ACount).arg(ASender->WorkCount));
        },
        [Note](TCallHttpThread*) { Note(QStringLiteral("end")); }, ALimits);
    // The outcome is copied out even when the wait ran out; Freed then tells the caller so.
    Outcome->Freed = WaitFor([&] { return Thread.isNull(); });
    return *Outcome;
}

// A port on which nothing listens.
quint16 ClosedPort()
{
    // Binds a free localhost port and reads it. The server closes when the function returns, so
    // nothing listens there afterwards.
    QTcpServer Server;
    Server.listen(QHostAddress::LocalHost);
    return Server.serverPort();
}

struct TReplyCase {
    const char* Name;
    THttpTestReply Reply;
    THttpLimits Limits;
    // Checked as an exact list only when not empty.
    QStringList Events; // exactly, when not empty
    QString ErrorStart; // the error event's text starts with it, when not empty
};

// The defaults keep only the size cap under test. For example, Limits(1 << 20, 1) leaves a 1 MiB
// cap but a low-speed time of 1, which makes a stalled server fail quickly.
THttpLimits Limits(qint64 AMaxSize, int ALowSpeedTime = 30, int ATotalTime = 120)
{
    THttpLimits Result;
    Result.MaxSize = AMaxSize;
    Result.LowSpeedTime = ALowSpeedTime;
    Result.TotalTime = ATotalTime;
    return Result;
}

} // namespace

TEST_F(CallHttpThreadTest, RepliesEndInCompletionOrError)
{
    // The first two cases show that an empty body gets a begin event with 0 and no work event.
    // Each error case ends with a single error event, and no completion comes after it. With no
    // Location followed, the 302 case fails with the status line itself.
    const TReplyCase Cases[] = {
        {"200 with a body", {200, "hello", {}}, {}, {"begin:5=5", "work:5=5", "end", "complete:hello"}, {}},
        {"200 empty", {200, {}, {}}, {}, {"begin:0=0", "end", "complete:"}, {}},
        {"404", {404, "missing", {}}, {}, {"error:HTTP/1.1 404 Not Found"}, {}},
        {"a redirect is not followed",
         {302, {}, {{"Location", "/elsewhere"}}},
         {},
         {"error:HTTP/1.1 302 Found"},
         {}},
        {"a reply over the cap",
         {200, QByteArray(5000, 'x'), {}},
         Limits(1000),
         {},
         "The reply is larger than 1000"},
        {"an unannounced reply over the cap",
         {200, QByteArray(300000, 'x'), {}, false, true},
         Limits(200000),
         {},
         "The reply is larger than 200000"},
        {"a stalled server", {200, "part", {}, true}, Limits(1 << 20, 1), {}, "Operation too slow"},
        {"a body dripped fast enough for the low-speed bound ends at the overall limit",
         {200, QByteArray(60, 'x'), {}, false, false, 100},
         Limits(1 << 20, 30, 2),
         {},
         "Operation timed out"},
    };
    // Each case gets a fresh server and receiver, so requests and callbacks do not mix between
    // cases.
    for (const TReplyCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        THttpTestServer Server([&](const THttpTestRequest&) { return Case.Reply; });
        QObject Receiver;
        const TOutcome Outcome = RunRequest(&Receiver, Server.Url() + QStringLiteral("/file"),
                                            QStringLiteral("GET"), nullptr, QString(), Case.Limits);
        EXPECT_TRUE(Outcome.Freed);
        EXPECT_TRUE(Outcome.OnMainThread);
        // Exactly one request: a redirect is not followed and a failure is not retried.
        EXPECT_EQ(Server.Requests.size(), 1);
        if (!Case.Events.isEmpty()) {
            EXPECT_EQ(Outcome.Events, Case.Events);
        }
        if (!Case.ErrorStart.isEmpty()) {
            ASSERT_FALSE(Outcome.Events.isEmpty());
            EXPECT_TRUE(Outcome.Events.last().startsWith(QStringLiteral("error:") + Case.ErrorStart))
                << Outcome.Events.join(u'|').left(300).toStdString();
            EXPECT_EQ(Outcome.Events.filter(QStringLiteral("complete:")).size(), 0);
        }
    }
}

// A refused port, a non-HTTP scheme and an empty URL each give exactly one error event, carrying
// the client's own message of more than 10 characters.
TEST_F(CallHttpThreadTest, FailuresBeforeAnyReplyGiveTheClientsMessage)
{
    const struct {
        const char* Name;
        QString URL;
    } Cases[] = {
        {"refused connection", QStringLiteral("http://127.0.0.1:%1/").arg(ClosedPort())},
        {"another scheme", QStringLiteral("file:///etc/hostname")},
        {"no address", QString()},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        QObject Receiver;
        const TOutcome Outcome = RunRequest(&Receiver, Case.URL);
        EXPECT_TRUE(Outcome.Freed);
        ASSERT_EQ(Outcome.Events.size(), 1) << Outcome.Events.join(u'|').toStdString();
        EXPECT_TRUE(Outcome.Events[0].startsWith(QStringLiteral("error:")));
        EXPECT_GT(Outcome.Events[0].size(), 10) << "the client's message";
    }
}

// Lower-case "post" is sent as POST. A POST without a body sends an empty one with content-length
// 0. Any other method, empty included, becomes GET, and its body is dropped.
TEST_F(CallHttpThreadTest, MethodsAndBodies)
{
    const struct {
        const char* Name;
        QString Method;
        std::optional<QByteArray> Body;
        QString ContentType;
        QByteArray SentMethod, SentBody, SentContentType;
    } Cases[] = {
        {"post in lower case posts", QStringLiteral("post"), QByteArray("a=1&b=%E4"),
         QStringLiteral("text/plain"), "POST", "a=1&b=%E4", "text/plain"},
        {"POST without a body sends an empty one",
         QStringLiteral("POST"),
         std::nullopt,
         QString(),
         "POST",
         "",
         {}},
        {"an empty method gets", QString(), QByteArray("ignored"), QString(), "GET", "", {}},
        {"PUT gets", QStringLiteral("PUT"), QByteArray("ignored"), QString(), "GET", "", {}},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        THttpTestServer Server([](const THttpTestRequest&) { return THttpTestReply{200, "ok", {}}; });
        QObject Receiver;
        // The caller's body goes away at once; the thread posts its own copy.
        auto Body = Case.Body ? std::make_unique<QByteArray>(*Case.Body) : nullptr;
        QPointer<TCallHttpThread> Thread =
            new TCallHttpThread(&Receiver, Server.Url() + QStringLiteral("/post"), Case.Method, Body.get(),
                                Case.ContentType, {}, {});
        // The body is freed before the request runs. The server then seeing the original bytes
        // shows the object copied them during construction.
        Body.reset();
        ASSERT_TRUE(WaitFor([&] { return Thread.isNull(); }));
        ASSERT_EQ(Server.Requests.size(), 1);
        EXPECT_EQ(Server.Requests[0].Method, Case.SentMethod);
        EXPECT_EQ(Server.Requests[0].Body, Case.SentBody);
        if (!Case.SentContentType.isEmpty()) {
            EXPECT_EQ(Server.Requests[0].Headers.value("content-type"), Case.SentContentType);
        }
        // Content-length is checked only for POST, e.g. "0" for the empty body.
        if (Case.SentMethod == "POST") {
            EXPECT_EQ(Server.Requests[0].Headers.value("content-length"),
                      QByteArray::number(Case.SentBody.size()));
        }
    }
}

TEST_F(CallHttpThreadTest, AddressIsSentAsItsUtf8Bytes)
{
    THttpTestServer Server([](const THttpTestRequest&) { return THttpTestReply{200, "ok", {}}; });
    QObject Receiver;
    // The path and query hold non-ASCII text. The server sees it percent-encoded, and decoding
    // must give its UTF-8 bytes, e.g. "é" gives C3 A9.
    RunRequest(&Receiver, Server.Url() + QStringLiteral(u"/问题?q=é"));
    ASSERT_EQ(Server.Requests.size(), 1);
    EXPECT_EQ(QByteArray::fromPercentEncoding(Server.Requests[0].Target),
              QStringLiteral(u"/问题?q=é").toUtf8());
}

// An exception thrown by the completion callback is turned into an error callback carrying its
// what() text, after the "complete" event.
TEST_F(CallHttpThreadTest, ThrowingCompletionIsFollowedByTheError)
{
    THttpTestServer Server([](const THttpTestRequest&) { return THttpTestReply{200, "<r/>", {}}; });
    QObject Receiver;
    QStringList Events;
    QPointer<TCallHttpThread> Thread = new TCallHttpThread(
        &Receiver, Server.Url(), QStringLiteral("GET"), nullptr, QString(),
        [&](TCallHttpThread*, QIODevice*) {
            Events.append(QStringLiteral("complete"));
            throw std::runtime_error("the reply does not parse");
        },
        [&](TCallHttpThread*, const QString& AText) { Events.append(QStringLiteral("error:") + AText); });
    ASSERT_TRUE(WaitFor([&] { return Thread.isNull(); }));
    EXPECT_EQ(Events,
              QStringList({QStringLiteral("complete"), QStringLiteral("error:the reply does not parse")}));
}

TEST_F(CallHttpThreadTest, ReceiverDestroyedFirstGetsNothing)
{
    // The receiver goes while the server holds the reply back, and once the worker has handed over the
    // whole reply but before the main thread ran any of its events.
    for (const bool HandedOver : {false, true}) {
        SCOPED_TRACE(HandedOver ? "with the reply's events queued" : "while the server holds the reply");
        THttpTestServer Server([](const THttpTestRequest&) {
            THttpTestReply Reply{200, "data", {}};
            Reply.Held = true;
            return Reply;
        });
        auto Receiver = std::make_unique<QObject>();
        // Outlives the receiver and the test; no event may run at all.
        auto Calls = std::make_shared<int>(0);
        QPointer<TCallHttpThread> Thread = new TCallHttpThread(
            Receiver.get(), Server.Url(), QStringLiteral("GET"), nullptr, QString(),
            [Calls](TCallHttpThread*, QIODevice*) { ++*Calls; },
            [Calls](TCallHttpThread*, const QString&) { ++*Calls; },
            [Calls](TCallHttpThread*, qint32) { ++*Calls; }, [Calls](TCallHttpThread*, qint32) { ++*Calls; },
            [Calls](TCallHttpThread*) { ++*Calls; });
        // Waits until the server holds exactly one reply back, so the request is known to be in
        // flight.
        ASSERT_TRUE(WaitFor([&] { return Server.HeldOpen() == 1; }));
        if (HandedOver) {
            Server.Release();
            // The main thread runs no event until the worker has ended: all of them wait in its queue.
            ASSERT_TRUE(Thread->wait(15000));
        }
        // In both variants the receiver goes before the main thread has run any callback.
        Receiver.reset();
        // A held reply would keep the transfer until the low-speed time; the receiver's end stops it.
        EXPECT_TRUE(WaitFor([&] { return Thread.isNull(); }));
        // Zero in both variants: no begin, work, end, completion or error reached a destroyed
        // receiver.
        EXPECT_EQ(*Calls, 0);
    }
}

// The user is told what went wrong in words of the kind of failure, not in the client's text.
TEST_F(CallHttpThreadTest, FailuresTellTheirKindAndTheServersStatus)
{
    // Routes by path: "/stall" stalls after a partial body, "/500" answers 500, and anything else
    // 404.
    THttpTestServer Server([](const THttpTestRequest& ARequest) {
        if (ARequest.Target.startsWith("/stall"))
            return THttpTestReply{200, "part", {}, true};
        return THttpTestReply{ARequest.Target.startsWith("/500") ? 500 : 404, "failed", {}};
    });
    const struct {
        const char* Name;
        QString URL;
        THttpFailure Failure;
        int Status;
    } Cases[] = {
        {"a host that no name server knows", QStringLiteral("http://velora-test.invalid/"), hfNoNetwork, 0},
        {"nothing listening", QStringLiteral("http://127.0.0.1:%1/").arg(ClosedPort()), hfUnreachable, 0},
        {"a stalled server", Server.Url() + QStringLiteral("/stall"), hfTimeout, 0},
        {"a server error", Server.Url() + QStringLiteral("/500"), hfServerError, 500},
        {"a missing page", Server.Url() + QStringLiteral("/page"), hfServerError, 404},
        {"another scheme", QStringLiteral("file:///etc/hostname"), hfOther, 0},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        QObject Receiver;
        std::optional<std::pair<THttpFailure, int>> Seen;
        // Only the error callback is set. It reads Failure and Status from the sender while the
        // error is being reported; Status is 0 wherever no HTTP reply came.
        QPointer<TCallHttpThread> Thread = new TCallHttpThread(
            &Receiver, Case.URL, QStringLiteral("GET"), nullptr, QString(), {},
            [&](TCallHttpThread* ASender, const QString&) { Seen = {ASender->Failure, ASender->Status}; }, {},
            {}, {}, Limits(1 << 20, 1));
        // A longer bound than the default, for the lookup of the unknown host and the stall under
        // a low-speed time of 1.
        ASSERT_TRUE(WaitFor([&] { return Thread.isNull(); }, 20000));
        ASSERT_TRUE(Seen.has_value());
        EXPECT_EQ(Seen->first, Case.Failure);
        EXPECT_EQ(Seen->second, Case.Status);
    }
}
