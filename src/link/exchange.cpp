#include "link/exchange.h"
#include "app/sessionstate.h"
#include "link/linethread.h"

#include <QEventLoop>
#include <QTimer>

namespace comm {

// What came before the command answers an earlier one, already judged (a
// reply after its time-out, a stray acknowledgement): it is dropped, so it
// cannot pass for this command's reply. What is already there beyond the
// count is kept on the reply, so a reply too long fails its caller's check.
QString exchange(ControllerLink &line, const QString &command, int count)
{
    line.TakeArrived();
    line.SendCommand(command);
    QString reply = line.ReadReply(count, kCommandTimeout);
    if (reply.size() == count)
        reply += QString::fromLatin1(line.TakeArrived());
    if (reply.isEmpty())
        line.countSilentExchange();
    return keepLastReply(reply);
}

const QString &keepLastReply(const QString &reply)
{
    // A line driven by a worker thread keeps its replies to itself: the
    // session belongs to the user-interface thread.
    if (onUserInterfaceThread())
        app::session().LastReply = reply;
    return reply;
}

bool replyUnderstood(const QString &reply, int length, const QList<ReplyField> &fields)
{
    if (reply.size() != length || !reply.endsWith(QLatin1Char('\r')))
        return false;
    for (const ReplyField &field : fields)
        for (const QChar c : QStringView(reply).mid(field.start, field.width))
            if (!field.allowed.contains(c))
                return false;
    return true;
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

void endSessionAndClose(ControllerLink &line)
{
    if (!line.IsOpen())
        return;
    try {
        endSession(line);
        QEventLoop loop;
        QTimer::singleShot(kEndOfSessionDelay, &loop, &QEventLoop::quit);
        loop.exec();
    } catch (const LinkError &) {
        // The line is gone already: nobody is left to hang up.
    }
    line.Close();
}

} // namespace comm
