#pragma once
// A comparison of one data set as the database holds it with what was read
// from the controller: every compared field side by side, each difference
// marked, and the locations that exist on one side only. Each data set's
// core builds one; the Compare window, its report and `tarvix-cli compare`
// show it.
#include "reports/report.h"

namespace reports {

struct ComparedField {
    enum class Kind {
        Field,            // a value held on both sides
        OnlyInDatabase,   // a location the controller does not have
        OnlyInController, // a location the database does not have
    };
    QString location; // "12", "Entry Point 1", or empty for a value of the whole data set
    QString field;    // "code", "relay time", "Master entry code"
    QString database;
    QString controller;
    bool differs = false;
    Kind kind = Kind::Field;
    friend bool operator==(const ComparedField &, const ComparedField &) = default;
};

// What a location on one side only shows on the side that lacks it.
inline const QString kAbsent = QStringLiteral("(absent)");
inline const QString kPresent = QStringLiteral("(present)");
// What an empty value shows, so an empty side is seen rather than guessed.
inline const QString kEmpty = QStringLiteral("(empty)");
// The sign of a differing field, beside its colour on screen.
inline const QString kDiffers = QStringLiteral("\u2260");

struct Comparison {
    QString building;
    QString dataSet; // "Settings", "Special Codes", "Tenant List"
    QList<ComparedField> fields;
    int differences() const;
    QList<ComparedField> differing() const;
};

// Where a value of the whole controller sits, in the Location column.
inline const QString kAllEntryPoints = QStringLiteral("All Entry Points");
// The field's location as shown: kAllEntryPoints for a value of the whole controller.
QString shownLocation(const ComparedField &field);

// The file name a comparison's report proposes: one per data set.
QString comparisonFileName(const Comparison &comparison);

// A value as the comparison shows it: kEmpty for an empty one.
QString shown(const QString &value);

// "2 differences", "1 difference" or "No differences".
QString differenceCount(int count);

// One difference on one line: "location field: database → controller".
QString differenceLine(const ComparedField &field);
QStringList differenceLines(const Comparison &comparison);

// The comparison as a file and a printout: every field, each difference marked.
Report comparisonReport(const Comparison &comparison, const QDate &date);

} // namespace reports
