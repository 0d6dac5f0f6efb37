/*
 * Builds FieldRule values and judges one key or one whole text against them; neither verdict
 * touches a widget, so the binder that calls them does everything the user sees.
 */
#include "ui/fieldrule.h"

namespace ui {

FieldRule FieldRule::onlyKeys(const QString &allowed, const QString &message)
{
    FieldRule rule;
    // The lambda captures `allowed` by value, so the rule outlives the caller's string; the text
    // and cursor position are not consulted.
    rule.allowsKey = [allowed](QChar key, const QString &, qsizetype) {
        return allowed.contains(key);
    };
    rule.keyMessage = message;
    return rule;
}

FieldRule &FieldRule::withLength(qsizetype max, const QString &message)
{
    maxLength = max;
    lengthMessage = message;
    return *this;
}

std::optional<QString> refusedKey(const FieldRule &rule, QChar key, const QString &text,
                                  qsizetype cursor)
{
    const bool enter = key == QLatin1Char('\r') || key == QLatin1Char('\n');
    const bool control = key.unicode() < 0x20 || key.unicode() == 0x7f;
    // Example: Tab (0x09) is a control key and passes unjudged, while '\r' is also below 0x20 but
    // goes on to allowsKey, so onlyKeys(kDigits) refuses it.
    if (key == QLatin1Char('\b') || (control && !enter) || !rule.allowsKey)
        return std::nullopt;
    if (rule.allowsKey(key, text, cursor))
        return std::nullopt;
    return rule.keyMessage;
}

LengthVerdict enforceLength(const FieldRule &rule, const QString &text)
{
    if (rule.maxLength <= 0)
        return {text, std::nullopt};
    const qsizetype length = rule.measure ? rule.measure(text) : text.size();
    if (length <= rule.maxLength)
        return {text, std::nullopt};
    return {text.left(rule.maxLength), rule.lengthMessage};
}

} // namespace ui
