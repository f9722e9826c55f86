#include "filelistbox.h"

#include <QDir>
#include <QKeyEvent>
#include <QStyle>

namespace Corvella {

FileListBox::FileListBox(QWidget *parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem *) { emit fileChosen(); });
}

void FileListBox::setDirectory(const QString &path)
{
    m_directory = path;
    refresh();
}

void FileListBox::setMask(const QString &mask)
{
    m_mask = mask;
    refresh();
}

void FileListBox::refresh()
{
    clear();
    if (m_directory.isEmpty())
        return;
    QStringList filters;
    for (const QString &part : m_mask.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString trimmed = part.trimmed();
        filters.append(trimmed == QLatin1String("*.*") ? QStringLiteral("*") : trimmed);
    }
    QDir dir(m_directory);
    dir.setNameFilters(filters);
    dir.setFilter(QDir::Files);
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    const QIcon icon = style()->standardIcon(QStyle::SP_FileIcon);
    for (const QString &name : dir.entryList())
        addItem(new QListWidgetItem(icon, name));
    setCurrentRow(-1);
}

int FileListBox::selectedIndex() const
{
    const QList<QListWidgetItem *> chosen = selectedItems();
    return chosen.isEmpty() ? -1 : row(chosen.first());
}

QString FileListBox::selectedPath() const
{
    const int index = selectedIndex();
    if (index < 0)
        return {};
    return QDir(m_directory).filePath(item(index)->text());
}

void FileListBox::keyPressEvent(QKeyEvent *event)
{
    const int before = currentRow();
    QListWidget::keyPressEvent(event);
    if (currentRow() != before && selectedIndex() >= 0)
        emit fileChosen();
}

} // namespace Corvella
