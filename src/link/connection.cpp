#include "link/connection.h"
#include "link/exchange.h"
#include "ui/seam.h"

namespace comm {

namespace {

const QString kCarriageReturn = QStringLiteral("\r");

ConnectOutcome handshake(ControllerLink &line)
{
    line.FlushInput();
    line.SendCommand(QStringLiteral("HI"));
    // A controller may put other characters before its "OK" CR: whatever
    // comes within the time-out is taken, and the wait ends at the "OK" CR.
    const QString reply = keepLastReply(line.ReadReply(kHandshakeReplyLimit, kHandshakeTimeout, [](const QByteArray &arrived) {
        return handshakeAccepted(QString::fromLatin1(arrived));
    }));
    if (ui::seam().ending())
        return ConnectOutcome::Ending;
    if (!handshakeAccepted(reply)) {
        line.Close(); // every "not found" closes the port, so a retry starts afresh
        return ConnectOutcome::NotFound;
    }
    return ConnectOutcome::Connected;
}

// Tells the watcher that a wait the user may abandon began, and that it ended
// however it ends, a failure of the line included.
class AnnouncedWait {
public:
    explicit AnnouncedWait(const AbortableWait &watcher) : m_watcher(watcher)
    {
        if (m_watcher)
            m_watcher(true);
    }
    ~AnnouncedWait()
    {
        if (m_watcher)
            m_watcher(false);
    }
    AnnouncedWait(const AnnouncedWait &) = delete;
    AnnouncedWait &operator=(const AnnouncedWait &) = delete;

private:
    const AbortableWait &m_watcher;
};

} // namespace

ConnectOutcome connectController(ControllerLink &line, qint16 commPort, const std::optional<QString> &dialNumber,
                                 const AbortableWait &dialing)
{
    // Every "not found" closes the port, so a retry starts afresh.
    auto notFound = [&line] {
        line.Close();
        return ConnectOutcome::NotFound;
    };
    line.SetNetwork(std::nullopt);
    line.SetPort(commPort);
    line.SetLineSettings(kLineSettings);
    line.SetPortOption(0);
    line.Open();
    if (!line.IsOpen())
        return notFound();
    if (dialNumber) {
        const QString dial = dialString(*dialNumber);
        QString dialed;
        // What an earlier, abandoned dial left on the line ("NO CARRIER",
        // "OK") is no answer to this attempt's first command.
        line.FlushInput();
        line.WriteText(QStringLiteral("ATE0"));
        line.WriteText(kCarriageReturn);
        if (!keepLastReply(line.ReadReply(12, kEchoOffTimeout)).contains(QLatin1String("OK")))
            return notFound();
        {
            const AnnouncedWait announced(dialing);
            line.WriteText(QStringLiteral("ATDT"));
            line.WriteText(dial);
            line.WriteText(kCarriageReturn);
            dialed = keepLastReply(line.ReadReply(10, kDialTimeout, dialRefused));
        }
        if (!dialed.contains(QLatin1String("CONN"))) {
            line.WriteText(QStringLiteral("ATH0"));
            line.WriteText(kCarriageReturn);
            return notFound();
        }
    }
    return handshake(line);
}

ConnectOutcome connectController(ControllerLink &line, const NetworkAddress &address,
                                 const AbortableWait &connecting)
{
    line.SetNetwork(address);
    line.SetLineSettings(kLineSettings);
    line.SetPortOption(0);
    {
        const AnnouncedWait announced(connecting);
        line.Open();
    }
    if (ui::seam().ending())
        return ConnectOutcome::Ending;
    if (!line.IsOpen())
        return ConnectOutcome::NotFound;
    return handshake(line);
}

QString lineDescription(qint16 commPort, const std::optional<QString> &dialNumber)
{
    return dialNumber ? QStringLiteral("Modem ") + dialString(*dialNumber) : QStringLiteral("Comm %1").arg(commPort);
}

QString lineDescription(const NetworkAddress &address) { return QStringLiteral("Network ") + describe(address); }

} // namespace comm
