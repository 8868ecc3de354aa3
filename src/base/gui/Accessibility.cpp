/*
 * Makes windows usable by screen reader and keyboard: inputs take their accessible names from the
 * labels tied to them, and Enter and Escape are bound to buttons through shortcuts owned by the
 * window.
 */
#include "base/gui/Accessibility.h"

#include <QAbstractButton>
#include <QFormLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>

namespace kestro::gui {

namespace {
// The label's text as it is read: without the accelerator marks ("&&" stays one "&").
QString spokenText(const QLabel& label)
{
    QString text = label.text();
    // The doubled mark is parked on a control character while single marks go: "Save && &Close"
    // becomes "Save & Close".
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text.trimmed();
}

void pressOn(QWidget* window, const QKeySequence& keys, QAbstractButton* button)
{
    auto* shortcut = new QShortcut(keys, window);
    // Works while the focus is in the window or a widget inside it, so sibling windows can bind
    // the same keys. Binding a key twice on one window makes it ambiguous, and activated is then
    // not emitted.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(shortcut, &QShortcut::activated, button,
                     [target = QPointer<QAbstractButton>(button)] {
                         // Tested at each press, since the button's state may change after
                         // binding; click() alone would also press a hidden button.
                         if (target && target->isVisible() && target->isEnabled())
                             target->click();
                     });
}
} // namespace

void nameInputsByLabels(QWidget* window)
{
    if (!window)
        return;
    // A form row's label names its field: it becomes the field's buddy, so that its accelerator
    // (if any) reaches the field too.
    const QList<QFormLayout*> forms = window->findChildren<QFormLayout*>();
    for (QFormLayout* form : forms) {
        for (int row = 0; row < form->rowCount(); ++row) {
            QLayoutItem* field = form->itemAt(row, QFormLayout::FieldRole);
            auto* label = qobject_cast<QLabel*>(form->labelForField(field ? field->widget() : nullptr));
            if (label && !label->buddy() && field->widget())
                label->setBuddy(field->widget());
        }
    }
    // Comes after the form rows, so buddies set there are named too. When two labels share an
    // input, the first one found with a text names it.
    const QList<QLabel*> labels = window->findChildren<QLabel*>();
    for (QLabel* label : labels) {
        QWidget* input = label->buddy();
        if (input && input->accessibleName().isEmpty())
            input->setAccessibleName(spokenText(*label));
    }
}

void bindEnterAndEscape(QWidget* window, QAbstractButton* defaultButton,
                        QAbstractButton* cancelButton)
{
    if (defaultButton) {
        if (auto* push = qobject_cast<QPushButton*>(defaultButton))
            push->setDefault(true);
        // Return is the main keyboard's key and Enter the keypad's; Qt gives them separate codes.
        pressOn(window, QKeySequence(Qt::Key_Return), defaultButton);
        pressOn(window, QKeySequence(Qt::Key_Enter), defaultButton);
    }
    if (cancelButton)
        pressOn(window, QKeySequence(Qt::Key_Escape), cancelButton);
}

} // namespace kestro::gui
