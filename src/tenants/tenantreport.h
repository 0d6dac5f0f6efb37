#pragma once
// The tenant list report: the list's lines under a heading, as a file and as a
// printout. The two headings differ by one blank before "PHONE NUMBER".
#include "reports/report.h"

namespace tenants {

QString tenantReportFileHeading();
QString tenantReportPrintHeading();

// `headerWord` is "Tenant List: Database" or "Tenant List: Tarvix";
// `proposedSource` follows the building name in the name Save As proposes.
reports::Report tenantReport(const QString &building, const QString &headerWord, const QString &proposedSource,
                             const QStringList &listLines, const QDate &date);

// The list's report as the screens save it: "Tenant List: Database" when the
// lines come from the database, "Tenant List: Tarvix" when read from the controller.
reports::Report tenantListReport(const QString &building, bool fromDatabase, const QStringList &listLines,
                                 const QDate &date);

} // namespace tenants
