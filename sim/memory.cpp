/*
 * Holds the controller's memory defaults, builds the read replies from it and converts it to and
 * from the JSON of the state file. newController gives the starting values that fromJson
 * overwrites field by field. The reply builders concatenate fields in wire order, pass keypad
 * fields through the read translation, and end each reply with a carriage return. Reader checks
 * each JSON value's type and exact width and keeps the failing message.
 */
#include "sim/memory.h"

#include <QJsonArray>

namespace sim {

int phoneWidth(int record)
{
    // Records 0 and 1 get 32 positions; every other record gets 16.
    return record < 2 ? 32 : 16;
}

Memory Memory::newController()
{
    Memory m;
    m.facilityCodes.fill(QByteArray("000"));
    m.relayTimes.fill(QByteArray("05"));
    m.relayCode = "72";
    m.maxCallTime = "40";
    m.pbxNumber = "000";
    m.securityCode = "502917";
    m.switches = "101";
    m.specialCodes.fill(QByteArray(kCodeWidth, '0'));
    m.tenants.reserve(kTenantRecords);
    for (int r = 0; r < kTenantRecords; ++r)
        m.tenants.push_back({QByteArray(kCodeWidth, '0'), QByteArray(phoneWidth(r), '0')});
    return m;
}

QByteArray keypadForRead(QByteArray wire)
{
    // The parameter is a copy, so replace changes only that copy. Example: "1:3" reads back as
    // "1A3".
    return wire.replace(':', 'A');
}

QByteArray securityCodeForRead(QByteArray wire)
{
    // Both ':' and '0' become 'A', so "502917" reads back as "5A2917".
    return wire.replace(':', 'A').replace('0', 'A');
}

QByteArray settingsBlock1Reply(const Memory &m)
{
    QByteArray r;
    for (const QByteArray &code : m.facilityCodes)
        r += code;
    return r + '\r';
}

QByteArray settingsBlock2Reply(const Memory &m)
{
    // Four relay times of 2, relay code 2, call time 2, PBX number 3, security code 6 and three
    // switches make 24 characters before the CR.
    QByteArray r;
    for (const QByteArray &t : m.relayTimes)
        r += t;
    r += keypadForRead(m.relayCode);
    r += m.maxCallTime;
    r += keypadForRead(m.pbxNumber);
    r += securityCodeForRead(m.securityCode);
    r += m.switches;
    return r + '\r';
}

QByteArray specialCodesReply(const Memory &m)
{
    QByteArray r;
    for (const QByteArray &code : m.specialCodes)
        r += keypadForRead(code);
    return r + '\r';
}

QByteArray tenantReply(const Memory &m, int record)
{
    // at() throws std::out_of_range for a record outside the vector.
    const TenantRecord &t = m.tenants.at(record);
    return keypadForRead(t.code) + keypadForRead(t.phone) + '\r';
}

namespace {

// Latin-1 maps every byte to one character and back, so whatever the wire
// carried survives the JSON file unchanged.
QString text(const QByteArray &b)
{
    return QString::fromLatin1(b);
}

template <std::size_t N>
QJsonArray texts(const std::array<QByteArray, N> &values)
{
    QJsonArray a;
    for (const QByteArray &v : values)
        a.append(text(v));
    return a;
}

class Reader {
public:
    explicit Reader(QString *error) : m_error(error) {}

    // An absent value leaves out untouched, so the default from newController stays. Width counts
    // characters, which equal bytes once every character fits in Latin-1.
    bool field(const QJsonValue &v, int width, QByteArray &out, const QString &name)
    {
        if (v.isUndefined())
            return true;
        const QString s = v.toString();
        if (!v.isString() || s.size() != width || !canLatin1(s))
            return fail(QStringLiteral("%1 must be a text of %2 characters").arg(name).arg(width));
        out = s.toLatin1();
        return true;
    }

    template <std::size_t N>
    bool list(const QJsonValue &v, int width, std::array<QByteArray, N> &out, const QString &name)
    {
        if (v.isUndefined())
            return true;
        const QJsonArray a = v.toArray();
        // The list must have exactly N entries. Each entry is checked as a field, and the first
        // bad one stops the check with its indexed name, such as "relayTimes[2]".
        if (!v.isArray() || a.size() != int(N))
            return fail(QStringLiteral("%1 must be a list of %2 texts").arg(name).arg(N));
        for (int i = 0; i < int(N); ++i)
            if (!field(a[i], width, out[i], QStringLiteral("%1[%2]").arg(name).arg(i)))
                return false;
        return true;
    }

    // Returns false so a caller can record the message and fail in one expression. The message is
    // stored only when a pointer was given.
    bool fail(const QString &message)
    {
        if (m_error)
            *m_error = message;
        return false;
    }

private:
    static bool canLatin1(const QString &s)
    {
        for (QChar c : s)
            if (c.unicode() > 0xff)
                return false;
        return true;
    }
    QString *m_error;
};

// The order matches the three characters of Memory::switches.
const char *const kSwitchNames[] = {"keyless", "ringThru", "emergencyDialing"};

}  // namespace

QJsonObject toJson(const Memory &m)
{
    QJsonObject switches;
    for (int i = 0; i < 3; ++i)
        switches[QLatin1String(kSwitchNames[i])] = text(m.switches.mid(i, 1));
    QJsonArray tenants;
    for (const TenantRecord &t : m.tenants)
        tenants.append(QJsonObject{{"code", text(t.code)}, {"phone", text(t.phone)}});
    return QJsonObject{
        {"facilityCodes", texts(m.facilityCodes)},
        {"relayTimes", texts(m.relayTimes)},
        {"relayCode", text(m.relayCode)},
        {"maxCallTime", text(m.maxCallTime)},
        {"pbxNumber", text(m.pbxNumber)},
        {"securityCode", text(m.securityCode)},
        {"switches", switches},
        {"specialCodes", texts(m.specialCodes)},
        {"tenants", tenants},
    };
}

std::optional<Memory> fromJson(const QJsonObject &json, QString *error)
{
    Memory m = Memory::newController();
    Reader r(error);
    // The && chain stops at the first bad field, so the error names only that one and later fields
    // are not read.
    bool ok = r.list(json["facilityCodes"], kFacilityCodeWidth, m.facilityCodes, "facilityCodes")
        && r.list(json["relayTimes"], 2, m.relayTimes, "relayTimes")
        && r.field(json["relayCode"], 2, m.relayCode, "relayCode")
        && r.field(json["maxCallTime"], 2, m.maxCallTime, "maxCallTime")
        && r.field(json["pbxNumber"], 3, m.pbxNumber, "pbxNumber")
        && r.field(json["securityCode"], kCodeWidth, m.securityCode, "securityCode")
        && r.list(json["specialCodes"], kCodeWidth, m.specialCodes, "specialCodes");
    if (!ok)
        return std::nullopt;

    const QJsonValue switches = json["switches"];
    if (!switches.isUndefined()) {
        if (!switches.isObject())
            return r.fail("switches must be an object"), std::nullopt;
        for (int i = 0; i < 3; ++i) {
            // Starts from the current character so an absent switch keeps it; field replaces it
            // only with a one-character text.
            QByteArray one = m.switches.mid(i, 1);
            if (!r.field(switches.toObject()[QLatin1String(kSwitchNames[i])], 1, one,
                         QStringLiteral("switches.%1").arg(QLatin1String(kSwitchNames[i]))))
                return std::nullopt;
            m.switches[i] = one[0];
        }
    }

    const QJsonValue tenants = json["tenants"];
    if (!tenants.isUndefined()) {
        const QJsonArray a = tenants.toArray();
        if (!tenants.isArray() || a.size() > kTenantRecords)
            return r.fail(QStringLiteral("tenants must be a list of at most %1 records").arg(kTenantRecords)),
                   std::nullopt;
        // Fewer than kTenantRecords entries are allowed, and records past the list keep their
        // zeros. Each phone is checked against its own record's width, which is 32 for records 0
        // and 1.
        for (int i = 0; i < a.size(); ++i) {
            const QJsonObject t = a[i].toObject();
            const QString name = QStringLiteral("tenants[%1]").arg(i);
            if (!r.field(t["code"], kCodeWidth, m.tenants[i].code, name + ".code")
                || !r.field(t["phone"], phoneWidth(i), m.tenants[i].phone, name + ".phone"))
                return std::nullopt;
        }
    }
    return m;
}

}  // namespace sim
