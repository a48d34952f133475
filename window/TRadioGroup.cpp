#include "window/TRadioGroup.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QProxyStyle>
#include <QRadioButton>

namespace {

// The platform's style with a radio circle small enough to leave a gap to
// the next item in rows as tight as the group's.
class RadioItemStyle : public QProxyStyle {
  public:
    static constexpr int indicatorSize = 12;

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        switch (metric) {
        case PM_ExclusiveIndicatorWidth:
        case PM_ExclusiveIndicatorHeight:
            return indicatorSize;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }
};

// The items' distance from the inside of the frame on the left.
constexpr int itemIndent = 3;

// +1 for the next item, -1 for the previous one, 0 for other keys.
int arrowStep(int key) {
    switch (key) {
    case Qt::Key_Down:
    case Qt::Key_Right:
        return 1;
    case Qt::Key_Up:
    case Qt::Key_Left:
        return -1;
    default:
        return 0;
    }
}

} // namespace

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent), buttons_(new QButtonGroup(this)) {
    // Like the platform's group, it hides whatever lies under it.
    setAutoFillBackground(true);
    auto* itemStyle = new RadioItemStyle;
    itemStyle->setParent(this);
    for (const QString& text : items) {
        auto* item = new QRadioButton(text, this);
        item->setStyle(itemStyle);
        buttons_->addButton(item, static_cast<int>(items_.size()));
        item->installEventFilter(this);
        items_.append(item);
    }
    connect(buttons_, &QButtonGroup::idClicked, this, &TRadioGroup::pick);
}

void TRadioGroup::setItemIndex(int index) {
    itemIndex_ = index;
    items_.at(index)->setChecked(true);
    // Only the selected item is a tab stop, so the tab enters the group there.
    for (QRadioButton* item : items_) {
        item->setFocusPolicy(item == items_.at(index) ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

void TRadioGroup::pick(int index) {
    if (index == itemIndex_) {
        return;
    }
    setItemIndex(index);
    emit picked();
}

bool TRadioGroup::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return QGroupBox::eventFilter(watched, event);
    }
    const int step = arrowStep(static_cast<QKeyEvent*>(event)->key());
    const auto from = items_.indexOf(qobject_cast<QRadioButton*>(watched));
    if (step == 0 || from < 0) {
        return QGroupBox::eventFilter(watched, event);
    }
    const int to = static_cast<int>((from + step + count()) % count());
    items_.at(to)->setFocus(Qt::OtherFocusReason);
    pick(to);
    return true;
}

void TRadioGroup::resizeEvent(QResizeEvent* event) {
    QGroupBox::resizeEvent(event);
    if (items_.isEmpty()) {
        return;
    }
    // One column of equal rows inside the frame, below the caption; the
    // pixels left over are shared above and below the rows.
    const QRect inside = contentsRect();
    const int rowHeight = inside.height() / count();
    const int top = inside.y() + inside.height() % count() / 2;
    const int left = inside.x() + itemIndent;
    for (int index = 0; index < count(); ++index) {
        items_.at(index)->setGeometry(left, top + index * rowHeight, inside.right() + 1 - left,
                                      rowHeight);
    }
}
