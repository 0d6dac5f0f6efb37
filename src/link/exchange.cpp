#include "link/exchange.h"
#include "app/sessionstate.h"
#include "link/linethread.h"

namespace comm {

QString exchange(ControllerLink &line, const QString &command, int count)
{
    line.SendCommand(command);
    const QString reply = keepLastReply(line.ReadReply(count, kCommandTimeout));
    if (reply.isEmpty())
        line.countSilentExchange();
    return reply;
}

const QString &keepLastReply(const QString &reply)
{
    // A line driven by a worker thread keeps its replies to itself: the
    // session belongs to the user-interface thread.
    if (onUserInterfaceThread())
        app::session().LastReply = reply;
    return reply;
}

void endSession(ControllerLink &line)
{
    line.SetPort(app::session().CommPort);
    line.SetLineSettings(kLineSettings);
    line.SetPortOption(0);
    line.SendCommand(QStringLiteral("BY"));
}

bool handshakeAccepted(const QString &reply) { return reply.endsWith(kAcknowledgement); }

bool dialRefused(const QByteArray &arrived)
{
    static const char *const refusals[] = {"BUSY\r", "NO CARRIER\r", "NO ANSWER\r", "NO DIALTONE\r", "ERROR\r"};
    for (const char *refusal : refusals)
        if (arrived.contains(refusal))
            return true;
    return false;
}

QString dialString(const QString &number)
{
    QString dial = number.trimmed();
    dial.remove(QLatin1Char('-'));
    return dial;
}

} // namespace comm
