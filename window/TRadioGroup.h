#pragma once

#include <QGroupBox>
#include <QList>

class QButtonGroup;
class QRadioButton;

// A group box of radio items in one column. picked() tells that the user
// chose another item, with the mouse or by moving with an arrow key (which
// wraps round); choosing the selected item again tells nothing.
class TRadioGroup : public QGroupBox {
    Q_OBJECT

  public:
    TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent = nullptr);

    int itemIndex() const { return itemIndex_; }
    // Selects an item as the stored layout does, without telling anyone.
    void setItemIndex(int index);

    int count() const { return static_cast<int>(items_.size()); }
    QRadioButton* item(int index) const { return items_.at(index); }

  signals:
    void picked();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void pick(int index);

    QButtonGroup* buttons_;
    QList<QRadioButton*> items_;
    int itemIndex_ = -1;
};
