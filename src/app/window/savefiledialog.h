#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QFileDialog;
class QWidget;

namespace Corvella {

// A filter of a save dialog: its name and the extensions of its masks, the first of them the one
// a name typed without an extension gets; none for every file ("*").
struct SaveFilter
{
    QString name;
    QStringList extensions;

    // "Name (*.a *.b)", as the dialog lists it.
    QString text() const;
};

// A save dialog in folder proposing name, whose typed name without an extension gets the chosen
// filter's first one (the first filter's under a filter without extensions) before the dialog
// asks whether to replace a file of that name.
std::unique_ptr<QFileDialog> MakeSaveFileDialog(QWidget *parent, const QString &caption, const QString &folder,
                                                const QString &name, const QList<SaveFilter> &filters);

// path with "." and extension after it when it has no extension of its own; path as it is
// when it has one or is empty.
QString PathWithExtension(const QString &path, const QString &extension);

// The path to write for a path a save dialog gave: with the extension added as PathWithExtension
// adds it. The dialog asked about the name it gave, not about the one with the extension (a
// dialog of the system may not add it): when a file is there, the user is asked whether to
// replace it, and a No gives nothing.
std::optional<QString> ConfirmedSavePath(QWidget *parent, const QString &path, const QString &extension);

} // namespace Corvella
