#pragma once
// The tenant list's rules, free of widgets: the boxes' key and length rules,
// how a selected row fills the boxes, Apply's checks and placeholders in their
// order, and the limit of 250 locations.
#include "tenants/tenantline.h"
#include "ui/fieldrule.h"

#include <QList>

#include <functional>
#include <optional>

namespace tenants {

// What an empty field is stored as, so a location keeps its row for good.
inline const QString kNoName = QStringLiteral("------------");
inline const QString kNoUnit = QStringLiteral("---");
inline const QString kNoPhone = QStringLiteral("--------");
inline const QString kNoCode = QStringLiteral("------");

// The controller holds this many tenant locations.
constexpr qint16 kMaxTenants = 250;

// Add Tenant's verdict: the memory-full message, or the next location number.
struct NewLocation {
    std::optional<QString> refusal;
    QString id;
};
NewLocation newLocation(qint16 recordCount);

// Whether the unit shown at load is the hint row's: a new building's list,
// which the user starts with Clear.
bool isHintUnit(const QString &unit);

ui::FieldRule nameRule();
ui::FieldRule unitRule();
ui::FieldRule accessCodeRule();

// The phone box. Only digits, "*", "#", "," and "C" count toward its length,
// so dashes can group a long number; the controller keeps 32 of them for
// locations 1 and 2 and 16 for the others.
bool phoneKeyAllowed(QChar key, const QString &text);
qsizetype countedPhoneDigits(const QString &phone);
qsizetype phoneDigitLimit(const QString &location);
QString phoneLengthMessage(qsizetype limit);
// The phone box's rules, to be bound together: the key rule, and one length
// rule per limit, each measuring only while `location` (read at every change)
// is one of its locations.
QList<ui::FieldRule> phoneRules(std::function<QString()> location);

// The boxes filled from a selected row: placeholders show as empty boxes. A
// removed tenant (the name placeholder) leaves only the location and the unit,
// and sends the focus to the name.
struct Selection {
    TenantFields boxes;
    bool focusName = false;
};
Selection selectionOf(const TenantFields &row);

enum class Box { Name, Unit, Phone, Code };

struct Refusal {
    QString message;
    Box focus = Box::Name;
    friend bool operator==(const Refusal &, const Refusal &) = default;
};

// Apply's checks before it writes, in order: a unit alone is a vacant unit;
// four empty boxes ask whether to delete the tenant ("Do you want to delete
// this tenant?", then "Delete Unit number?", answered by `ask`; No to the
// second keeps `currentUnit`, the unit of the row last selected); then name
// and unit are required, an empty phone or code gets its placeholder, and a
// code has 4 to 6 digits. Text that never met the key rules (pasted, or from
// an older table) must still be what they allow: a phone of the phone keys,
// "C" first only, and a code of digits. The boxes come back as they must be shown, trimmed
// up to the step that refused, so the screen writes them back either way.
struct ApplyCheck {
    TenantFields boxes;
    std::optional<Refusal> refusal;
};
ApplyCheck checkApply(TenantFields boxes, const std::function<bool(const QString &)> &ask,
                      const QString &currentUnit);

// Blanks off both ends.
QString trimBlanks(const QString &text);

} // namespace tenants
