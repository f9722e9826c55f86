#pragma once

#include "app/session/session.h"
#include "export/recordexport.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class QFileDialog;
class QWidget;

namespace Corvella {

// The dialog of File → "Экспорт…": where to write and in which format, one filter a format.
class ExportFileDialog
{
public:
    struct Choice
    {
        QString path;
        ExportFormat format = ExportFormat::MarcXml;
    };

    // What choose was asked while a queued answer stood for the dialog.
    struct Asked
    {
        ExportScope scope;
        QString folder;
        QString name;
    };

    // The filters, one a format, in the language of parent's window; a path without an
    // extension gets the format's first one.
    static QString nameFilters(const QWidget *parent = nullptr);
    static QString withExtension(const QString &path, ExportFormat format);
    // The dialog choose shows, titled for one record or for all of them, in folder, proposing
    // name with the first format's extension; a name typed without one gets the chosen format's
    // before the dialog asks about replacing a file (see MakeSaveFileDialog).
    static std::unique_ptr<QFileDialog> makeDialog(QWidget *parent, ExportScope scope, const QString &folder,
                                                   const QString &name);
    // The format of a filter of nameFilters.
    static ExportFormat formatOfFilter(const QString &filter, const QWidget *parent = nullptr);
    // Shows the dialog in folder, proposing name; nothing when cancelled, or when the path got
    // its extension after the dialog and the user would not replace the file there (see
    // ConfirmedSavePath).
    static std::optional<Choice> choose(QWidget *parent, ExportScope scope, const QString &folder, const QString &name);

    // Test hooks: queued answers stand for what the dialog gave (its extension is added after it
    // as after a dialog); nothing stands for Cancel.
    static void enqueueAnswer(const std::optional<Choice> &choice);
    static const QList<Asked> &asked();
    static void resetTestHooks();
};

} // namespace Corvella
