/*
 * Turns the command line into an Options value or an error message. parseArguments declares every
 * flag on a QCommandLineParser and copies the values into Options. It checks numbers against their
 * minimums, rejects flags that need another flag, and returns at the first problem found. unescape
 * turns the escapes in the --wrong-reply text into bytes.
 */
#include "sim/options.h"

#include <QCommandLineParser>

namespace sim {

QByteArray unescape(const QString &text)
{
    auto isHex = [](char c) { return QByteArrayView("0123456789abcdefABCDEF").contains(c); };
    // Each character becomes one byte through Latin-1.
    const QByteArray in = text.toLatin1();
    QByteArray out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (in[i] != '\\' || i + 1 == in.size()) {
            out += in[i];
            continue;
        }
        // Example: the flag text OK followed by backslash and r ends in a real carriage return.
        const char c = in[++i];
        if (c == 'r')
            out += '\r';
        else if (c == 'n')
            out += '\n';
        else if (c == 'x' && i + 2 < in.size() && isHex(in[i + 1]) && isHex(in[i + 2])) {
            // Example: "\x7f" becomes the single byte 0x7f, and i skips the two hex digits.
            // Without two hex digits the x is kept literally, so "\xZ1" gives "xZ1". Any other
            // escaped character, such as a second backslash, stands for itself.
            out += QByteArray::fromHex(in.mid(i + 1, 2));
            i += 2;
        } else
            out += c;
    }
    return out;
}

ParsedArguments parseArguments(const QStringList &args)
{
    ParsedArguments result;
    Options &o = result.options;
    QCommandLineParser p;
    p.setApplicationDescription(
        "Answers like a controller (and with --modem like a modem in front of it) on a "
        "pseudo-terminal. The first line on standard output is the device path, or with --tcp "
        "the address to connect to.");
    const QCommandLineOption help({"h", "help"}, "Show this help.");
    const QCommandLineOption version("version", "Show the version.");
    const QCommandLineOption modem("modem", "A Hayes modem answers first; the controller is reached by dialing.");
    const QCommandLineOption dialDelay("dial-delay", "Time from the dial command to its result.", "MS", "1000");
    const QCommandLineOption dialResult("dial-result", "The dial's result instead of CONNECT 9600: "
                                        "BUSY, NO CARRIER, NO ANSWER or NO DIALTONE.", "CODE");
    const QCommandLineOption baud("baud", "Every character takes its line time (10 bits) in both directions.", "N");
    const QCommandLineOption latency("latency", "The controller's think time before each reply.", "MS");
    const QCommandLineOption silent("silent", "The controller never answers.");
    const QCommandLineOption replyDelay("reply-delay", "A further delay before each reply.", "MS");
    const QCommandLineOption wrongReply("wrong-reply", "Answer every write with TEXT (\\r, \\n, \\xHH allowed).", "TEXT");
    const QCommandLineOption wrongReplyAll("wrong-reply-all", "With --wrong-reply: reads, the handshake and a "
                                           "modem's dial are answered with TEXT too.");
    const QCommandLineOption failAfter("fail-after", "The command after the first N gets no answer.", "N");
    const QCommandLineOption hangupAfter("hangup-after", "Close the line after N commands.", "N");
    const QCommandLineOption noise("noise", "Send stray characters before each reply.");
    const QCommandLineOption state("state", "Load the memory from FILE and save it after every write.", "FILE");
    const QCommandLineOption log("log", "Write every byte in and out, with time stamps, to FILE.", "FILE");
    const QCommandLineOption link("link", "Make PATH a symbolic link to the device while serving.", "PATH");
    const QCommandLineOption frameTimeout("frame-timeout", "Drop a partial command after MS of silence (0: never).",
                                          "MS", "500");
    const QCommandLineOption tcp("tcp", "Also serve as a device server on 127.0.0.1 port PORT (0: any free port).",
                                 "PORT");
    const QCommandLineOption rfc2217("rfc2217", "With --tcp: speak RFC 2217 (Telnet COM port control), not raw TCP.");
    const QCommandLineOption extraAck("extra-ack-after", "Command N's reply is followed by one more \"OK\" CR, "
                                      "and command N+1 is lost on the line.", "N");
    const QCommandLineOption cut("cut-reply", "Every reply loses its last K characters.", "K");
    const QCommandLineOption pad("pad-reply", "K characters \"0\" go before every reply's last one.", "K");
    const QCommandLineOption garbage("garbage", "Every reply's first character is DEL (0x7f).");
    const QCommandLineOption endless("endless", "The first command is answered by \"7\" without end.");
    const QCommandLineOption drip("drip", "Replies go out one character every MS.", "MS");
    const QCommandLineOption vanish("vanish-after", "The line is gone, with no reply, at the command after N.", "N");
    const QCommandLineOption openSub("open-subnegotiation", "With --tcp: a Telnet subnegotiation that never ends "
                                     "greets every connection.");
    const QCommandLineOption flood("negotiation-flood", "With --tcp: Telnet WILL and DO offers without end greet "
                                   "every connection.");
    p.addOptions({help, version, modem, dialDelay, dialResult, baud, latency, silent, replyDelay, wrongReply,
                  wrongReplyAll, failAfter, hangupAfter, noise, state, log, link, frameTimeout, tcp, rfc2217,
                  extraAck, cut, pad, garbage, endless, drip, vanish, openSub, flood});
    // Taken before parsing, so the help text exists even when parsing fails.
    result.helpText = p.helpText();

    // parse treats args[0] as the program name. An unknown flag or a missing value ends here with
    // the parser's own message.
    if (!p.parse(args)) {
        result.error = p.errorText();
        return result;
    }
    if (!p.positionalArguments().isEmpty()) {
        result.error = QStringLiteral("unexpected argument: %1").arg(p.positionalArguments().first());
        return result;
    }
    result.help = p.isSet(help);
    if (p.isSet(version))
        result.versionText = QStringLiteral("tarvix-sim (Tarvix Remote Programmer) " TARVIX_VERSION "\n");

    // When a flag is absent and has no default, its field keeps its Options value, often -1 for
    // never. dial-delay and frame-timeout have defaults, so their fields always get a parsed
    // value. Otherwise the value must be a whole number of at least minimum. For example, "--baud
    // 0" fails with "--baud needs a whole number of at least 1, not "0"".
    auto number = [&](const QCommandLineOption &option, int &out, int minimum) {
        if (!p.isSet(option) && option.defaultValues().isEmpty())
            return true;
        bool ok = false;
        const int v = p.value(option).toInt(&ok);
        if (!ok || v < minimum) {
            result.error = QStringLiteral("--%1 needs a whole number of at least %2, not \"%3\"")
                               .arg(option.names().first()).arg(minimum).arg(p.value(option));
            return false;
        }
        out = v;
        return true;
    };
    // The || chain stops at the first bad number, whose message is already in result.error.
    if (!number(dialDelay, o.dialDelayMs, 0) || !number(baud, o.baud, 1) || !number(latency, o.latencyMs, 0)
        || !number(replyDelay, o.replyDelayMs, 0) || !number(failAfter, o.failAfter, 0)
        || !number(hangupAfter, o.hangupAfter, 0) || !number(frameTimeout, o.frameTimeoutMs, 0)
        || !number(tcp, o.tcpPort, 0) || !number(extraAck, o.extraAckAfter, 1) || !number(cut, o.cutReply, 1)
        || !number(pad, o.padReply, 1) || !number(drip, o.dripMs, 1) || !number(vanish, o.vanishAfter, 0))
        return result;
    o.garbage = p.isSet(garbage);
    o.endless = p.isSet(endless);
    o.openSubnegotiation = p.isSet(openSub);
    o.negotiationFlood = p.isSet(flood);
    // Checked after the numbers so tcpPort is known; -1 means --tcp was not given.
    if ((o.openSubnegotiation || o.negotiationFlood) && o.tcpPort < 0) {
        result.error = QStringLiteral("--open-subnegotiation and --negotiation-flood need --tcp PORT");
        return result;
    }
    // The number check only bounds the value from below, so the port's upper limit is checked
    // here.
    if (o.tcpPort > 65535) {
        result.error = QStringLiteral("--tcp needs a port from 0 to 65535, not \"%1\"").arg(o.tcpPort);
        return result;
    }
    o.rfc2217 = p.isSet(rfc2217);
    if (o.rfc2217 && o.tcpPort < 0) {
        result.error = QStringLiteral("--rfc2217 needs --tcp PORT");
        return result;
    }

    if (p.isSet(dialResult)) {
        // Compared in upper case, so "busy" is accepted as BUSY, and "CONNECT 9600" is accepted as
        // well.
        const QString code = p.value(dialResult).toUpper();
        static const QStringList known{"CONNECT 9600", "BUSY", "NO CARRIER", "NO ANSWER", "NO DIALTONE"};
        if (!known.contains(code)) {
            result.error = QStringLiteral("--dial-result must be one of BUSY, NO CARRIER, NO ANSWER, NO DIALTONE");
            return result;
        }
        o.dialResult = code.toLatin1();
    }
    o.modem = p.isSet(modem);
    o.silent = p.isSet(silent);
    o.noise = p.isSet(noise);
    if (p.isSet(wrongReply))
        o.wrongReply = unescape(p.value(wrongReply));
    o.wrongReplyAll = p.isSet(wrongReplyAll);
    // An empty --wrong-reply text still counts as given, since only whether the optional holds a
    // value is checked.
    if (o.wrongReplyAll && !o.wrongReply) {
        result.error = QStringLiteral("--wrong-reply-all needs --wrong-reply TEXT");
        return result;
    }
    // value() gives an empty string for an unset flag, which leaves these paths empty.
    o.stateFile = p.value(state);
    o.logFile = p.value(log);
    o.linkPath = p.value(link);
    return result;
}

}  // namespace sim
