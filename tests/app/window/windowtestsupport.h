#pragma once

#include "app/window/exportfiledialog.h"
#include "app/window/fontdialog.h"
#include "app/window/gotodialog.h"
#include "app/window/help.h"
#include "app/window/messagebox.h"
#include "app/window/openfiledialog.h"
#include "app/window/problemsfiledialog.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <gtest/gtest.h>

#include <ostream>
#include <utility>

// Failures show texts, not arrays of 16-bit units.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace Corvella::Testing {

// Finds a part of the window by name; the test fails when it is missing or of another kind.
template <typename T>
T *part(QObject *window, const char *name)
{
    T *found = window->findChild<T *>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << "no part named " << name;
    return found;
}

// Every test starts and ends with no pre-answered dialogs left over.
class HookReset
{
public:
    HookReset() { reset(); }
    ~HookReset() { reset(); }

private:
    static void reset()
    {
        MessageBox::resetTestHooks();
        FontDialog::resetTestHooks();
        OpenFileDialog::resetTestHooks();
        ExportFileDialog::resetTestHooks();
        ProblemsFileDialog::resetTestHooks();
        GoToDialog::resetTestHooks();
        setHelpOpener({});
    }
};

// One ISO 2709 record of single-byte fields, standing in the data area in the order given: the
// directory counts bytes.
inline QByteArray IsoRecordBytes(const QList<std::pair<QByteArray, QByteArray>> &fields)
{
    QByteArray directory;
    QByteArray data;
    for (const auto &[tag, value] : fields) {
        directory += tag + QByteArray::number(value.size() + 1).rightJustified(4, '0')
                     + QByteArray::number(data.size()).rightJustified(5, '0');
        data += value + '\x1E';
    }
    directory += '\x1E';
    const qsizetype base = 24 + directory.size();
    const QByteArray leader = QByteArray::number(base + data.size() + 1).rightJustified(5, '0') + "nam2 22"
                              + QByteArray::number(base).rightJustified(5, '0') + "   450 ";
    return leader + directory + data + '\x1D';
}

} // namespace Corvella::Testing
