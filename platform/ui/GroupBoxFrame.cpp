#include "platform/ui/GroupBoxFrame.h"

#include <QGroupBox>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionGroupBox>

namespace {

const QColor kShadow(128, 128, 128);
const QColor kHighlight(255, 255, 255);
constexpr int kCaptionIndent = 8;

// Some styles tint the inside of a group box; this one draws the frame only.
class ClassicGroupBoxStyle : public QProxyStyle {
public:
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override {
        const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
        if (control != CC_GroupBox || !box) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        QRect caption = subControlRect(CC_GroupBox, box, SC_GroupBoxLabel, widget);
        // The caption stands a little in from the box's left edge.
        caption.moveLeft(box->rect.left() + kCaptionIndent);
        // The line runs through the middle of the caption.
        const QRect frame = box->rect.adjusted(0, caption.center().y(), -2, -2);
        painter->save();
        painter->setPen(kShadow);
        painter->drawRect(frame);
        painter->setPen(kHighlight);
        painter->drawRect(frame.translated(1, 1));
        painter->restore();
        if (box->text.isEmpty())
            return;
        painter->fillRect(caption.adjusted(-2, 0, 2, 0), box->palette.window());
        drawItemText(painter, caption, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic,
                     box->palette, box->state & State_Enabled, box->text, QPalette::WindowText);
    }
};

} // namespace

void UseClassicGroupBoxFrame(QGroupBox* box) {
    auto* style = new ClassicGroupBoxStyle;
    style->setParent(box);
    box->setStyle(style);
}
