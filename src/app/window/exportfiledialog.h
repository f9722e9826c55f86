#pragma once

#include "export/recordexport.h"

#include <QString>

#include <optional>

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

    // The filters, one a format; a path without an extension gets the format's first one.
    static QString nameFilters();
    static QString withExtension(const QString &path, ExportFormat format);
    // Shows the dialog in folder, proposing name; nothing when cancelled.
    static std::optional<Choice> choose(QWidget *parent, const QString &folder, const QString &name);

    // Test hooks: queued answers replace the dialog; nothing stands for Cancel.
    static void enqueueAnswer(const std::optional<Choice> &choice);
    static void resetTestHooks();
};

} // namespace Corvella
