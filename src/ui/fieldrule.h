#pragma once
// A text box's field rules as data: the key rule (which typed characters may
// enter, and the message when one may not) and the length rule (the longest
// text, how it is measured, the message when it is exceeded). Every box of
// every screen is configured with one of these; FieldRuleBinder applies it.
#include <QString>

#include <functional>
#include <optional>

namespace ui {

struct FieldRule {
    // Null takes any key. `cursor` is where the key would land in `text`.
    std::function<bool(QChar key, const QString &text, qsizetype cursor)> allowsKey;
    QString keyMessage;

    qsizetype maxLength = 0; // 0: no length rule
    // Null measures the plain length; some boxes count only some characters.
    std::function<qsizetype(const QString &)> measure;
    QString lengthMessage;

    // A key rule that takes exactly the characters of `allowed`.
    static FieldRule onlyKeys(const QString &allowed, const QString &message);
    FieldRule &withLength(qsizetype max, const QString &message);
};

inline const QString kDigits = QStringLiteral("0123456789");

// The key rule's verdict on one typed key: the message when it is refused.
// Backspace and the editing control keys always pass; Enter is judged like a
// character, so a digits-only box refuses it.
std::optional<QString> refusedKey(const FieldRule &rule, QChar key, const QString &text,
                                  qsizetype cursor);

// The length rule on the text after a change: the text to keep (the first
// maxLength characters) and the message, when the text is too long.
struct LengthVerdict {
    QString text;
    std::optional<QString> message;
};
LengthVerdict enforceLength(const FieldRule &rule, const QString &text);

} // namespace ui
