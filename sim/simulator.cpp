/*
 * Serves a simulated controller on a pseudo-terminal master, answering whatever a terminal writes
 * to the other end. Input takes the path readable, deliver (through the Hayes modem when enabled),
 * feedController, the framer, and then handleCommand, which asks the controller, applies the fault
 * options and queues the reply with a not-before time. pumpOutput drains that queue of OutItems,
 * writes a paced character only once its line time has passed, and otherwise arms a wake timer.
 * start must run before anything is served. stop, closeLine and terminalGone tear the state down,
 * and a closed terminal end is polled until someone opens it again.
 */
#include "sim/simulator.h"

#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace sim {

namespace {

QString describe(const QByteArray &command)
{
    // The log name is the command's head: up to and including the first '+' for 'M', three
    // characters for 'S' (so "SW1…" gives "SW1"), and two otherwise.
    const qsizetype header = command.startsWith('M') ? command.indexOf('+') + 1 : command.startsWith('S') ? 3 : 2;
    return QString::fromLatin1(command.left(header));
}

// How long to wait, while the terminal end is closed, before looking whether
// someone opened it again: a pseudo-terminal gives no event for that.
constexpr int kTerminalPollMs = 20;

// The longest a paced character waits for the next ones to go out with it.
constexpr auto kOutputBatch = std::chrono::milliseconds(4);

}  // namespace

Simulator::Simulator(Options options, QObject *parent)
    : QObject(parent), m_options(std::move(options))
{
    // Ten bits per character, so at 9600 baud each character takes 10'000'000'000 / 9600 =
    // 1'041'666 ns, about 1.04 ms; a baud of zero leaves m_charTime zero and pacing off.
    if (m_options.baud > 0)
        // Whole nanoseconds: at 9600 baud the error is below a part per million.
        m_charTime = std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(10'000'000'000LL / m_options.baud));
    // Every reply waits this long after its command counts as arrived, for example 20 ms of
    // latency plus 5 ms of delay gives 25 ms.
    m_replyWait = std::chrono::milliseconds(m_options.latencyMs + m_options.replyDelayMs);
    // This preset memory is overwritten by the state file in start() when that file exists.
    if (m_options.memory)
        m_controller.memory() = *m_options.memory;

    m_inputWake = new WakeTimer(this);
    m_outputWake = new WakeTimer(this);
    connect(m_inputWake, &WakeTimer::fired, this, &Simulator::resumeReading);
    connect(m_outputWake, &WakeTimer::fired, this, &Simulator::pumpOutput);

    m_terminalPoll = new QTimer(this);
    m_terminalPoll->setInterval(kTerminalPollMs);
    connect(m_terminalPoll, &QTimer::timeout, this, &Simulator::checkTerminalBack);

    m_dialTimer = new QTimer(this);
    m_dialTimer->setSingleShot(true);
    connect(m_dialTimer, &QTimer::timeout, this, &Simulator::dialFinished);

    // An endless stream: a piece whenever the queue has room, so it stays bounded however slow the reader.
    m_endless = new QTimer(this);
    // Every 2 ms a 4096-byte piece is added while less than half of kOutputLimit (32768 bytes) is
    // pending.
    m_endless->setInterval(2);
    connect(m_endless, &QTimer::timeout, this, [this] {
        if (isRunning() && m_outPending < kOutputLimit / 2)
            enqueue(QByteArray(4096, '7'), Clock::now());
    });

    m_frameTimer = new QTimer(this);
    m_frameTimer->setSingleShot(true);
    connect(m_frameTimer, &QTimer::timeout, this, [this] {
        // The timer is restarted on every feed that leaves bytes pending, so the silence counts
        // from the last byte received.
        if (const int bytes = m_framer.pending(); bytes > 0) {
            m_log.event(QStringLiteral("partial command of %1 bytes dropped after silence").arg(bytes));
            m_framer.reset();
            emit partialDropped(bytes);
        }
    });
}

Simulator::~Simulator()
{
    stop();
}

QString Simulator::start(QString *error)
{
    if (isRunning())
        return m_path;
    // A restart after a closed terminal must not keep discarding output in enqueue().
    m_terminalClosed = false;
    auto fail = [&](const QString &message) {
        if (error)
            *error = message;
        // fail undoes whatever was opened so far, so a failed start leaves the simulator stopped
        // with an empty path.
        stop();
        return QString();
    };

    if (!m_options.logFile.isEmpty() && !m_log.isOpen() && !m_log.open(m_options.logFile, error))
        return QString();

    // A missing state file is not an error; the memory then keeps its preset or default contents.
    if (!m_options.stateFile.isEmpty() && QFile::exists(m_options.stateFile)) {
        QFile f(m_options.stateFile);
        if (!f.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read %1: %2").arg(m_options.stateFile, f.errorString()));
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &parseError);
        if (!doc.isObject())
            return fail(QStringLiteral("%1 is not a JSON object: %2").arg(m_options.stateFile, parseError.errorString()));
        QString why;
        const std::optional<Memory> m = fromJson(doc.object(), &why);
        if (!m)
            return fail(QStringLiteral("%1: %2").arg(m_options.stateFile, why));
        m_controller.memory() = *m;
    }

    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0)
        return fail(QStringLiteral("no pseudo-terminal: %1").arg(qt_error_string(errno)));
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    const char *name = nullptr;
    if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0 || !(name = ::ptsname(m_master)))
        return fail(QStringLiteral("cannot unlock the pseudo-terminal: %1").arg(qt_error_string(errno)));
    m_path = QString::fromLocal8Bit(name);

    // Raw from the start: a terminal end left in its cooked default would
    // echo the replies back and turn each CR into LF before anyone set it up.
    termios t{};
    if (::tcgetattr(m_master, &t) == 0) {
        ::cfmakeraw(&t);
        ::cfsetspeed(&t, B9600);
        ::tcsetattr(m_master, TCSANOW, &t);
    }

    m_readNotifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &Simulator::readable);
    m_writeNotifier = new QSocketNotifier(m_master, QSocketNotifier::Write, this);
    // The write notifier is enabled only while the kernel refuses output, and pumpOutput waits for
    // it while it is on.
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, [this] {
        m_writeNotifier->setEnabled(false);
        pumpOutput();
    });

    if (!m_options.linkPath.isEmpty()) {
        // Any old file at the link path is replaced.
        QFile::remove(m_options.linkPath);
        if (!QFile::link(m_path, m_options.linkPath))
            return fail(QStringLiteral("cannot make the link %1").arg(m_options.linkPath));
    }
    m_log.event(QStringLiteral("serving %1%2").arg(m_path, m_options.modem ? " behind a modem" : ""));
    return m_path;
}

void Simulator::stop()
{
    if (m_master < 0)
        return;
    delete m_readNotifier;
    delete m_writeNotifier;
    m_readNotifier = m_writeNotifier = nullptr;
    ::close(m_master);
    m_master = -1;
    clearQueues();
    m_terminalPoll->stop();
    m_dialTimer->stop();
    m_frameTimer->stop();
    m_endless->stop();
    // The link is removed only while it still points at this instance's device, so a link another
    // instance has since taken over is left alone.
    if (!m_options.linkPath.isEmpty() && QFile::symLinkTarget(m_options.linkPath) == m_path)
        QFile::remove(m_options.linkPath);
}

void Simulator::clearQueues()
{
    m_out.clear();
    m_outPending = 0;
    m_inputWake->cancel();
    m_outputWake->cancel();
    m_closeOnInput = false;
    m_hangupQueued = false;
    // Resetting the line-free times lets the next bytes on a new terminal start from the current
    // time instead of an old schedule.
    m_inLineFree = {};
    m_outLineFree = {};
}

void Simulator::readable()
{
    const auto now = Clock::now();
    // The limit is kInputLimit character times, about 4.27 s at 9600 baud; reading resumes once
    // the backlog is down to half of that.
    if (paced() && m_inLineFree - now > lineTime(kInputLimit)) {
        // The paced line is this far behind what was sent: leave the rest in
        // the kernel, as a real line holds its sender back.
        m_readNotifier->setEnabled(false);
        m_inputWake->armAt(m_inLineFree - lineTime(kInputLimit / 2));
        return;
    }
    char buffer[kInputLimit];
    const ssize_t n = ::read(m_master, buffer, sizeof buffer);
    // Zero bytes or any other error is taken to mean the terminal end was closed.
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    if (n <= 0) {
        terminalGone();
        return;
    }
    const QByteArrayView bytes(buffer, n);
    m_log.bytesIn(bytes);
    // This is set only once the hang-up item has started in pumpOutput().
    if (m_closeOnInput) {
        // The terminal has read the last reply and sends more: close now.
        closeLine(QStringLiteral("hang-up after %1 commands").arg(m_options.hangupAfter));
        return;
    }
    if (!paced()) {
        deliver(bytes, now);
        logDropped();
        return;
    }
    // The bytes are taken now, but each counts as arrived only after its
    // line time: replies and echo are scheduled from that moment. Acting on
    // them early costs nothing and spares a wake-up per character.
    const auto base = std::max(now, m_inLineFree);
    // For example, three bytes read while the line is idle arrive at now + 1, 2 and 3 character
    // times, and the next read is scheduled after them.
    m_inLineFree = base + lineTime(n);
    // The loop stops early if a command closes the line or the terminal, and the remaining bytes
    // are discarded.
    for (qsizetype i = 0; i < n && isRunning() && !m_terminalClosed; ++i)
        deliver(bytes.sliced(i, 1), base + lineTime(i + 1));
    logDropped();
}

void Simulator::logDropped()
{
    const qint64 dropped = m_framer.droppedBytes() - m_droppedLogged;
    if (dropped > 0)
        m_log.event(QStringLiteral("%1 bytes that start no command dropped").arg(dropped));
    // Only the growth since the last call is logged, so each dropped byte is reported once.
    m_droppedLogged = m_framer.droppedBytes();
}

void Simulator::resumeReading()
{
    // A closed terminal stays unread until checkTerminalBack() sees it opened again.
    if (m_readNotifier && !m_terminalClosed)
        m_readNotifier->setEnabled(true);
}

void Simulator::deliver(QByteArrayView bytes, Clock::time_point at)
{
    if (!m_options.modem) {
        feedController(bytes, at);
        return;
    }
    // In modem mode, echo and result codes go back on the line, and only the data-mode bytes reach
    // the controller.
    const HayesModem::Output out = m_modem.feed(bytes);
    if (!out.toLine.isEmpty())
        enqueue(out.toLine, at);
    if (out.dialAborted) {
        m_dialTimer->stop();
        m_log.event("dial aborted by a key");
    }
    if (out.dialStarted) {
        m_log.event(QStringLiteral("dialing %1").arg(QString::fromLatin1(m_modem.lastDialed())));
        // dialFinished() runs when this single-shot timer expires, unless a key aborts the dial
        // first.
        m_dialTimer->start(m_options.dialDelayMs);
    }
    if (!out.toController.isEmpty())
        feedController(out.toController, at);
}

void Simulator::feedController(QByteArrayView bytes, Clock::time_point at)
{
    // The loop stops as soon as a command has stopped the simulator, because later commands would
    // find no line.
    for (const QByteArray &command : m_framer.feed(bytes)) {
        handleCommand(command, at);
        if (!isRunning())
            return;
    }
    if (m_framer.pending() > 0 && m_options.frameTimeoutMs > 0)
        m_frameTimer->start(m_options.frameTimeoutMs);
    else
        m_frameTimer->stop();
}

void Simulator::handleCommand(const QByteArray &command, Clock::time_point at)
{
    ++m_count;
    m_commands.append(command);
    // The history is capped at kMaxHistory entries by dropping the oldest one.
    if (m_commands.size() > kMaxHistory)
        m_commands.removeFirst();
    emit commandReceived(command);

    auto unanswered = [&](const QString &why) {
        m_log.event(QStringLiteral("command %1 (%2) unanswered: %3").arg(m_count).arg(describe(command), why));
        emit commandHandled(command, {});
    };
    // With a hang-up after N commands, command N is answered and every later command goes
    // unanswered; the first of them closes the line unless the hang-up item is already queued.
    if (m_options.hangupAfter >= 0 && m_count > m_options.hangupAfter) {
        unanswered("the line is being closed");
        if (!m_hangupQueued)  // --hangup-after 0: the first command finds the line going down
            closeLine(QStringLiteral("hang-up after %1 commands").arg(m_options.hangupAfter));
        return;
    }
    if (m_options.vanishAfter >= 0 && m_count > m_options.vanishAfter) {
        unanswered("the line vanishes");
        closeLine(QStringLiteral("vanished after %1 commands").arg(m_options.vanishAfter));
        return;
    }
    // failAfter and extraAckAfter each silence exactly one command: for example, failAfter 3
    // leaves only command 4 unanswered.
    if (m_options.failAfter >= 0 && m_count == m_options.failAfter + 1)
        return unanswered("fail-after");
    if (m_options.extraAckAfter >= 0 && m_count == m_options.extraAckAfter + 1)
        return unanswered("lost on the line after an extra acknowledgement");
    // Only the command that starts the stream goes unanswered; while the stream runs, later
    // commands reach the controller normally.
    if (m_options.endless && !m_endless->isActive()) {
        m_endless->start();
        return unanswered("the answer is a stream without end");
    }

    const Answer answer = m_controller.handle(command);
    if (answer.stored)
        saveState();
    std::optional<QByteArray> reply = answer.reply;
    if (m_options.silent)
        reply.reset();
    else if (reply && m_options.wrongReply && (answer.kind == CommandKind::Write || m_options.wrongReplyAll))
        reply = *m_options.wrongReply;
    // The noise is prepended before spoil, so spoil treats it as part of the reply.
    if (reply && m_options.noise)
        reply->prepend(kNoise);
    if (reply)
        spoil(*reply);

    m_log.event(QStringLiteral("command %1 (%2)%3").arg(m_count).arg(describe(command),
                                                        reply ? QString() : QStringLiteral(", no reply")));
    if (reply && m_options.dripMs > 0) {
        // The reply goes out one byte per queue item, with byte i due dripMs × i after the reply
        // wait, for example 0, 10 and 20 ms for three bytes at 10 ms.
        for (qsizetype i = 0; i < reply->size(); ++i)
            enqueue(reply->mid(i, 1), at + m_replyWait + std::chrono::milliseconds(qint64(m_options.dripMs) * i));
    } else if (reply) {
        enqueue(*reply, at + m_replyWait);
    }
    emit commandHandled(command, reply.value_or(QByteArray()));
    // A slot connected to the signal may have stopped the simulator.
    if (!isRunning())
        return;

    if (answer.kind == CommandKind::EndSession && m_options.modem) {
        // The controller hangs up its end of the call when the session ends.
        m_framer.reset();
        const QByteArray carrierLost = m_modem.dropCarrier();
        if (!carrierLost.isEmpty()) {
            m_log.event("session ended: the call is hung up");
            // The carrier-lost text is due at the command's time, but it is queued after the
            // reply, and pumpOutput starts each item no earlier than the end of the one before it.
            enqueue(carrierLost, at);
        }
    }
    // The hang-up goes after this command's reply, so the reply is still sent before the line
    // closes.
    if (m_options.hangupAfter >= 0 && m_count == m_options.hangupAfter)
        enqueueHangup(at + m_replyWait);
}

void Simulator::spoil(QByteArray &reply) const
{
    // Changes apply in order: the extra acknowledgement is appended before chopping, so cutReply 1
    // removes it again.
    if (m_options.extraAckAfter >= 0 && m_count == m_options.extraAckAfter)
        reply += kAcknowledge;
    if (m_options.cutReply > 0)
        reply.chop(m_options.cutReply);
    // The padding goes before the final character, for example "OK\r" with padReply 2 becomes
    // "OK00\r".
    if (m_options.padReply > 0 && !reply.isEmpty())
        reply.insert(reply.size() - 1, QByteArray(m_options.padReply, '0'));
    if (m_options.garbage && !reply.isEmpty())
        reply[0] = '\x7f';
}

void Simulator::enqueue(QByteArray bytes, Clock::time_point notBefore)
{
    if (!isRunning() || m_terminalClosed)
        return;  // nobody is there to read it
    // An item that would overflow the limit is dropped whole, never in part.
    if (m_outPending + bytes.size() > kOutputLimit) {
        m_log.event(QStringLiteral("%1 bytes of output dropped: the terminal does not read").arg(bytes.size()));
        return;
    }
    m_outPending += bytes.size();
    OutItem item;
    item.data = std::move(bytes);
    item.notBefore = notBefore;
    m_out.push_back(std::move(item));
    pumpOutput();
}

void Simulator::enqueueHangup(Clock::time_point notBefore)
{
    OutItem item;
    item.notBefore = notBefore;
    item.close = true;
    // This flag lets handleCommand and terminalGone know the close is already scheduled.
    m_hangupQueued = true;
    m_out.push_back(item);
    pumpOutput();
}

void Simulator::pumpOutput()
{
    if (!isRunning() || (m_writeNotifier && m_writeNotifier->isEnabled()))
        return;
    const auto now = Clock::now();
    while (!m_out.empty()) {
        OutItem &item = m_out.front();
        if (!item.started) {
            item.started = true;
            // Items run strictly one after another: each starts at its due time or when the
            // previous item has left the line, whichever is later.
            item.start = std::max(item.notBefore, m_outLineFree);
            if (item.close) {
                // The grace period gives the terminal time to read the last reply; any input that
                // arrives in the meantime closes the line at once in readable().
                item.start += std::chrono::milliseconds(m_options.hangupGraceMs);
                m_closeOnInput = true;
            }
        }
        // A paced character is on the terminal once its last bit has been sent.
        const auto firstDue = item.start + (item.close ? Clock::duration{} : m_charTime);
        if (now < firstDue) {
            m_outputWake->armAt(firstDue);
            return;
        }
        if (item.close) {
            closeLine(QStringLiteral("hang-up after %1 commands").arg(m_options.hangupAfter));
            return;
        }
        // This counts the characters whose full line time has passed, for example 5 ms after the
        // start at 9600 baud gives 4 characters.
        const qsizetype due = paced() ? std::min<qsizetype>(item.data.size(), (now - item.start) / m_charTime)
                                      : item.data.size();
        if (due > item.written) {
            const ssize_t n = ::write(m_master, item.data.constData() + item.written, size_t(due - item.written));
            if (n < 0 && errno != EAGAIN && errno != EINTR) {
                // The unwritten rest of the item is discarded.
                m_out.pop_front();  // the terminal is gone; its closing is noticed on the read side
                continue;
            }
            if (n > 0) {
                m_log.bytesOut(QByteArrayView(item.data).sliced(item.written, n));
                item.written += n;
                m_outPending -= n;
            }
            // A short write leaves the rest for the write notifier; pumpOutput returns early while
            // that notifier is enabled.
            if (item.written < due) {
                m_writeNotifier->setEnabled(true);  // the terminal's queue is full
                return;
            }
        }
        if (item.written < item.data.size()) {
            // Characters are released in small batches, never before their
            // time; the last one exactly on time. Fewer wake-ups keep both
            // ends on schedule on a busy machine.
            const auto next = item.start + lineTime(item.written + 1);
            const auto last = item.start + lineTime(item.data.size());
            // The wake time is the next character's time or 4 ms from now, whichever is later, but
            // never past the item's final character.
            m_outputWake->armAt(std::min(last, std::max(next, now + kOutputBatch)));
            return;
        }
        // Paced output keeps the line busy until the item's last character has gone out, so the
        // next item cannot start earlier.
        m_outLineFree = paced() ? item.start + lineTime(item.data.size()) : now;
        m_out.pop_front();
    }
}

void Simulator::terminalGone()
{
    m_log.event(m_modem.mode() == HayesModem::Mode::Command ? QStringLiteral("terminal closed")
                                                            : QStringLiteral("terminal closed: modem hangs up"));
    // The flag is read before clearQueues() resets it.
    const bool hangupPending = m_hangupQueued;
    m_terminalClosed = true;
    m_readNotifier->setEnabled(false);
    clearQueues();
    // A partial command or modem state left from the old terminal must not carry over to whoever
    // opens the device next.
    m_framer.reset();
    m_frameTimer->stop();
    m_dialTimer->stop();
    m_modem.reset();
    emit terminalClosed();
    if (hangupPending)
        closeLine(QStringLiteral("hang-up after %1 commands").arg(m_options.hangupAfter));
    else if (isRunning())
        m_terminalPoll->start();
}

void Simulator::checkTerminalBack()
{
    pollfd p{m_master, POLLIN, 0};
    // Zero timeout: while no one holds the terminal end, the master reports POLLHUP, so the poll
    // simply returns until it does not.
    if (::poll(&p, 1, 0) < 0 || (p.revents & POLLHUP))
        return;
    m_terminalPoll->stop();
    m_terminalClosed = false;
    m_log.event("terminal opened");
    m_readNotifier->setEnabled(true);
}

void Simulator::dialFinished()
{
    // With wrongReplyAll, the wrong reply also replaces the configured dial result.
    const QByteArray dialResult =
        m_options.wrongReplyAll && m_options.wrongReply ? *m_options.wrongReply : m_options.dialResult;
    const QByteArray result = m_modem.finishDial(dialResult);
    // When the modem returns nothing, nothing is logged or queued.
    if (result.isEmpty())
        return;
    m_log.event(QStringLiteral("dial result %1").arg(QString::fromLatin1(dialResult)));
    // Bytes framed before the connection must not join the first command sent after it.
    m_framer.reset();
    enqueue(result, Clock::now());
}

void Simulator::closeLine(const QString &why)
{
    m_log.event(QStringLiteral("line closed: %1").arg(why));
    // stop() runs before the signal, so a slot sees the simulator already stopped.
    stop();
    emit lineClosed();
}

void Simulator::saveState()
{
    if (m_options.stateFile.isEmpty())
        return;
    // Through a temporary file renamed over the old one: a crash mid-write
    // never leaves a half-written state behind.
    QSaveFile f(m_options.stateFile);
    // A failure to open or to commit falls through to the report below, and the old file is kept.
    if (f.open(QIODevice::WriteOnly)) {
        f.write(QJsonDocument(toJson(memory())).toJson(QJsonDocument::Indented));
        if (f.commit())
            return;
    }
    const QString error = QStringLiteral("cannot save %1: %2").arg(m_options.stateFile, f.errorString());
    m_log.event(error);
    emit stateSaveFailed(error);
}

}  // namespace sim
