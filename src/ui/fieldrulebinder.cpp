#include "ui/fieldrulebinder.h"
#include "ui/seam.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace ui {

namespace {

class FieldRuleFilter final : public QObject {
public:
    FieldRuleFilter(QLineEdit *box, FieldRule rule) : QObject(box), m_box(box), m_rule(std::move(rule))
    {
        box->installEventFilter(this);
        QObject::connect(box, &QLineEdit::textEdited, this, [this](const QString &text) {
            const LengthVerdict verdict = enforceLength(m_rule, text);
            if (!verdict.message)
                return;
            m_box->setText(verdict.text);
            notice(*verdict.message);
            m_box->setFocus();
        });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_box || event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        // Shortcuts (Ctrl+C, Ctrl+V, ...) carry control text; they are not typing.
        if (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier))
            return false;
        // A key may type more than one code unit (a surrogate pair, a composed
        // character): every one of them must pass.
        std::optional<QString> message;
        for (const QChar typed : key->text()) {
            message = refusedKey(m_rule, typed, m_box->text(), m_box->cursorPosition());
            if (message)
                break;
        }
        if (!message)
            return false;
        notice(*message);
        m_box->setFocus();
        return true;
    }

private:
    QLineEdit *m_box;
    FieldRule m_rule;
};

} // namespace

void bindFieldRule(QLineEdit *box, FieldRule rule)
{
    new FieldRuleFilter(box, std::move(rule));
}

} // namespace ui
