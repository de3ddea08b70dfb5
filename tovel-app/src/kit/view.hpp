#pragma once
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <string_view>

#include "tovel/files.hpp"

namespace tovel::views {

// UTF-8 text for QML.
inline QString to_qstring(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// Base of every view object: state lives here, QML binds to it. Properties of a view declare
// `NOTIFY changed`, so notify() redraws whatever shows the view.
class View : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    // What the view's last reading could not read, said where its rows would be: one line, and
    // every place in the detail. Empty when all was read.
    Q_PROPERTY(QString unread READ unread NOTIFY changed)
    Q_PROPERTY(QString unreadDetail READ unread_detail NOTIFY changed)
public:
    explicit View(QObject* parent = nullptr) : QObject(parent) {
        // A property follows the work and the view's state alike, through its one signal.
        connect(this, &View::changed, this, &View::workChanged);
    }
    void notify() { emit changed(); }

    QString unread() const { return unread_; }
    QString unread_detail() const { return unread_detail_; }
    // Replaces what the last reading could not read (see kit::unread_line); the caller redraws.
    void set_unread(const files::Unreads& unread);
    // What an empty list says: that there is nothing, only when everything could be read.
    QString noneFound(const QString& none) const;

signals:
    void changed();
    // The work under way moved on: a tick of a job below the view, however deep, or any redraw
    // of the view. A property that follows running work (a progress record) declares
    // `NOTIFY workChanged`, so the ticks redraw it alone.
    void workChanged();

private:
    QString unread_;
    QString unread_detail_;
};

}  // namespace tovel::views
