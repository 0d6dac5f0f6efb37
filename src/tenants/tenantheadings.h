#pragma once
// Both tenant screens set their column headings over the list's columns.
class QBoxLayout;
class QLabel;
class QListWidget;

namespace tenants {

struct TenantHeadings {
    QLabel *id, *name, *unit, *code, *phone;
};

void alignTenantHeadings(const QListWidget *list, QBoxLayout *row, const TenantHeadings &headings);

} // namespace tenants
