#include "drivecombobox.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QStorageInfo>

namespace Corvella {

namespace {

bool isUnder(const QString &path, const QString &root)
{
    if (root == QLatin1String("/"))
        return path.startsWith(root);
    return path == root || path.startsWith(root + QLatin1Char('/'));
}

} // namespace

DriveComboBox::DriveComboBox(QWidget *parent) : QComboBox(parent)
{
    refresh();
    connect(this, &QComboBox::activated, this, [this](int index) {
        const QString root = itemData(index).toString();
        if (!root.isEmpty())
            emit driveChosen(root);
    });
}

void DriveComboBox::refresh()
{
    const QString current = drive();
    QStringList roots{QDir::rootPath()};
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        const QString root = QDir::cleanPath(volume.rootPath());
        if (!volume.isValid() || !volume.isReady() || roots.contains(root))
            continue;
        const QFileInfo info(root);
        if (info.isDir() && info.isReadable() && info.isExecutable())
            roots.append(root);
    }
    std::sort(roots.begin() + 1, roots.end());

    const QSignalBlocker blocker(this);
    clear();
    for (const QString &root : std::as_const(roots))
        addItem(QDir::toNativeSeparators(root), root);
    const int index = findData(current);
    setCurrentIndex(index >= 0 ? index : 0);
}

QString DriveComboBox::drive() const
{
    return currentData().toString();
}

void DriveComboBox::setDriveFor(const QString &path)
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    int best = -1;
    qsizetype bestLength = -1;
    for (int i = 0; i < count(); ++i) {
        const QString root = itemData(i).toString();
        if (isUnder(clean, root) && root.size() > bestLength) {
            best = i;
            bestLength = root.size();
        }
    }
    if (best >= 0) {
        const QSignalBlocker blocker(this);
        setCurrentIndex(best);
    }
}

} // namespace Corvella
