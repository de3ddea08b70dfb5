#pragma once
#include <QColor>
#include <QObject>
#include <QQuickPaintedItem>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "kit/progress.hpp"

namespace tovel::views::kit {

// A progress snapshot as the progress panel's `snapshot` property takes it.
QVariantMap snapshot_map(const WorkSnapshot& s);

// The kit's computed texts and colours for QML: Kit.withAlpha(c, f), Kit.panelTexts(t, s), ...
class KitHelpers : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Kit)
    QML_SINGLETON
public:
    using QObject::QObject;

    Q_INVOKABLE QColor withAlpha(const QColor& color, double factor) const;
    Q_INVOKABLE double barHeight(double percent) const;
    Q_INVOKABLE double barAlpha(double percent) const;
    // {title, count, fraction, item} of the progress panel for a snapshot map.
    Q_INVOKABLE QVariantMap panelTexts(const QString& title, const QVariantMap& snapshot) const;
};

// A named icon of the kit's own set, drawn in one colour.
class IconItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(KitIcon)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
public:
    explicit IconItem(QQuickItem* parent = nullptr);
    QString name() const { return name_; }
    void setName(const QString& name);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    void paint(QPainter* painter) override;

    // The SVG text of an icon ("rotate-cw", or "icons/rotate-cw.svg"); empty when unknown.
    static QByteArray svg(const QString& name, const QColor& color);

signals:
    void nameChanged();
    void colorChanged();

private:
    QString name_;
    QColor color_{0xB9, 0xBD, 0xC7};
};

// The sparkline: a tinted area under a line through the values.
class SparklineItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(Sparkline)
    Q_PROPERTY(QList<qreal> values READ values WRITE setValues NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(qreal maximum READ maximum WRITE setMaximum NOTIFY changed)
public:
    explicit SparklineItem(QQuickItem* parent = nullptr);
    QList<qreal> values() const { return values_; }
    void setValues(const QList<qreal>& v);
    QColor color() const { return color_; }
    void setColor(const QColor& c);
    qreal maximum() const { return maximum_; }
    void setMaximum(qreal m);
    void paint(QPainter* painter) override;

signals:
    void changed();

private:
    QList<qreal> values_;
    QColor color_{0x6F, 0xA8, 0xFF};
    qreal maximum_ = 100;
};

// The ring's track and value arc.
class RingArcItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(RingArc)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(qreal fraction READ fraction WRITE setFraction NOTIFY changed)
public:
    explicit RingArcItem(QQuickItem* parent = nullptr);
    QColor color() const { return color_; }
    void setColor(const QColor& c);
    qreal fraction() const { return fraction_; }
    void setFraction(qreal f);
    void paint(QPainter* painter) override;

signals:
    void changed();

private:
    QColor color_{0x6F, 0xA8, 0xFF};
    qreal fraction_ = 0;
};

}  // namespace tovel::views::kit
