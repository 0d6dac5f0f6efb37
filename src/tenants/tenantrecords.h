#pragma once
// The tenant records on the wire. A record is written from its list line:
//   "MW" + record number (from 0) + "+" + access code (6) + phone (32 for
//   records 0 and 1, 16 after), the digit 0 as ":" and "0" for an unused
//   position. It is read back with "MR" + record number + "+"; the reply is
//   the code and phone in that layout, with "A" for the digit 0, and a CR.
#include <QString>

#include <optional>

namespace tenants {

int phoneFieldWidth(int record);
// The whole reply to "MR": code, phone and the closing CR.
int tenantReplyLength(int record);

QString tenantWriteMessage(int record, const QString &listLine);
QString tenantReadRequest(int record);
// Why the list line cannot be written as record `record` unchanged, naming
// the tenant and the field: a name or unit past its columns (the code and
// phone would shift), a code not of digits, a phone with a character or more
// positions than its field. None when it goes out as it is.
std::optional<QString> recordWriteProblem(int record, const QString &listLine);
// Whether a reply to "MR" has the controller's form: its exact length, a CR
// last, the keypad's characters in the code and the dialler's in the phone.
bool tenantReplyUnderstood(int record, const QString &reply);

// The list line of a read-back record at `location`: the location, the code
// right-aligned in columns 36-41, the phone from column 44; name and unit
// blank. A short or empty reply reads as unused positions.
QString lineOfTenantReply(const QString &location, int record, const QString &reply);

} // namespace tenants
