// SPDX-License-Identifier: MIT
#include "app/frm_system/picture_icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>
#include <functional>

namespace tansaku {
namespace {

using Drawing = std::function<void(QPainter&, const QRectF&)>;

// Draws the picture afresh for each size, so it stays sharp on a high-dpi screen.
class DrawnIcon final : public QIconEngine {
  public:
    explicit DrawnIcon(Drawing draw) : draw_(std::move(draw)) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (mode == QIcon::Disabled) painter->setOpacity(0.4);
        draw_(*painter, QRectF(rect));
        painter->restore();
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap image(size);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return image;
    }
    QIconEngine* clone() const override { return new DrawnIcon(draw_); }

  private:
    Drawing draw_;
};

void drawEnvelope(QPainter& p, const QRectF& r) {
    const qreal s = qMin(r.width(), r.height());
    const QRectF box(r.center().x() - s / 2, r.center().y() - s / 2, s, s);
    const qreal pen = qMax<qreal>(1.0, s / 24);
    const QRectF body(box.left() + s * 0.06, box.top() + s * 0.22, s * 0.72, s * 0.52);
    p.setPen(QPen(QColor(0x5a, 0x4a, 0x2a), pen));
    p.setBrush(QColor(0xfb, 0xf3, 0xd9));
    p.drawRect(body);
    QPainterPath flap;
    flap.moveTo(body.topLeft());
    flap.lineTo(body.center().x(), body.top() + body.height() * 0.55);
    flap.lineTo(body.topRight());
    p.setBrush(Qt::NoBrush);
    p.drawPath(flap);
    // The arrow that sends it on its way.
    QPainterPath arrow;
    const qreal y = box.top() + s * 0.68;
    arrow.moveTo(box.left() + s * 0.50, y - s * 0.08);
    arrow.lineTo(box.left() + s * 0.74, y - s * 0.08);
    arrow.lineTo(box.left() + s * 0.74, y - s * 0.20);
    arrow.lineTo(box.left() + s * 0.97, y + s * 0.02);
    arrow.lineTo(box.left() + s * 0.74, y + s * 0.24);
    arrow.lineTo(box.left() + s * 0.74, y + s * 0.12);
    arrow.lineTo(box.left() + s * 0.50, y + s * 0.12);
    arrow.closeSubpath();
    p.setPen(QPen(QColor(0x1f, 0x5a, 0x1f), pen));
    p.setBrush(QColor(0x3c, 0xa0, 0x3c));
    p.drawPath(arrow);
}

void drawGear(QPainter& p, const QRectF& r) {
    const qreal s = qMin(r.width(), r.height());
    const QPointF c = r.center();
    const qreal outer = s * 0.46, inner = s * 0.34, hole = s * 0.14;
    QPainterPath gear;
    constexpr int teeth = 8;
    for (int i = 0; i < teeth * 4; ++i) {
        const qreal angle = (i - 0.5) * M_PI * 2 / (teeth * 4);
        const qreal radius = (i % 4 == 0 || i % 4 == 1) ? outer : inner;
        const QPointF point(c.x() + radius * qCos(angle), c.y() + radius * qSin(angle));
        if (i == 0) {
            gear.moveTo(point);
        } else {
            gear.lineTo(point);
        }
    }
    gear.closeSubpath();
    gear.addEllipse(c, hole, hole);
    gear.setFillRule(Qt::OddEvenFill);
    p.setPen(QPen(QColor(0x33, 0x3b, 0x48), qMax<qreal>(1.0, s / 24)));
    p.setBrush(QColor(0x8a, 0x96, 0xa8));
    p.drawPath(gear);
}

// A desktop's icon theme is asked for the name; where none is in force (the theme is
// "hicolor", the base theme that programs install their own icons into) the drawn picture
// is taken at once, since asking tries every size folder of every icon folder for the name
// and for each shorter form of it, some 650 missing files a name.
QIcon themedOrDrawn(const QString& name, Drawing draw) {
    QIcon drawn(new DrawnIcon(std::move(draw)));
    const QString theme = QIcon::themeName();
    if (theme.isEmpty() || theme == QLatin1String("hicolor")) return drawn;
    return QIcon::fromTheme(name, drawn);
}

}  // namespace

QIcon SendMailIcon() { return themedOrDrawn(QStringLiteral("mail-send"), drawEnvelope); }

QIcon MailSettingsIcon() { return themedOrDrawn(QStringLiteral("preferences-system"), drawGear); }

}  // namespace tansaku
