#include "base/gui/WindowMemory.h"

#include "base/ApplicationState.h"
#include "base/gui/WindowFit.h"

#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>

namespace kestro::gui {

namespace {

QString& overriddenPath()
{
    static QString path;
    return path;
}

// The group of one window of the operator logged in now.
QString groupOf(const QString& key)
{
    QString user = appState().userId.trimmed().toLower();
    if (user.isEmpty())
        user = QStringLiteral("-");
    // A user id may hold characters that QSettings reads as a path.
    user.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    return user + QLatin1Char('/') + key;
}

// The widget whose geometry counts: the MDI frame of a child window, else the window itself.
QWidget* movingWindow(QWidget* window)
{
    auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget());
    return frame && frame->widget() == window ? frame : window;
}

class LayoutKeeper final : public QObject {
public:
    LayoutKeeper(QWidget* window, QString key, const QList<QHeaderView*>& headers)
        : QObject(window), m_window(window), m_moving(movingWindow(window)), m_key(std::move(key))
    {
        for (QHeaderView* header : headers) {
            m_headers.append(header);
            // Widths the operator dragged are his; widths the window gives its columns follow
            // the window and are not kept.
            connect(header, &QHeaderView::sectionResized, this, [this] {
                if (QGuiApplication::mouseButtons() & Qt::LeftButton)
                    m_columnsByHand = true;
            });
        }
        m_moving->installEventFilter(this);
    }

    void restore()
    {
        QSettings store(windowMemoryPath(), QSettings::IniFormat);
        store.beginGroup(groupOf(m_key));
        const QRect geometry = store.value(QStringLiteral("geometry")).toRect();
        const bool maximized = store.value(QStringLiteral("maximized")).toBool();
        const QStringList widths = store.value(QStringLiteral("columns")).toStringList();
        store.endGroup();
        if (!widths.isEmpty()) {
            restoreColumns(widths);
            m_columnsByHand = true;
        }
        if (!geometry.isValid() || geometry.isEmpty())
            return;
        if (auto* frame = qobject_cast<QMdiSubWindow*>(m_moving.data())) {
            frame->setGeometry(geometry);
            fitChildInArea(frame);
            frame->setProperty("kestroRememberedGeometry", true);
            markContentFitted(m_window);
            if (maximized)
                frame->showMaximized();
        } else {
            m_moving->resize(geometry.size());
            m_moving->move(geometry.topLeft());
            m_moving->setProperty("kestroRememberedGeometry", true);
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_moving && event->type() == QEvent::Hide && m_moving->isVisible() == false)
            save();
        return QObject::eventFilter(watched, event);
    }

private:
    void restoreColumns(const QStringList& widths)
    {
        for (int h = 0; h < m_headers.size() && h < widths.size(); ++h) {
            QHeaderView* header = m_headers.at(h);
            if (!header)
                continue;
            const QStringList sizes = widths.at(h).split(QLatin1Char(','), Qt::SkipEmptyParts);
            for (int section = 0; section < sizes.size() && section < header->count(); ++section) {
                bool ok = false;
                const int width = sizes.at(section).toInt(&ok);
                if (ok && width > 0 && width < 10000 && !header->isSectionHidden(section))
                    header->resizeSection(section, width);
            }
        }
    }

    void save()
    {
        if (!m_moving)
            return;
        QSettings store(windowMemoryPath(), QSettings::IniFormat);
        store.beginGroup(groupOf(m_key));
        const bool maximized = m_moving->isMaximized();
        store.setValue(QStringLiteral("maximized"), maximized);
        if (!maximized && !m_moving->isMinimized()) {
            // A top-level window's position is that of its frame, as move() takes it.
            const QRect geometry =
                m_moving->isWindow() ? QRect(m_moving->frameGeometry().topLeft(), m_moving->size())
                                     : m_moving->geometry();
            store.setValue(QStringLiteral("geometry"), geometry);
        }
        QStringList widths;
        for (const QPointer<QHeaderView>& header : std::as_const(m_headers)) {
            QStringList sizes;
            for (int section = 0; header && section < header->count(); ++section)
                sizes << QString::number(header->sectionSize(section));
            widths << sizes.join(QLatin1Char(','));
        }
        if (m_columnsByHand && !widths.isEmpty())
            store.setValue(QStringLiteral("columns"), widths);
        store.endGroup();
    }

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_moving;
    QString m_key;
    QList<QPointer<QHeaderView>> m_headers;
    bool m_columnsByHand = false;
};

} // namespace

void rememberLayout(QWidget* window, const QString& key, const QList<QHeaderView*>& headers)
{
    if (!window)
        return;
    auto* keeper = new LayoutKeeper(window, key, headers);
    // A child window is restored once the command that opened it has filled it, so that
    // content filled in does not grow it back over the operator's size; a window of its own is
    // restored before it is shown.
    if (qobject_cast<QMdiSubWindow*>(window->parentWidget()))
        QMetaObject::invokeMethod(keeper, [keeper] { keeper->restore(); }, Qt::QueuedConnection);
    else
        keeper->restore();
}

QString windowMemoryPath()
{
    if (!overriddenPath().isEmpty())
        return overriddenPath();
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QDir().mkpath(folder);
    return QDir(folder).filePath(QStringLiteral("windows.ini"));
}

void setWindowMemoryPath(const QString& path)
{
    overriddenPath() = path;
}

} // namespace kestro::gui
