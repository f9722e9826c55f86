#pragma once

#include <QLayout>
#include <QList>

namespace Corvella {

// A row of parts that wraps: they stand left to right at their preferred widths, and a part
// that no longer fits the width starts the next row. Each row is as high as its highest part,
// which the others are centred on. The narrowest width is that of the widest single part, so
// a tool row never holds the window wider than that.
class FlowLayout final : public QLayout
{
public:
    explicit FlowLayout(QWidget *parent, int horizontalSpacing = 4, int verticalSpacing = 1);
    ~FlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    // Extra room before the next part (a gap between groups of parts).
    void addSpacing(int width);

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    int arrange(const QRect &rect, bool place) const;

    QList<QLayoutItem *> m_items;
    int m_horizontalSpacing;
    int m_verticalSpacing;
};

} // namespace Corvella
