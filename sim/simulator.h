#pragma once
// The controller simulator on a pseudo-terminal: the line (with the optional
// modem and pacing), the controller behind it, and the fault flags. It lives
// on the thread that creates it and is driven by that thread's event loop, so
// a test can start one in-process, talk to its device with a serial port and
// look at its memory afterwards:
//
//   sim::Simulator s({.latencyMs = 0});
//   const QString device = s.start();      // e.g. /dev/pts/7
//   ... open device, write "SW1" + 48 characters, read "OK\r" ...
//   QCOMPARE(s.memory().facilityCodes[0], "123");
//
// Nothing blocks: input is read when the descriptor is readable, delays and
// line pacing run on timers, and the input and output queues are bounded.
#include "sim/controller.h"
#include "sim/framer.h"
#include "sim/modem.h"
#include "sim/options.h"
#include "sim/waketimer.h"
#include "sim/wirelog.h"

#include <QList>
#include <QObject>

#include <deque>

class QSocketNotifier;
class QTimer;

namespace sim {

class Simulator : public QObject {
    Q_OBJECT
public:
    explicit Simulator(Options options = {}, QObject *parent = nullptr);
    ~Simulator() override;

    // Opens the pseudo-terminal and serves it; returns the device path of its
    // terminal end, or an empty text with *error set (unreadable state file,
    // log not writable, no pseudo-terminal).
    QString start(QString *error = nullptr);
    // Closes the line at once; pending replies are dropped.
    void stop();
    bool isRunning() const { return m_master >= 0; }
    QString devicePath() const { return m_path; }

    const Options &options() const { return m_options; }
    Memory &memory() { return m_controller.memory(); }
    const Memory &memory() const { return m_controller.memory(); }
    const HayesModem &modem() const { return m_modem; }
    // Every command the controller received, in order (the latest kMaxHistory).
    QList<QByteArray> commands() const { return m_commands; }
    qint64 droppedBytes() const { return m_framer.droppedBytes(); }

    static constexpr int kMaxHistory = 4096;
    static constexpr qsizetype kInputLimit = 4096;    // bytes per read, and how far input may run ahead of the paced line
    static constexpr qsizetype kOutputLimit = 65536;  // replies and echo waiting for a slow reader

signals:
    void commandReceived(const QByteArray &command);
    // After each command: the reply queued for it, empty when it gets none.
    void commandHandled(const QByteArray &command, const QByteArray &reply);
    // The terminal end was closed by its last user (with --modem: a hang-up).
    void terminalClosed();
    // The simulator closed the line itself (--hangup-after).
    void lineClosed();
    void stateSaveFailed(const QString &error);
    // A partial command was dropped after --frame-timeout of silence.
    void partialDropped(int bytes);

private:
    struct OutItem {
        QByteArray data;
        Clock::time_point notBefore;
        bool close = false;  // a hang-up, after everything before it has been sent
        bool started = false;
        Clock::time_point start;
        qsizetype written = 0;
    };

    bool paced() const { return m_charTime.count() > 0; }
    Clock::duration lineTime(qsizetype characters) const { return m_charTime * Clock::rep(characters); }
    void readable();
    void resumeReading();
    void deliver(QByteArrayView bytes, Clock::time_point at);
    void feedController(QByteArrayView bytes, Clock::time_point at);
    void handleCommand(const QByteArray &command, Clock::time_point at);
    void logDropped();
    // The hostile faults that change a reply's characters.
    void spoil(QByteArray &reply) const;
    void enqueue(QByteArray bytes, Clock::time_point notBefore);
    void enqueueHangup(Clock::time_point notBefore);
    void pumpOutput();
    void terminalGone();
    void checkTerminalBack();
    void dialFinished();
    void closeLine(const QString &why);
    void saveState();
    void clearQueues();

    Options m_options;
    Controller m_controller;
    CommandFramer m_framer;
    HayesModem m_modem;
    WireLog m_log;
    Clock::duration m_charTime{};
    Clock::duration m_replyWait{};

    int m_master = -1;
    QString m_path;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    WakeTimer *m_inputWake = nullptr;
    WakeTimer *m_outputWake = nullptr;
    QTimer *m_terminalPoll = nullptr;
    QTimer *m_dialTimer = nullptr;
    QTimer *m_frameTimer = nullptr;
    QTimer *m_endless = nullptr;

    Clock::time_point m_inLineFree{};
    std::deque<OutItem> m_out;
    qsizetype m_outPending = 0;
    Clock::time_point m_outLineFree{};

    int m_count = 0;
    qint64 m_droppedLogged = 0;
    QList<QByteArray> m_commands;
    bool m_terminalClosed = false;
    bool m_closeOnInput = false;
    bool m_hangupQueued = false;
};

}  // namespace sim
