/*
 * Gives assistive technology a description of widgets that Qt's own does not fit, through one
 * accessibility factory installed once per process. Qt asks the factory about each widget. Radio
 * buttons that are not auto-exclusive get TRadioAccessible, and widgets carrying the role property
 * set by SetAccessibleRole get a plain QAccessibleWidget with that role. For every other widget
 * the factory returns nullptr, and Qt handles it itself.
 */
#include "ui/qt/QtAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QRadioButton>
#include <QVariant>

namespace {

constexpr char kRoleProperty[] = "nejiAccessibleRole";

class TRadioAccessible : public QAccessibleWidget {
public:
    explicit TRadioAccessible(QRadioButton* button) : QAccessibleWidget(button, QAccessible::RadioButton) {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        // The checked state is read from the button at each query.
        s.checked = Button()->isChecked();
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        // Without an accessible name set, the button's caption names it.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return Button()->text();
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override
    {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& name) override
    {
        // A click, as with the mouse: the control decides what it changes.
        if (name == pressAction() || name == toggleAction())
            Button()->click();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    QRadioButton* Button() const { return static_cast<QRadioButton*>(widget()); }
};

QAccessibleInterface* Factory(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType()) return nullptr;
    if (className == QLatin1String("QRadioButton")) {
        auto* button = qobject_cast<QRadioButton*>(object);
        // Auto-exclusive radio buttons fall through, either to the role property or to Qt.
        if (button && !button->autoExclusive()) return new TRadioAccessible(button);
    }
    // Asked first for the object's own class: a role given to the widget wins over its class's.
    if (const QVariant role = object->property(kRoleProperty); role.isValid())
        return new QAccessibleWidget(static_cast<QWidget*>(object), static_cast<QAccessible::Role>(role.toInt()));
    return nullptr;
}

}  // namespace

void InstallAccessibleFactory()
{
    // The function-local static runs the installation once, however often this is called.
    static const bool installed = [] {
        QAccessible::installFactory(&Factory);
        return true;
    }();
    (void)installed;
}

void SetAccessibleRole(QWidget* widget, QAccessible::Role role)
{
    InstallAccessibleFactory();
    // The role is stored as an int in a QVariant, and the factory casts it back.
    widget->setProperty(kRoleProperty, static_cast<int>(role));
}
